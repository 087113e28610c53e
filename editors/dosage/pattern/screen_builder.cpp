// Builds an editor's panel from its screen description.
#include "app/looks.h"
#include "app/main_window.h"
#include "base/ascii_case.h"
#include "data/data_module.h"
#include "db_combo_box.h"
#include "db_edit.h"
#include "db_grid.h"
#include "db_memo.h"
#include "db_navigator.h"
#include "edit_box.h"
#include "editor_screens.h"
#include "jpeg_reader.h"
#include "popup_menus.h"
#include "table_editors.h"

#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QValidator>

namespace {

// Buttons pass true here, so their text is always bold; other controls are bold only when their
// looks ask for it. The size in pixels always comes from the looks.
QFont fontOf(const TextLooks& looks, bool bold) {
    return arialFont(looks.pixels, bold || looks.bold);
}

// A default (invalid) colour leaves the palette as it is. Setting all three roles covers labels
// (WindowText), buttons (ButtonText) and typing boxes (Text), whichever role a control draws its
// text with.
void paintText(QWidget* control, const TextLooks& looks) {
    if (!looks.color.isValid()) return;
    setPaletteColor(control, QPalette::WindowText, looks.color);
    setPaletteColor(control, QPalette::ButtonText, looks.color);
    setPaletteColor(control, QPalette::Text, looks.color);
}

// The panel fills itself with the Button role. With no valid background the system's button face
// shows through, and without a border it is a flat frame.
QFrame* newPanel(QWidget* parent, const char* name, const QColor& background, bool border) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    if (border) panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setAutoFillBackground(true);
    panel->setBackgroundRole(QPalette::Button); // the system's button face
    // The button-face role is replaced only when a valid colour is given. buildScreen passes an
    // empty colour for the editor's own panel, so that panel always keeps the system face.
    if (background.isValid()) setPaletteColor(panel, QPalette::Button, background);
    return panel;
}

// A key handler of the description, run with the editors and the control it watches.
template <typename Control> void hookKeys(Control* control, KeyHandler handler, TableEditors& editors) {
    // With no handler, keyPress is left unset. The lambda holds the editors by reference and lives
    // inside the control, so the editors must outlive the control.
    if (handler)
        control->keyPress = [handler, control, &editors](QKeyEvent* key) {
            return handler(editors, *control, *key);
        };
}

// Letters "a" to "z" typed or pasted into a box become upper case.
class UpperCaseLetters : public QValidator {
public:
    using QValidator::QValidator;
    // The input is rewritten in place and always answered Acceptable, so nothing typed or pasted
    // is ever refused; only its letters change case.
    State validate(QString& input, int&) const override {
        input = upperCaseAscii(input);
        return Acceptable;
    }
};

// Runs a control's handlers when it takes the keyboard focus and when it loses it.
class FocusHandlers : public QObject {
public:
    // The filter is parented to the control it watches, so it is deleted together with that
    // control.
    FocusHandlers(QWidget* control, TableEditors& editors, ControlHandler enter, ControlHandler exit)
        : QObject(control), editors_(editors), enter_(enter), exit_(exit) {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        ControlHandler handler = event->type() == QEvent::FocusIn    ? enter_
                                 : event->type() == QEvent::FocusOut ? exit_
                                                                     : nullptr;
        // Running the handler under guard sends anything it throws to reportFailure instead of
        // letting it escape through Qt's event dispatch.
        if (handler) editors_.guard([&] { handler(editors_); });
        // Returning false lets the control still receive and handle its own focus events.
        return false;
    }

private:
    TableEditors& editors_;
    ControlHandler enter_;
    ControlHandler exit_;
};

} // namespace

