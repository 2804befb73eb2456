/*
 * Asks questions on the terminal. Each question maps its button set to keyed choices and opens
 * /dev/tty for its own duration. It prints the caption, text and a menu, then reads one line and
 * matches its first character case-insensitively. A missing terminal or end of input gives the
 * cancelling answer. The icon is ignored, and the mutex keeps concurrent questions from
 * interleaving.
 */
#include "platform/terminal_prompter.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace zarn::platform {
namespace {

struct Choice {
    char key;
    const char* label;
    Answer answer;
};

// Keys are lowercase so the lowercased typed character can match them; the empty list after the
// switch is reached only for a value outside the enumerators.
std::vector<Choice> ChoicesFor(Buttons buttons) {
    switch (buttons) {
        case Buttons::kOk:
            return {{'o', "OK", Answer::kOk}};
        case Buttons::kYesNo:
            return {{'y', "Yes", Answer::kYes}, {'n', "No", Answer::kNo}};
        case Buttons::kRetryCancel:
            return {{'r', "Retry", Answer::kRetry}, {'c', "Cancel", Answer::kCancel}};
        case Buttons::kAbortRetryIgnore:
            return {{'a', "Abort", Answer::kAbort},
                    {'r', "Retry", Answer::kRetry},
                    {'i', "Ignore", Answer::kIgnore}};
    }
    return {};
}

// The answer a box gets when nobody can be asked: the one that cancels or ends.
Answer CancellingAnswer(Buttons buttons) {
    switch (buttons) {
        case Buttons::kOk:
            return Answer::kOk;
        case Buttons::kYesNo:
            return Answer::kNo;
        case Buttons::kRetryCancel:
            return Answer::kCancel;
        case Buttons::kAbortRetryIgnore:
            return Answer::kAbort;
    }
    return Answer::kCancel;
}

// For kYesNo the menu reads "[y] Yes, [n] No".
std::string Menu(const std::vector<Choice>& choices) {
    std::string menu;
    for (const Choice& choice : choices) {
        if (!menu.empty()) menu += ", ";
        menu += std::string("[") + choice.key + "] " + choice.label;
    }
    return menu;
}

const char* LabelOf(const std::vector<Choice>& choices, Answer answer) {
    for (const Choice& choice : choices) {
        if (choice.answer == answer) return choice.label;
    }
    return "";
}

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

}  // namespace

Answer TerminalPrompter::Ask(const std::string& text, const std::string& caption, Buttons buttons,
                             Icon) {
    std::lock_guard lock(mutex_);
    const std::vector<Choice> choices = ChoicesFor(buttons);
    // The terminal is opened afresh for each question, and FileCloser closes it on every return.
    std::unique_ptr<FILE, FileCloser> terminal(std::fopen("/dev/tty", "r+"));
    if (!terminal) {
        const Answer answer = CancellingAnswer(buttons);
        std::fprintf(stderr, "%s\n%s\n(no terminal to ask: answering %s)\n", caption.c_str(),
                     text.c_str(), LabelOf(choices, answer));
        return answer;
    }
    for (;;) {
        std::fprintf(terminal.get(), "\n%s\n%s\n%s? ", caption.c_str(), text.c_str(),
                     Menu(choices).c_str());
        std::fflush(terminal.get());
        int c = std::fgetc(terminal.get());
        if (c == EOF) return CancellingAnswer(buttons);
        // The rest of the typed line is discarded so leftover characters are not read as the next
        // answer; an empty line gives c == '\n', matches nothing and the question is asked again.
        for (int rest = c; rest != '\n' && rest != EOF;) rest = std::fgetc(terminal.get());
        for (const Choice& choice : choices) {
            if (std::tolower(c) == choice.key) return choice.answer;
        }
    }
}

}  // namespace zarn::platform
