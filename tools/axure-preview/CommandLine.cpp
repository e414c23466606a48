/*
 * Parses the arguments in one pass into a map from name to value, then reads values back as text
 * or as whole numbers within a range. Text fails for a name that was not given. Number returns its
 * fallback for such a name instead.
 */
#include "CommandLine.h"

#include <stdexcept>

TCommandLine::TCommandLine(const std::vector<std::string>& args, const std::set<std::string>& valued,
                           const std::set<std::string>& flags) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        // Flags are checked before valued names, so a name in both sets is a flag. A repeated name
        // keeps its last value.
        if (flags.count(name)) {
            FValues[name] = "";
        } else if (valued.count(name)) {
            if (i + 1 >= args.size()) throw std::invalid_argument(name + " needs a value");
            FValues[name] = args[++i];
        } else {
            throw std::invalid_argument("unknown argument \"" + name + "\"");
        }
    }
}

std::string TCommandLine::Text(const std::string& name) const {
    auto it = FValues.find(name);
    if (it == FValues.end()) throw std::invalid_argument(name + " is required");
    return it->second;
}

std::int64_t TCommandLine::Number(const std::string& name, std::int64_t fallback, std::int64_t minimum,
                                  std::int64_t maximum) const {
    if (!Has(name)) return fallback;
    const std::string text = Text(name);
    std::size_t used = 0;
    std::int64_t value = 0;
    try {
        value = std::stoll(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // stoll accepts leading spaces and a sign, but it stops at the first other character, so
    // "12kb" uses 2 of 4 characters and is rejected. An empty text, or one out of range for int64,
    // makes stoll throw, which is caught as used = 0.
    if (used == 0 || used != text.size() || value < minimum || value > maximum)
        throw std::invalid_argument(name + " takes a whole number from " + std::to_string(minimum) + " to " +
                                    std::to_string(maximum) + ", not \"" + text + "\"");
    return value;
}
