/*
 * Splits a command's arguments in one pass, then checks the positional count.
 */
#include "tools/arguments.h"

namespace zarn {

bool Arguments::Parse(const std::vector<std::string>& arguments, const std::set<std::string>& flags,
                      const std::set<std::string>& options, size_t minPositional,
                      size_t maxPositional) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" and anything not starting with '-' are positional.
        if (argument.size() < 2 || argument[0] != '-') {
            positional_.push_back(argument);
        } else if (flags.count(argument) != 0) {
            flags_.insert(argument);
        } else if (options.count(argument) != 0) {
            if (i + 1 >= arguments.size()) {
                error_ = "option " + argument + " needs a value";
                return false;
            }
            // The next argument becomes the value even if it starts with '-', and a repeated
            // option keeps its last value.
            options_[argument] = arguments[++i];
        } else {
            error_ = "unknown option " + argument;
            return false;
        }
    }
    if (positional_.size() < minPositional || positional_.size() > maxPositional) {
        error_ = "wrong number of arguments";
        return false;
    }
    return true;
}

std::string Arguments::Option(const std::string& name) const {
    const auto found = options_.find(name);
    // An absent option and an empty value both give an empty string; Has tells them apart.
    return found == options_.end() ? std::string() : found->second;
}

}  // namespace zarn
