#pragma once

#include <mutex>

#include "platform/prompter.h"

namespace zarn {

// cpktool never asks: every report goes to stderr as text, and the answer is the one
// that lets the failing operation return its failure (Yes to "Continue?", Cancel to
// Retry/Cancel, Abort to Abort/Retry/Ignore). Thread-safe.
class StderrPrompter : public platform::Prompter {
  public:
    platform::Answer Ask(const std::string& text, const std::string& caption,
                         platform::Buttons buttons, platform::Icon icon) override;

  private:
    std::mutex mutex_;
};

}  // namespace zarn
