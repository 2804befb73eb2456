/*
 * Keeps the process-wide active prompter pointer. The terminal prompter is built lazily and used
 * while no prompter is set, and ScopedPrompter swaps a prompter in for one scope.
 */
#include "platform/prompter.h"

#include "platform/terminal_prompter.h"

namespace zarn::platform {
namespace {

Prompter* active = nullptr;

Prompter& TerminalFallback() {
    static TerminalPrompter terminal;
    return terminal;
}

}  // namespace

Prompter& ActivePrompter() {
    return active != nullptr ? *active : TerminalFallback();
}

void SetActivePrompter(Prompter* prompter) {
    active = prompter;
}

// Scopes restore the pointer they saw when built, so nested scopes must end innermost first.
ScopedPrompter::ScopedPrompter(Prompter& prompter) : previous_(active) {
    active = &prompter;
}

ScopedPrompter::~ScopedPrompter() {
    active = previous_;
}

}  // namespace zarn::platform
