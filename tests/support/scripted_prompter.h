#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/prompter.h"

namespace zarn::test {

// A Prompter that records every question and answers from a script. When the
// script runs out it gives `fallback`. Thread-safe.
class ScriptedPrompter : public platform::Prompter {
  public:
    struct Question {
        std::string text;
        std::string caption;
        platform::Buttons buttons;
        platform::Icon icon;
    };

    explicit ScriptedPrompter(std::vector<platform::Answer> script = {},
                              platform::Answer fallback = platform::Answer::kYes);

    platform::Answer Ask(const std::string& text, const std::string& caption,
                         platform::Buttons buttons, platform::Icon icon) override;

    void Push(platform::Answer answer);
    std::vector<Question> Questions() const;

  private:
    mutable std::mutex mutex_;
    std::deque<platform::Answer> script_;
    platform::Answer fallback_;
    std::vector<Question> questions_;
};

}  // namespace zarn::test
