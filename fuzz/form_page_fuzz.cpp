// The reader of tracker pages on whatever a web server sends: tags cut off, quotes never
// closed, entities half written, lists without an end. Besides not failing, what it reads
// for a control is text from inside the page.
#include "crash/net/form_page.h"

#include "fuzz_property.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void check(const std::optional<std::string>& value, std::size_t pageSize) {
    // Entities only shorten a text.
    if (value) RequireProperty(value->size() <= pageSize, "a value is no longer than the page");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    const TFormPage page{std::string(html)};
    for (const char* name : {"summary", "project_id", "status", "description", ""}) {
        check(page.InputValue(name), size);
        check(page.TextAreaValue(name), size);
        check(page.SelectedOption(name), size);
        check(page.OptionWithText(name, "Tabelas"), size);
    }
    RequireProperty(ContainsWithoutCase(html, ""), "every page contains the empty text");
    return 0;
}