QFrame* TableEditors::buildScreen(const EditorScreen& screen, const EditorInstance& editor) {
    // Editors opened from the table menu live inside PainelTabelas; every other editor is placed
    // over the whole window.
    QWidget* container = editor.container == Container::Menu ? static_cast<QWidget*>(window_.PainelTabelas)
                                                             : static_cast<QWidget*>(&window_);
    QFrame* panel = newPanel(container, screen.panel, {}, true);
    panel->setGeometry(editor.bounds);
    panel->hide();
    // The panel is recorded before its controls are built, so a later panel() call for this name
    // returns this frame instead of building it again.
    panels_[screen.panel] = panel;
    PopupMenus::attach(panel, screen.popupMenu);
    // A control that names its own table set binds to it; otherwise it binds to the editor's set.
    auto sourceOf = [&editor](const ControlDescription& control) {
        return DM->tableSet(control.tableSet ? control.tableSet : editor.tableSet)->DS();
    };

    // Each menu is registered by name in menus_, where popupMenu() finds it. A second menu with
    // the same name replaces the first in the map.
    for (const PopupMenuDescription& described : screen.menus) {
        auto* menu = new QMenu(panel);
        menu->setObjectName(described.name);
        for (const PopupMenuDescription::Item& item : described.items) {
            QAction* action = menu->addAction(QString::fromUtf8(item.caption));
            action->setObjectName(item.name);
            // The item is captured by reference, so the screen description must outlive the menu.
            // Its click runs under guard.
            connect(action, &QAction::triggered, this, [this, &item] { guard([&] { item.click(*this); }); });
        }
        menus_[described.name] = menu;
    }

    for (const ControlDescription& described : screen.controls) {
        // The parent is looked up by name among the controls already built, so a parent must come
        // earlier in the list than its children.
        QWidget* parent = described.parent ? panel->findChild<QWidget*>(described.parent) : panel;
        QWidget* control = nullptr;
        DataSource* source = sourceOf(described);
        switch (described.kind) {
        case ControlKind::Label: {
            auto* label = new QLabel(QString::fromUtf8(described.text), parent);
            label->setAlignment(described.alignment);
            label->setFont(fontOf(described.looks, false));
            if (described.background.isValid()) {
                label->setAutoFillBackground(true);
                setPaletteColor(label, QPalette::Window, described.background);
            }
            control = label;
            break;
        }
        case ControlKind::Button: {
            auto* button = new QPushButton(QString::fromUtf8(described.text), parent);
            button->setFont(fontOf(described.looks, true));
            button->setAutoDefault(true); // Enter presses the button that has the focus
            button->setDefault(described.defaultButton);
            if (described.click)
                connect(button, &QPushButton::clicked, this,
                        [this, &described] { guard([&] { described.click(*this); }); });
            control = button;
            break;
        }
        case ControlKind::Grid: {
            auto* grid = new DBGrid(parent);
            grid->setObjectName(described.name);
            grid->setFont(arialFont(described.grid.fontPixels));
            grid->horizontalHeader()->setFont(arialFont(described.grid.titlePixels, true));
            grid->horizontalHeader()->setVisible(described.grid.titles);
            if (described.grid.rowSelect) grid->setSelectionBehavior(QAbstractItemView::SelectRows);
            // enterSteps is copied onto the grid as it stands.
            grid->enterSteps = described.enterSteps;
            grid->setFailureReporter(this);
            grid->bind(source, described.columns);
            hookKeys(grid, described.keyPress, *this);
            if (described.typedCharacter) grid->typedCharacter = described.typedCharacter;
            if (ColumnExitHandler exit = described.colExit)
                grid->colExit = [grid, exit](const QString& field) { exit(*grid, field); };
            // Every lock is asked about this grid. A zero target means the lock does not guard it;
            // a nonzero target gets the grid.
            for (PasswordLock* lock : locks_)
                if (int target = lock->targetOf(described.name)) lock->setGrid(target, grid);
            // A read-only grid is locked through PasswordLock rather than through Qt's own
            // read-only setting.
            if (described.grid.readOnly) PasswordLock::lock(grid);
            control = grid;
            break;
        }
        case ControlKind::FieldBox: {
            auto* box = new DBEdit(parent);
            box->setObjectName(described.name);
            box->setFailureReporter(this);
            box->bind(source, described.field);
            hookKeys(box, described.keyPress, *this);
            // The validator is parented to the box, so it is deleted with it.
            if (described.upperCase) box->setValidator(new UpperCaseLetters(box));
            box->setFont(fontOf(described.looks, false));
            control = box;
            break;
        }
        case ControlKind::DropDown: {
            auto* box = new DBComboBox(parent);
            box->setObjectName(described.name);
            box->setFailureReporter(this);
            QStringList items;
            for (const char* item : described.items)
                items << QString::fromUtf8(item);
            box->addItems(items);
            // The list items are added before the box is bound to its field.
            box->bind(source, described.field);
            box->setFont(fontOf(described.looks, false));
            control = box;
            break;
        }
        case ControlKind::EditBox: {
            auto* box = new EditBox(parent);
            box->setObjectName(described.name);
            hookKeys(box, described.keyPress, *this);
            if (ControlHandler enter = described.enter)
                box->entered = [this, enter] { guard([&] { enter(*this); }); };
            if (ControlHandler exit = described.exit)
                box->left = [this, exit] { guard([&] { exit(*this); }); };
            if (described.upperCase) box->setValidator(new UpperCaseLetters(box));
            box->setFont(fontOf(described.looks, false));
            control = box;
            break;
        }
        case ControlKind::Navigator: {
            auto* navigator = new DBNavigator(parent);
            navigator->setFailureReporter(this);
            navigator->bind(source, described.navigator);
            control = navigator;
            break;
        }
        case ControlKind::MemoBox: {
            auto* memo = new DBMemo(parent);
            memo->setObjectName(described.name);
            memo->setFailureReporter(this);
            memo->bind(source, described.field, described.maxLength);
            hookKeys(memo, described.keyPress, *this);
            memo->setFont(fontOf(described.looks, false));
            control = memo;
            break;
        }
        case ControlKind::Picture: {
            auto* picture = new QLabel(parent);
            // For a picture, the text holds the file path. A file that cannot be opened leaves the
            // label empty.
            QFile file(described.text);
            if (file.open(QIODevice::ReadOnly))
                picture->setPixmap(QPixmap::fromImage(readJpeg(file.readAll())));
            control = picture;
            break;
        }
        case ControlKind::Frame: {
            auto* frame = new QFrame(parent);
            frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
            control = frame;
            break;
        }
        case ControlKind::ChildPanel: {
            QFrame* child = newPanel(parent, described.name, described.background, described.border);
            // A child panel gets a title strip only when its description gives text. It stays
            // hidden until a handler shows it.
            if (described.text) titleStrip(child, QString::fromUtf8(described.text));
            child->hide();
            control = child;
            break;
        }
        }
        // Set here for every kind, this also names labels, buttons, navigators, pictures and
        // frames, whose own cases set no name.
        if (described.name) control->setObjectName(described.name);
        control->setGeometry(described.bounds);
        // Applied after each case has set its own font and palette, so the colour in the looks
        // wins.
        paintText(control, described.looks);
        PopupMenus::attach(control, described.popupMenu);
        if (described.hidden) control->hide();
        // Base is the background role that typing boxes and grids fill their contents with.
        if (described.color.isValid()) setPaletteColor(control, QPalette::Base, described.color);
        // Edit boxes run their own focus handlers.
        if ((described.enter || described.exit) && described.kind != ControlKind::EditBox)
            new FocusHandlers(control, *this, described.enter, described.exit);
    }
    // Exit buttons are looked up by name only after all controls exist. The editor and exit are
    // captured by reference, so they must outlive the panel.
    for (const EditorInstance::Exit& exit : editor.exits)
        connect(panel->findChild<QPushButton*>(exit.button), &QPushButton::clicked, this,
                [this, &editor, &exit] { guard([&] { runExitSteps(editor, exit); }); });
    titleStrip(panel, QString::fromUtf8(screen.title));
    if (editor.fills)
        onResize(container, panel, [panel, container] { panel->setGeometry(container->rect()); });
    if (ControlHandler resize = screen.resize) onResize(panel, this, [this, resize] { resize(*this); });
    // This lets the panel's controls look up popup menus by name in menus_.
    new PopupMenus(panel, [this](const QString& name) { return popupMenu(name); });
    // Raising the lock panels again keeps every lock's password panel above the panel just built.
    for (PasswordLock* lock : locks_)
        lock->panel->raise();
    return panel;
}
