#include "db_navigator.h"

#include "data/data_source.h"
#include "data/table_set.h"
#include "db_grid.h"
#include "delete_question.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

namespace {

struct ButtonLooks {
    NavigatorButton kind;
    const char* name; // object name, for tools and tests
    const char* glyph;
    const char* hint;
};

const ButtonLooks looks[] = {
    {NavigatorButton::First, "first", "\u23EE", "Primeiro registro"},
    {NavigatorButton::Prior, "prior", "\u25C0", "Registro anterior"},
    {NavigatorButton::Next, "next", "\u25B6", "Próximo registro"},
    {NavigatorButton::Last, "last", "\u23ED", "Último registro"},
    {NavigatorButton::Insert, "insert", "+", "Incluir registro"},
    {NavigatorButton::Delete, "delete", "\u2212", "Excluir registro"},
    {NavigatorButton::Edit, "edit", "\u25B2", "Alterar registro"},
    {NavigatorButton::Post, "post", "\u2714", "Gravar"},
    {NavigatorButton::Cancel, "cancel", "\u2716", "Cancelar"},
    {NavigatorButton::Refresh, "refresh", "\u21BB", "Atualizar"},
};

const ButtonLooks& looksOf(NavigatorButton kind) {
    for (const ButtonLooks& entry : looks)
        if (entry.kind == kind) return entry;
    return looks[0];
}

} // namespace

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
}

void DBNavigator::bind(DataSource* source, const std::vector<NavigatorButton>& buttons) {
    source_ = source;
    for (NavigatorButton kind : buttons) {
        const ButtonLooks& entry = looksOf(kind);
        auto* button = new QPushButton(QString::fromUtf8(entry.glyph), this);
        button->setObjectName(entry.name);
        button->setToolTip(QString::fromUtf8(entry.hint));
        // The keyboard stays where the user works, as in a grid beside the bar.
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout()->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, kind] { press(kind); });
        buttons_.push_back({kind, button});
    }
    connect(source, &DataSource::currentRowChanged, this, &DBNavigator::followSet);
    connect(source, &DataSource::stateChanged, this, &DBNavigator::followSet);
    connect(source, &QAbstractItemModel::modelReset, this, &DBNavigator::followSet);
    connect(source, &QAbstractItemModel::rowsInserted, this, &DBNavigator::followSet);
    connect(source, &QAbstractItemModel::rowsRemoved, this, &DBNavigator::followSet);
    followSet();
}

QPushButton* DBNavigator::button(NavigatorButton kind) const {
    for (const Shown& shown : buttons_)
        if (shown.kind == kind) return shown.button;
    return nullptr;
}

void DBNavigator::followSet() {
    const TableSet& set = source_->dataSet();
    const bool active = set.Active();
    const bool editing = set.State() == TableSetState::Edit || set.State() == TableSetState::Insert;
    const bool writable = active && !set.ReadOnly();
    const int row = set.RecNo();
    for (const Shown& shown : buttons_) {
        bool usable = false;
        switch (shown.kind) {
        case NavigatorButton::First:
        case NavigatorButton::Prior:
            usable = active && row > 0;
            break;
        case NavigatorButton::Next:
        case NavigatorButton::Last:
            usable = active && row >= 0 && row < set.RecordCount() - 1;
            break;
        case NavigatorButton::Insert:
            usable = writable;
            break;
        case NavigatorButton::Delete:
            usable = writable && !set.IsEmpty();
            break;
        case NavigatorButton::Edit:
            usable = writable && !editing;
            break;
        case NavigatorButton::Post:
        case NavigatorButton::Cancel:
            usable = writable && editing;
            break;
        case NavigatorButton::Refresh:
            usable = active;
            break;
        }
        shown.button->setEnabled(usable);
    }
}

void DBNavigator::press(NavigatorButton kind) {
    // A cell or box being typed in stores its text when it loses the keyboard, so the
    // operation sees what the user sees. A grid without an open cell editor keeps it:
    // leaving would drop a new row that the user may be about to post or delete.
    QPointer<QWidget> focus = QApplication::focusWidget();
    QPointer<QWidget> back = focus;
    for (QWidget* above = focus; above; above = above->parentWidget())
        if (auto* grid = qobject_cast<DBGrid*>(above)) {
            back = grid;
            break;
        }
    if (focus && !qobject_cast<DBGrid*>(focus.data())) focus->clearFocus();
    try {
        run(kind, source_->dataSet());
    } catch (...) {
        if (!failures_) throw;
        failures_->reportFailure();
    }
    if (back && back->isVisible() && back->isEnabled()) back->setFocus();
    followSet();
}

void DBNavigator::run(NavigatorButton kind, TableSet& set) {
    switch (kind) {
    case NavigatorButton::First:
        return set.First();
    case NavigatorButton::Prior:
        return set.MoveTo(set.RecNo() - 1);
    case NavigatorButton::Next:
        return set.Next();
    case NavigatorButton::Last:
        return set.MoveTo(set.RecordCount() - 1);
    case NavigatorButton::Insert:
        return set.Insert();
    case NavigatorButton::Delete:
        if (confirmsDelete(this)) set.Delete();
        return;
    case NavigatorButton::Edit:
        return set.Edit();
    case NavigatorButton::Post:
        return set.Post();
    case NavigatorButton::Cancel:
        return set.Cancel();
    case NavigatorButton::Refresh:
        return set.Refresh();
    }
}
