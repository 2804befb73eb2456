#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace zarn {

// A command's arguments split into positional ones, flags and options with a value.
class Arguments {
  public:
    // `flags` take no value, `options` take the next argument. False (with `error`)
    // on an unknown option, a missing value or a positional count outside the range.
    bool Parse(const std::vector<std::string>& arguments, const std::set<std::string>& flags,
               const std::set<std::string>& options, size_t minPositional, size_t maxPositional);

    const std::vector<std::string>& Positional() const { return positional_; }
    bool Has(const std::string& name) const {
        return flags_.count(name) != 0 || options_.count(name) != 0;
    }
    std::string Option(const std::string& name) const;
    const std::string& Error() const { return error_; }

  private:
    std::vector<std::string> positional_;
    std::set<std::string> flags_;
    std::map<std::string, std::string> options_;
    std::string error_;
};

}  // namespace zarn
