#pragma once

#include "edit_lock.h"
#include "editor_table.h"
#include "failure_reporter.h"

#include <QFrame>
#include <QObject>
#include <map>

class DBGrid;
class TFormTabelas;

// The table editors of the main window: their panels, the standard open from the
// table menu, the exit buttons' steps, and the edit lock shared by the fixed tables.
// What their grids can't handle goes to the program's global exception handling.
class TableEditors : public QObject, public FailureReporter {
    Q_OBJECT
public:
    explicit TableEditors(TFormTabelas& window);

    EditLock* editLock() const { return lock_; }
    // An editor's panel and grid, built on first use.
    QFrame* panel(const QString& name);
    DBGrid* grid(const QString& name);

    void standardOpen(const EditorInstance& editor);
    void runExitSteps(const EditorInstance& editor, const std::vector<ExitStep>& steps);

    void reportFailure() override;

private:
    QFrame* buildScreen(const struct EditorScreen& screen);

    TFormTabelas& window_;
    EditLock* lock_ = nullptr;
    std::map<QString, QFrame*> panels_;
    std::map<QString, DBGrid*> grids_;
};
