/*
 * Gathers the editor rows and the screens of the four editor groups and pairs each row with the
 * one screen of its panel. joinEditors does the pairing and throws on any mismatch. editorRegistry
 * runs it once and keeps the result in a function-local static, together with CarregaTabelaUIxGR
 * as the per-milligram rebuild.
 */
#include "editor_registry.h"

#include "editors/dosage/dosage_editors.h"
#include "editors/substances/conversion_editors.h"
#include "editors/substances/excipient_editors.h"
#include "editors/substances/substance_editors.h"

#include <QString>
#include <stdexcept>
#include <string>

namespace {

// The message is the fault's words, a space, and the panel name, or "(none)" when the panel
// pointer is null.
[[noreturn]] void fault(const char* what, const char* panel) {
    throw std::logic_error(std::string(what) + " " + (panel ? panel : "(none)"));
}

} // namespace

std::vector<EditorDescription> joinEditors(std::vector<EditorInstance> rows,
                                           std::vector<EditorScreen> screens) {
    std::vector<EditorDescription> editors;
    // A duplicate row panel is caught when its second row comes up, by comparing it with the rows
    // already joined.
    for (EditorInstance& row : rows) {
        for (const EditorDescription& joined : editors)
            if (QString(joined.row.panel) == row.panel) fault("two editor rows have the panel", row.panel);
        std::vector<EditorScreen>::iterator screen = screens.end();
        // Every remaining screen is scanned, not just the first match, so two screens with this
        // panel throw here.
        for (auto candidate = screens.begin(); candidate != screens.end(); ++candidate) {
            if (QString(candidate->panel) != row.panel) continue;
            if (screen != screens.end()) fault("two screens have the panel", row.panel);
            screen = candidate;
        }
        if (screen == screens.end()) fault("no screen has the panel of the editor row", row.panel);
        // The screen is moved out before erase, because erasing it invalidates the iterator.
        editors.push_back({std::move(row), std::move(*screen)});
        // Removing each matched screen leaves exactly the screens no row claimed; with rows A, B
        // and screens B, A, C, only C is left and is reported.
        screens.erase(screen);
    }
    if (!screens.empty()) fault("no editor row has the panel of the screen", screens.front().panel);
    return editors;
}

const EditorRegistry& editorRegistry() {
    // Built once: the panels' handlers and the built controls hold on to the rows and
    // screens.
    static const EditorRegistry registry = [] {
        std::vector<EditorInstance> rows;
        std::vector<EditorScreen> screens;
        // Rows come in group order (dosage, conversion, excipient, substance), and the joined
        // editors keep that order.
        for (auto group : {dosageEditors, conversionEditors, excipientEditors, substanceEditors})
            for (EditorInstance& row : group())
                rows.push_back(std::move(row));
        for (auto group : {dosageScreens, conversionScreens, excipientScreens, substanceScreens})
            for (EditorScreen& screen : group())
                screens.push_back(std::move(screen));
        return EditorRegistry{.editors = joinEditors(std::move(rows), std::move(screens)),
                              .rebuildPerMilligramTable = CarregaTabelaUIxGR};
    }();
    return registry;
}
