/*
 * Converts module options to and from a line-based "Name=Value" text. WriteOptionsText writes the
 * options table, then each filter through kFilterFields, then the texts that are set, skipping
 * default values unless allOptions. ReadOptionsText splits the text into lines, unescapes each
 * value and passes it to SetOption. SetOption dispatches by name prefix to filters, texts or the
 * options table. escape and unescape must stay paired, or values holding line breaks or
 * backslashes would not survive a round trip.
 */
#include "crash/options/options_text.h"

#include <charconv>

namespace {

using Filter = TDadeviExceptionFilter;

// Doubling each backslash keeps a literal backslash-n apart from an escaped line feed. A real LF
// becomes backslash-n, so a stored value never breaks its line.
std::string escape(std::string_view value) {
    std::string out;
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// A backslash takes the next character: n and r become LF and CR, and any other character stands
// for itself, so a doubled backslash gives one. A lone trailing backslash is kept.
std::string unescape(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char next = value[++i];
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

// Only a whole, non-empty decimal number passes: "3x" or "-1" fail because from_chars must succeed
// and consume every character.
bool parseIndex(std::string_view text, std::size_t& index) {
    const char* end = text.data() + text.size();
    auto [next, error] = std::from_chars(text.data(), end, index);
    return error == std::errc() && next == end && !text.empty();
}

// An empty text fails inside from_chars; the range check rejects negatives and anything above
// high.
bool parseByte(std::string_view text, int high, int& value) {
    const char* end = text.data() + text.size();
    auto [next, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && next == end && value >= 0 && value <= high;
}

// The value is cast to the member's own type. With High 2, the text "3" returns false and leaves
// the filter unchanged.
template <auto Member, int High> bool setFilterByte(Filter& filter, std::string_view text) {
    int value = 0;
    if (!parseByte(text, High, value)) return false;
    filter.*Member = static_cast<std::remove_reference_t<decltype(filter.*Member)>>(value);
    return true;
}

template <auto Member> std::string getFilterByte(const Filter& filter) {
    return std::to_string(static_cast<int>(filter.*Member));
}

// Writing and reading both go through kFilterFields, so a field listed there is stored and read
// back alike.
struct FilterField {
    std::string_view Name;
    std::string (*Get)(const Filter&);
    bool (*Set)(Filter&, std::string_view);
};

// Constant-initialised: the reporter reads stored options before any dynamic initialisation.
constexpr FilterField kFilterFields[] = {
    {"Active", [](const Filter& f) -> std::string { return f.Active ? "1" : "0"; },
     [](Filter& f, std::string_view t) {
         if (t != "0" && t != "1") return false;
         f.Active = t == "1";
         return true;
     }},
    {"ExceptionClassName", [](const Filter& f) { return f.ExceptionClassName; },
     [](Filter& f, std::string_view t) {
         f.ExceptionClassName = std::string(t);
         return true;
     }},
    {"CustomMessage", [](const Filter& f) { return f.CustomMessage; },
     [](Filter& f, std::string_view t) {
         f.CustomMessage = std::string(t);
         return true;
     }},
    {"ExceptionKind", getFilterByte<&Filter::ExceptionKind>, setFilterByte<&Filter::ExceptionKind, 2>},
    {"DialogOverride", getFilterByte<&Filter::DialogOverride>, setFilterByte<&Filter::DialogOverride, 4>},
    {"Handler", getFilterByte<&Filter::Handler>, setFilterByte<&Filter::Handler, 2>},
    {"Action", getFilterByte<&Filter::Action>, setFilterByte<&Filter::Action, 2>},
};

// A list of filters is unbounded in principle; this keeps a typing slip from making millions.
constexpr std::size_t kMaxFilters = 1000;

// rest is the name after "Filter.", for example "2.Handler". The list grows only once the field
// name has matched, so an unknown field adds no filters. A known field beyond the end pads the
// list with default filters: Filter.2.Handler on an empty list creates three.
bool setFilterOption(TDadeviModuleOptions& options, std::string_view rest, std::string_view value,
                     std::string& error) {
    const std::size_t dot = rest.find('.');
    std::size_t index = 0;
    if (dot == std::string_view::npos || !parseIndex(rest.substr(0, dot), index) || index >= kMaxFilters) {
        error = "a filter option is written Filter.N.Field";
        return false;
    }
    const std::string_view field = rest.substr(dot + 1);
    for (const FilterField& candidate : kFilterFields) {
        if (candidate.Name != field) continue;
        if (options.Filters.size() <= index) options.Filters.resize(index + 1);
        if (candidate.Set(options.Filters[index], value)) return true;
        error = "invalid value for Filter." + std::to_string(index) + "." + std::string(field);
        return false;
    }
    error = "unknown filter field " + std::string(field);
    return false;
}

} // namespace

// The prefixes are checked before the options table, and within the table the first entry with the
// exact name decides. Text.N stores its value without any check of the content.
bool SetOption(TDadeviModuleOptions& options, std::string_view name, std::string_view value,
               std::string& error) {
    if (name.starts_with("Filter.")) return setFilterOption(options, name.substr(7), value, error);
    if (name.starts_with("Text.")) {
        std::size_t index = 0;
        if (!parseIndex(name.substr(5), index) || index >= kDadeviTextCount) {
            error = "a text is written Text.N with N from 0 to 157";
            return false;
        }
        options.Texts[index] = std::string(value);
        return true;
    }
    for (const TDadeviOptionField& field : DadeviOptionTable()) {
        if (field.Name != name) continue;
        if (field.Set(options, value)) return true;
        error = "invalid value for " + std::string(name) + ": " + std::string(value);
        return false;
    }
    error = "unknown option " + std::string(name);
    return false;
}

std::string WriteOptionsText(const TDadeviModuleOptions& options, bool allOptions) {
    // Each value is compared with a default-constructed object, so only differences are written.
    const TDadeviModuleOptions defaults;
    std::string text;
    auto line = [&text](std::string_view name, std::string_view value) {
        text.append(name).append("=").append(escape(value)).append("\n");
    };
    for (const TDadeviOptionField& field : DadeviOptionTable()) {
        const std::string value = field.Get(options);
        if (allOptions || value != field.Get(defaults)) line(field.Name, value);
    }
    const Filter defaultFilter;
    // Every filter writes at least its Active line, even at its defaults. Reading that line back
    // resizes the list, which recreates the filter at its position.
    for (std::size_t i = 0; i < options.Filters.size(); ++i) {
        for (const FilterField& field : kFilterFields) {
            const std::string value = field.Get(options.Filters[i]);
            // A filter equal to the default still has to exist in the stored form.
            if (allOptions || value != field.Get(defaultFilter) || field.Name == "Active")
                line("Filter." + std::to_string(i) + "." + std::string(field.Name), value);
        }
    }
    // A text is written whenever it holds a value, whether or not that value matches the built-in
    // text.
    for (std::size_t i = 0; i < kDadeviTextCount; ++i)
        if (options.Texts[i]) line("Text." + std::to_string(i), *options.Texts[i]);
    return text;
}

// Lines split on LF only, and empty lines are skipped. The first '=' divides name from value, so a
// value may contain '='. Options no line names keep what they held. A failing line records its
// reason, and the lines after it are still applied.
std::vector<std::string> ReadOptionsText(std::string_view text, TDadeviModuleOptions& options) {
    std::vector<std::string> problems;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty()) continue;
        const std::size_t equals = line.find('=');
        std::string error;
        if (equals == std::string_view::npos)
            error = "no '=' in line " + std::string(line);
        else
            SetOption(options, line.substr(0, equals), unescape(line.substr(equals + 1)), error);
        if (!error.empty()) problems.push_back(error);
    }
    return problems;
}
