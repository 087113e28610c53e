#pragma once

// Reading the forms of a tracker's pages: the values of inputs, text areas and lists, as a
// browser would submit them. Tag and attribute names are matched without regard to case.
//   crash/net/form_page.h: TFormPage, ContainsWithoutCase.

#include <optional>
#include <string>
#include <string_view>

class TFormPage {
public:
    explicit TFormPage(std::string html) : Html_(std::move(html)) {}

    const std::string& Html() const { return Html_; }
    // The value of the first input of that name; nullopt when the page has none.
    std::optional<std::string> InputValue(std::string_view name) const;
    // The text inside the first text area of that name.
    std::optional<std::string> TextAreaValue(std::string_view name) const;
    // The value of the selected option of the list of that name, else of its first option.
    std::optional<std::string> SelectedOption(std::string_view listName) const;
    // The value of the option whose visible text is the text (spaces around it aside).
    std::optional<std::string> OptionWithText(std::string_view listName, std::string_view text) const;

private:
    std::string Html_;
};

bool ContainsWithoutCase(std::string_view text, std::string_view part);

// Entities of an attribute value or a text: the five named ones and numeric ones.
std::string DecodeHtmlEntities(std::string_view text);
