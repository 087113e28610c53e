#pragma once

#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QRect>
#include <utility>
#include <vector>

class DBGrid;
class QWidget;

// What makes one lock: its password panel and field, its pop-up menu with "Editar
// tabela" and "Logoff", the codes it accepts, and the grids it guards by target.
struct LockDescription {
    const char* panel;
    const char* field;
    const char* menu;
    const char* editItem;
    const char* logoffItem;
    const char* keyMenu = nullptr; // the password panel's own menu, with one item
    const char* keyItem = nullptr;
    const char* keyCaption = nullptr;
    const char* keyMessage = nullptr;
    QRect bounds;                                   // where "Editar tabela" places the panel
    const char* password;                           // compared after upper-casing
    const char* secondCode = nullptr;               // compared exactly as typed
    const char* repaintedOnRefusal;                 // takes its panel's colour again on a refused code
    std::vector<std::pair<int, const char*>> grids; // target and grid, in the order Logoff goes
    bool overWindow = false; // its panel lies over the whole window rather than the table menu
};

// The edit lock of the five fixed tables.
const LockDescription& editLockDescription();
// The lock of the two conversion tables, which takes a second code.
const LockDescription& conversionLockDescription();

// A lock of grids: they stay read-only, in the colour of the panel behind them, until
// the lock's code is typed into its password panel while their target is the lock's.
class PasswordLock : public QObject {
    Q_OBJECT
public:
    // The password panel and the menus become children of `container`.
    PasswordLock(const LockDescription& description, QWidget* container);

    const LockDescription& description() const { return description_; }
    // Registers a grid of the description when it is built; it starts locked.
    void setGrid(int target, DBGrid* grid);
    DBGrid* grid(int target) const;
    bool guards(const QString& gridName) const;
    int targetOf(const QString& gridName) const;

    // The target is kept in the password panel's tag.
    void setLockTarget(int target) { panel->setProperty("tag", target); }
    int lockTarget() const { return panel->property("tag").toInt(); }

    void editTable(); // "Editar tabela"
    void logoff();    // "Logoff"
    void showKey();   // the key menu's item

    QFrame* panel = nullptr;
    QLineEdit* field = nullptr;
    QMenu* menu = nullptr;
    QMenu* keyMenu = nullptr;

    static void lock(DBGrid* grid);
    static void unlock(DBGrid* grid);
    static void paintInPanelColour(DBGrid* grid);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPasswordField();
    void fieldKeyPress(int key);
    void checkPassword();

    const LockDescription& description_;
    std::vector<std::pair<int, DBGrid*>> grids_;
};
