/*
 * Answers prompts from a first-in, first-out queue of answers and records each question, all under
 * one mutex.
 */
#include "scripted_prompter.h"

namespace zarn::test {

ScriptedPrompter::ScriptedPrompter(std::vector<platform::Answer> script, platform::Answer fallback)
    : script_(script.begin(), script.end()), fallback_(fallback) {}

platform::Answer ScriptedPrompter::Ask(const std::string& text, const std::string& caption,
                                       platform::Buttons buttons, platform::Icon icon) {
    std::lock_guard lock(mutex_);
    questions_.push_back({text, caption, buttons, icon});
    // The question is recorded even when the fallback answers, so Questions() holds every Ask.
    if (script_.empty()) return fallback_;
    const platform::Answer answer = script_.front();
    script_.pop_front();
    return answer;
}

void ScriptedPrompter::Push(platform::Answer answer) {
    std::lock_guard lock(mutex_);
    // Pushed answers come after the constructor's script and any earlier pushes.
    script_.push_back(answer);
}

std::vector<ScriptedPrompter::Question> ScriptedPrompter::Questions() const {
    std::lock_guard lock(mutex_);
    return questions_;
}

}  // namespace zarn::test
