// SPDX-License-Identifier: GPL-2.0-or-later
// A command line read against a table of options, the way people type one:
// `--opt VALUE` and `--opt=VALUE` both work, each option at most once, `--`
// ends the options, and every word that is no option is handed back in order
// for the program to judge. Adding an option is one entry in its table.
#pragma once

#include <algorithm>
#include <charconv>
#include <functional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace cli {

// What an option does with its value (empty for a switch); false with a
// one-line reason in error when the value will not do.
template <class Target>
using Apply = std::function<bool(Target&, const std::string& value, std::string& error)>;

template <class Target> struct Option {
    const char* name;  // "--capture"
    const char* alias; // "-h", or nullptr
    const char* value; // what follows in --help ("DIR"); nullptr: a switch
    const char* help;  // one line for --help
    Apply<Target> apply;
};

// A switch that sets a flag.
template <class Target> Apply<Target> flag(bool Target::*member) {
    return [member](Target& t, const std::string&, std::string&) {
        t.*member = true;
        return true;
    };
}

// A value taken as it is written; refused when empty unless emptyOk.
template <class Target>
Apply<Target> text(std::string Target::*member, const char* name, bool emptyOk = false) {
    return [member, name, emptyOk](Target& t, const std::string& value, std::string& error) {
        if (value.empty() && !emptyOk) {
            error = std::string(name) + " needs a value that is not empty";
            return false;
        }
        t.*member = value;
        return true;
    };
}

// A whole decimal number from lowest to highest.
template <class Target, class Number>
Apply<Target> number(Number Target::*member, const char* name, Number lowest, Number highest) {
    return [=](Target& t, const std::string& value, std::string& error) {
        Number n{};
        const char* end = value.data() + value.size();
        const auto [ptr, ec] = std::from_chars(value.data(), end, n, 10);
        if (value.empty() || ec != std::errc() || ptr != end || n < lowest || n > highest) {
            error = std::string(name) + " wants a whole number from " + std::to_string(lowest) +
                    " to " + std::to_string(highest) + ", not \"" + value + "\"";
            return false;
        }
        t.*member = n;
        return true;
    };
}

// Applies argv[1..] to target. Words that are no option go to positional.
// False with a one-line reason in error for an unknown option, a repeated
// one, a missing value, a value given to a switch, or a value refused.
// given, when not null, gets the name of every option the command line gave.
template <class Target>
bool parse(std::span<const Option<Target>> table, int argc, const char* const* argv, Target& target,
           std::vector<std::string>& positional, std::string& error,
           std::set<std::string>* given = nullptr) {
    std::set<const Option<Target>*> seen;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = arg.starts_with("--") ? arg.find('=') : std::string::npos;
        const std::string name = arg.substr(0, equals);
        const Option<Target>* option = nullptr;
        for (const Option<Target>& candidate : table) {
            if (name == candidate.name || (candidate.alias && name == candidate.alias)) {
                option = &candidate;
            }
        }
        if (option == nullptr) {
            error = "unknown option \"" + name + "\"";
            return false;
        }
        if (!seen.insert(option).second) {
            error = "option " + std::string(option->name) + " is given twice";
            return false;
        }
        std::string value;
        if (option->value == nullptr) {
            if (equals != std::string::npos) {
                error = "option " + std::string(option->name) + " takes no value";
                return false;
            }
        } else if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            error = "option " + std::string(option->name) + " needs a value (" + option->name +
                    " " + option->value + ")";
            return false;
        }
        if (!option->apply(target, value, error)) {
            return false;
        }
        if (given != nullptr) {
            given->insert(option->name);
        }
    }
    return true;
}

// The option of the table with this long name, or null.
template <class Target>
const Option<Target>* find(std::span<const Option<Target>> table, const std::string& name) {
    for (const Option<Target>& option : table) {
        if (name == option.name) {
            return &option;
        }
    }
    return nullptr;
}

// Text broken at spaces into lines of at most width columns, every line but
// the first indented by indent spaces (the first starts at column start).
inline std::string wrapped(const std::string& text, std::size_t start, std::size_t indent,
                           std::size_t width = 80) {
    std::string out;
    std::size_t column = start;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        if (!out.empty() && column + 1 + word.size() > width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (!out.empty()) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
    }
    return out;
}

// One line of a --help list (more when the text needs them): left, as
// "  --opt VALUE", then the text from column 23 on, within 80 columns.
inline std::string helpLine(std::string left, const std::string& text) {
    constexpr std::size_t TEXT_COLUMN = 23;
    left.resize(std::max<std::size_t>(left.size() + 2, TEXT_COLUMN), ' ');
    return left + wrapped(text, left.size(), TEXT_COLUMN) + "\n";
}

// The table as --help lists it, one option a line.
template <class Target> std::string optionLines(std::span<const Option<Target>> table) {
    std::string lines;
    for (const Option<Target>& option : table) {
        std::string left = std::string("  ") + option.name;
        if (option.alias) {
            left += std::string(", ") + option.alias;
        }
        if (option.value) {
            left += std::string(" ") + option.value;
        }
        lines += helpLine(left, option.help);
    }
    return lines;
}

} // namespace cli
