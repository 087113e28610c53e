/*
 * Reads form fields out of an HTML page by scanning its text rather than building a tree. Tags are
 * found by name without regard to case, and their attributes are parsed into a map with
 * lower-cased names and entity-decoded values. TFormPage's methods look up input, textarea and
 * select elements whose name attribute matches without case and take the first match. Entity
 * decoding covers five named entities and numeric ones with codes from 1 to 127.
 */
#include "crash/net/form_page.h"

#include <map>
#include <vector>

namespace {

char lower(char c) {
    // Only ASCII letters are changed; other bytes are kept as they are.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool equalWithoutCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::size_t findWithoutCase(std::string_view text, std::string_view part, std::size_t from = 0) {
    // An empty part matches at "from" whenever "from" lies within the text.
    if (part.empty()) return from <= text.size() ? from : std::string_view::npos;
    for (std::size_t i = from; i + part.size() <= text.size(); ++i)
        if (equalWithoutCase(text.substr(i, part.size()), part)) return i;
    return std::string_view::npos;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

struct TTag {
    std::size_t Begin = 0; // at "<"
    std::size_t End = 0;   // after ">"
    std::map<std::string, std::string> Attributes;

    // Keys are lower-cased by readTag, so callers must pass lower-case names.
    const std::string* Attribute(const char* name) const {
        auto found = Attributes.find(name);
        return found == Attributes.end() ? nullptr : &found->second;
    }
};

// The attributes of the tag that starts at "<name"; names lower-cased, values decoded.
TTag readTag(std::string_view html, std::size_t begin, std::size_t nameLength) {
    // Attributes without '=' get an empty value, as "selected" does. When a name repeats, emplace
    // keeps its first value. A '/' between attributes is skipped, so "<input … />" is read as
    // well.
    TTag tag;
    tag.Begin = begin;
    std::size_t at = begin + 1 + nameLength;
    while (at < html.size() && html[at] != '>') {
        if (isSpace(html[at]) || html[at] == '/') {
            ++at;
            continue;
        }
        const std::size_t nameStart = at;
        while (at < html.size() && !isSpace(html[at]) && html[at] != '=' && html[at] != '>' &&
               html[at] != '/')
            ++at;
        std::string name;
        for (char c : html.substr(nameStart, at - nameStart))
            name += lower(c);
        while (at < html.size() && isSpace(html[at]))
            ++at;
        std::string value;
        if (at < html.size() && html[at] == '=') {
            ++at;
            while (at < html.size() && isSpace(html[at]))
                ++at;
            if (at < html.size() && (html[at] == '"' || html[at] == '\'')) {
                const char quote = html[at++];
                // An unclosed quote takes the rest of the page as the value.
                const std::size_t close = html.find(quote, at);
                const std::size_t end = close == std::string_view::npos ? html.size() : close;
                value = DecodeHtmlEntities(html.substr(at, end - at));
                at = end == html.size() ? end : end + 1;
            } else {
                const std::size_t valueStart = at;
                // An unquoted value runs to a space or '>', so a '/' is kept: "value=a/>" gives
                // "a/".
                while (at < html.size() && !isSpace(html[at]) && html[at] != '>')
                    ++at;
                value = DecodeHtmlEntities(html.substr(valueStart, at - valueStart));
            }
        }
        if (!name.empty()) tag.Attributes.emplace(std::move(name), std::move(value));
    }
    // End is one past '>', or the page end for a tag that is never closed.
    tag.End = at < html.size() ? at + 1 : html.size();
    return tag;
}

// Every tag of that name from "from" up to "to".
std::vector<TTag> tagsNamed(std::string_view html, std::string_view name, std::size_t from = 0,
                            std::size_t to = std::string_view::npos) {
    std::vector<TTag> tags;
    const std::string opening = "<" + std::string(name);
    to = std::min(to, html.size());
    // Only a tag's start must lie before "to"; its attributes may run past it.
    for (std::size_t at = findWithoutCase(html, opening, from); at != std::string_view::npos && at < to;
         at = findWithoutCase(html, opening, at + 1)) {
        const std::size_t after = at + opening.size();
        // The character after the name must be a space, '>' or '/', so "<select" does not match
        // "<selection". A name at the very end of the page is still accepted.
        if (after < html.size() && !isSpace(html[after]) && html[after] != '>' && html[after] != '/')
            continue;
        tags.push_back(readTag(html, at, name.size()));
    }
    return tags;
}

struct TOption {
    std::string Value;
    std::string Text;
    bool Selected = false;
};

// Uses the first select whose name matches. Its options are the option tags between the end of its
// start tag and "</select", or the page end when there is none.
std::optional<std::vector<TOption>> optionsOf(std::string_view html, std::string_view listName) {
    for (const TTag& list : tagsNamed(html, "select")) {
        const std::string* name = list.Attribute("name");
        if (!name || !equalWithoutCase(*name, listName)) continue;
        std::size_t close = findWithoutCase(html, "</select", list.End);
        if (close == std::string_view::npos) close = html.size();
        std::vector<TOption> options;
        for (const TTag& option : tagsNamed(html, "option", list.End, close)) {
            // The option's text runs to the next '<' but never past the list's end.
            std::size_t textEnd = html.find('<', option.End);
            if (textEnd == std::string_view::npos || textEnd > close) textEnd = close;
            TOption entry;
            entry.Text = DecodeHtmlEntities(trimmed(html.substr(option.End, textEnd - option.End)));
            const std::string* value = option.Attribute("value");
            // An option without a value attribute takes its trimmed, decoded text as its value.
            entry.Value = value ? *value : entry.Text;
            // Only the attribute's presence counts, whatever its value.
            entry.Selected = option.Attribute("selected") != nullptr;
            options.push_back(std::move(entry));
        }
        return options;
    }
    // nullopt means no list of that name; a list without options gives an empty vector.
    return std::nullopt;
}

} // namespace

bool ContainsWithoutCase(std::string_view text, std::string_view part) {
    return findWithoutCase(text, part) != std::string_view::npos;
}

std::string DecodeHtmlEntities(std::string_view text) {
    static const std::pair<std::string_view, char> kNamed[] = {
        {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const std::string_view rest = text.substr(i + 1);
        bool decoded = false;
        // Named entities are tried first; for example "&amp;" becomes '&'.
        for (const auto& [name, character] : kNamed)
            if (rest.starts_with(name)) {
                out += character;
                i += name.size();
                decoded = true;
                break;
            }
        if (!decoded && rest.size() > 1 && rest[0] == '#') {
            const std::size_t end = rest.find(';');
            // The ';' must come 2 to 8 characters after the '&': "&#65;" and "&#x41;" both give
            // 'A'. Codes of 0 or 128 and above, bad digits, or a missing ';' leave the '&' and the
            // following text copied as they are.
            if (end != std::string_view::npos && end > 1 && end < 9) {
                const bool hex = rest[1] == 'x' || rest[1] == 'X';
                unsigned code = 0;
                bool valid = true;
                for (char c : rest.substr(hex ? 2 : 1, end - (hex ? 2 : 1))) {
                    const int digit = c >= '0' && c <= '9'                        ? c - '0'
                                      : hex && lower(c) >= 'a' && lower(c) <= 'f' ? lower(c) - 'a' + 10
                                                                                  : -1;
                    valid = valid && digit >= 0;
                    // A bad digit adds 0 to the code but clears valid, so the entity is not
                    // decoded.
                    code = code * (hex ? 16 : 10) + static_cast<unsigned>(digit < 0 ? 0 : digit);
                }
                if (valid && code > 0 && code < 128) {
                    out += static_cast<char>(code);
                    i += end + 1;
                    decoded = true;
                }
            }
        }
        if (!decoded) out += '&';
    }
    return out;
}

std::optional<std::string> TFormPage::InputValue(std::string_view name) const {
    // An input without a value attribute gives "", which is distinct from nullopt for a missing
    // input.
    for (const TTag& input : tagsNamed(Html_, "input")) {
        const std::string* inputName = input.Attribute("name");
        if (!inputName || !equalWithoutCase(*inputName, name)) continue;
        const std::string* value = input.Attribute("value");
        return value ? *value : std::string();
    }
    return std::nullopt;
}

std::optional<std::string> TFormPage::TextAreaValue(std::string_view name) const {
    for (const TTag& area : tagsNamed(Html_, "textarea")) {
        const std::string* areaName = area.Attribute("name");
        if (!areaName || !equalWithoutCase(*areaName, name)) continue;
        // The raw text up to "</textarea" is decoded; an unclosed area runs to the page end.
        const std::size_t close = findWithoutCase(Html_, "</textarea", area.End);
        return DecodeHtmlEntities(std::string_view(Html_).substr(
            area.End, (close == std::string_view::npos ? Html_.size() : close) - area.End));
    }
    return std::nullopt;
}

std::optional<std::string> TFormPage::SelectedOption(std::string_view listName) const {
    const std::optional<std::vector<TOption>> options = optionsOf(Html_, listName);
    // A list that is missing or has no options gives nullopt. Otherwise the first selected option
    // wins, falling back to the first option.
    if (!options || options->empty()) return std::nullopt;
    for (const TOption& option : *options)
        if (option.Selected) return option.Value;
    return options->front().Value;
}

std::optional<std::string> TFormPage::OptionWithText(std::string_view listName, std::string_view text) const {
    const std::optional<std::vector<TOption>> options = optionsOf(Html_, listName);
    if (!options) return std::nullopt;
    for (const TOption& option : *options)
        if (equalWithoutCase(option.Text, trimmed(text))) return option.Value;
    return std::nullopt;
}
