#pragma once

#include <cstdio>
#include <mutex>

#include "platform/prompter.h"

namespace zarn::platform {

// Asks on the controlling terminal (/dev/tty). Without a terminal the question is
// printed to stderr and the answer that cancels or ends is taken: No, Cancel,
// Abort (OK for a plain notice). Thread-safe: one question at a time.
class TerminalPrompter : public Prompter {
  public:
    Answer Ask(const std::string& text, const std::string& caption, Buttons buttons,
               Icon icon) override;

  private:
    std::mutex mutex_;
};

}  // namespace zarn::platform
