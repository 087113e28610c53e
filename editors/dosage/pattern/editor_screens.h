#pragma once

#include "db_grid.h"
#include "db_navigator.h"

#include <QColor>
#include <QRect>
#include <vector>

class DBGrid;
class QKeyEvent;
class QWidget;
class TableEditors;

enum class ControlKind {
    Label,
    Button,
    Grid,
    FieldBox,   // a number or text box bound to a field, shown through the field's format
    DropDown,   // a drop-down box bound to a field: an entry of its list, or other text typed
    MemoBox,    // a multi-line box bound to a field, with a length limit
    Picture,    // a JPEG of the program's resources
    Frame,      // a bevelled frame around other controls
    ChildPanel, // shown over the editor by a handler; the controls naming it as parent lie in it
    Navigator,  // a bar of buttons over a table set
    EditBox,    // a text box bound to nothing, read and written by its handlers
};

struct TextLooks {
    int pixels = 13;
    bool bold = false;
    QColor color = {}; // invalid: the palette's
};

// Named handlers of a screen's controls.
using ControlHandler = void (*)(TableEditors& editors);
// Returns true when it consumed the key.
using KeyHandler = bool (*)(TableEditors& editors, QWidget& control, QKeyEvent& key);
using CharacterHandler = void (*)(QChar& character);
using ColumnExitHandler = void (*)(DBGrid& grid, const QString& field);

// The looks of a grid beyond its columns.
struct GridLooks {
    int fontPixels = 16;
    int titlePixels = 13;
    bool titles = true;
    bool rowSelect = false;
    bool readOnly = false; // never editable, in the panel's colour, and no lock opens it
};

// One control of an editor screen. Controls are built in the order listed, which is
// also their keyboard order.
struct ControlDescription {
    ControlKind kind;
    const char* name = nullptr;
    QRect bounds;
    const char* parent = nullptr; // a child panel of the screen; none: the editor's panel
    const char* text = nullptr;   // caption, label text, child panel title, picture resource
    TextLooks looks = {};
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // Grids, boxes and navigators show the editor's table set unless they name another.
    const char* tableSet = nullptr;
    const char* field = nullptr;
    int maxLength = 0; // memo boxes
    const char* popupMenu = nullptr;
    QColor background = {}; // child panels and labels; invalid: the parent's
    bool border = true;     // child panels
    bool hidden = false;    // until a handler shows it
    // Grids.
    std::vector<GridColumn> columns = {}; // empty: every column of the table set
    std::vector<EnterStep> enterSteps = {};
    GridLooks grid = {};
    std::vector<const char*> items = {};         // drop-down boxes; a handler may replace them
    std::vector<NavigatorButton> navigator = {}; // left to right
    // Handlers.
    ControlHandler click = nullptr;
    KeyHandler keyPress = nullptr;
    CharacterHandler typedCharacter = nullptr;
    ColumnExitHandler colExit = nullptr;
    ControlHandler enter = nullptr; // the control takes the keyboard focus
    ControlHandler exit = nullptr;  // the control loses it
    bool upperCase = false;     // field and edit boxes: letters "a" to "z" typed or pasted become upper case
    bool defaultButton = false; // buttons: pressed by Enter that no control takes, while shown
    QColor color = {};          // field and memo boxes; invalid: the palette's base
};

// A pop-up menu of a screen; each item names its handler.
struct PopupMenuDescription {
    const char* name;
    struct Item {
        const char* name;
        const char* caption;
        ControlHandler click;
    };
    std::vector<Item> items;
};

// An editor's panel: its title strip, controls and menus. A right click on a control
// opens the control's menu, or the nearest one of the panels around it.
struct EditorScreen {
    const char* panel;
    const char* title;
    std::vector<ControlDescription> controls;
    const char* popupMenu = nullptr; // the panel's own
    std::vector<PopupMenuDescription> menus = {};
    ControlHandler resize = nullptr;
};

// A button of a screen, in the editor's panel or in the child panel `parent`.
ControlDescription button(const char* name, const char* caption, QRect bounds, ControlHandler click = nullptr,
                          const char* parent = nullptr);
