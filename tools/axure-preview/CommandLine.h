#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// The "--name value" and "--flag" arguments of a tool. Unknown names, a missing value and malformed
// numbers raise std::invalid_argument with a message that names the argument.
class TCommandLine {
public:
    // `valued`: names that take a value; `flags`: names that stand alone.
    TCommandLine(const std::vector<std::string>& args, const std::set<std::string>& valued,
                 const std::set<std::string>& flags);

    bool Has(const std::string& name) const { return FValues.count(name) > 0; }
    std::string Text(const std::string& name) const;
    // The value as a whole number in [minimum, maximum], or `fallback` when the argument is absent.
    std::int64_t Number(const std::string& name, std::int64_t fallback, std::int64_t minimum,
                        std::int64_t maximum) const;

private:
    std::map<std::string, std::string> FValues;
};
