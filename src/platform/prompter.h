#pragma once

#include <string>

namespace zarn::platform {

enum class Buttons { kOk, kYesNo, kRetryCancel, kAbortRetryIgnore };
enum class Icon { kNone, kInformation, kWarning, kError, kQuestion };
enum class Answer { kOk, kYes, kNo, kRetry, kCancel, kAbort, kIgnore };

// The message boxes: a question put to the person in front of the program.
// Implementations are called from any thread and must be thread-safe; the
// calling thread waits for the answer.
class Prompter {
  public:
    virtual ~Prompter() = default;
    virtual Answer Ask(const std::string& text, const std::string& caption, Buttons buttons,
                       Icon icon) = 0;
};

// The prompter boxes go to. The front end installs its own at start; until then
// questions go to the terminal. Installing is not synchronised with asking:
// install before starting threads that may ask.
Prompter& ActivePrompter();
void SetActivePrompter(Prompter* prompter);  // nullptr: back to the terminal

// Installs a prompter for the life of a scope and puts the previous one back.
class ScopedPrompter {
  public:
    explicit ScopedPrompter(Prompter& prompter);
    ~ScopedPrompter();
    ScopedPrompter(const ScopedPrompter&) = delete;
    ScopedPrompter& operator=(const ScopedPrompter&) = delete;

  private:
    Prompter* previous_;
};

}  // namespace zarn::platform
