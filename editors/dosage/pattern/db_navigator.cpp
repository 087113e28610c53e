/*
 * Shows a row of drawn buttons that move through, change and refresh a data source's table set.
 * Each button is enabled only while its step fits the set's state. bind builds the listed buttons
 * in order and connects the source's row, state and model signals to followSet. A click goes
 * through press, which moves the keyboard so pending typing is stored, runs the step and sends any
 * error to the failure reporter. press then puts the keyboard back and re-enables the buttons.
 */
#include "db_navigator.h"

#include "data/data_source.h"
#include "data/table_set.h"
#include "db_grid.h"
#include "delete_question.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace {

struct ButtonLooks {
    NavigatorButton kind;
    const char* name; // object name, for tools and tests
    const char* hint;
};

// looksOf searches this table by kind, so the order of its entries does not matter.
const ButtonLooks looks[] = {
    {NavigatorButton::First, "first", "Primeiro registro"},
    {NavigatorButton::Prior, "prior", "Registro anterior"},
    {NavigatorButton::Next, "next", "Próximo registro"},
    {NavigatorButton::Last, "last", "Último registro"},
    {NavigatorButton::Insert, "insert", "Incluir registro"},
    {NavigatorButton::Delete, "delete", "Excluir registro"},
    {NavigatorButton::Edit, "edit", "Alterar registro"},
    {NavigatorButton::Post, "post", "Gravar"},
    {NavigatorButton::Cancel, "cancel", "Cancelar"},
    {NavigatorButton::Refresh, "refresh", "Atualizar"},
};

const ButtonLooks& looksOf(NavigatorButton kind) {
    for (const ButtonLooks& entry : looks)
        if (entry.kind == kind) return entry;
    // A kind missing from the table gets the first entry's name and hint.
    return looks[0];
}

// The buttons' pictures are drawn rather than taken from a font: no font that every
// machine has holds all of these signs.
QIcon glyphOf(NavigatorButton kind) {
    // All coordinates below lie within this 16-pixel square.
    constexpr int size = 16;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor navy(0, 0, 128);
    auto triangle = [&](std::initializer_list<QPointF> corners, const QColor& colour) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawPolygon(QPolygonF(QList<QPointF>(corners)));
    };
    auto bar = [&](qreal x) { painter.fillRect(QRectF(x, 3, 2, 10), navy); };
    auto stroke = [&](const QColor& colour, qreal width) {
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
    };
    switch (kind) {
    case NavigatorButton::First:
        bar(3);
        triangle({{13, 3}, {13, 13}, {5, 8}}, navy);
        break;
    case NavigatorButton::Prior:
        triangle({{11, 3}, {11, 13}, {4, 8}}, navy);
        break;
    case NavigatorButton::Next:
        triangle({{5, 3}, {5, 13}, {12, 8}}, navy);
        break;
    case NavigatorButton::Last:
        triangle({{3, 3}, {3, 13}, {11, 8}}, navy);
        bar(11);
        break;
    case NavigatorButton::Insert:
        stroke(Qt::black, 2);
        painter.drawLine(QPointF(8, 3), QPointF(8, 13));
        painter.drawLine(QPointF(3, 8), QPointF(13, 8));
        break;
    case NavigatorButton::Delete:
        stroke(Qt::black, 2);
        painter.drawLine(QPointF(3, 8), QPointF(13, 8));
        break;
    case NavigatorButton::Edit:
        triangle({{3, 12}, {13, 12}, {8, 4}}, navy);
        break;
    case NavigatorButton::Post:
        stroke(QColor(0, 128, 0), 2.5);
        painter.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(7, 12), QPointF(13, 4)}));
        break;
    case NavigatorButton::Cancel:
        stroke(QColor(192, 0, 0), 2.5);
        painter.drawLine(QPointF(4, 4), QPointF(12, 12));
        painter.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case NavigatorButton::Refresh:
        stroke(navy, 2);
        // Qt angles are in sixteenths of a degree. The arc starts at the top and turns 270 degrees
        // counter-clockwise, leaving the upper-right quarter open. The arrowhead sits at the arc's
        // starting point, (8, 3).
        painter.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
        triangle({{8, 1}, {8, 6}, {11.5, 3.5}}, navy);
        break;
    }
    return QIcon(pixmap);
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
        auto* button = new QPushButton(glyphOf(kind), QString(), this);
        button->setObjectName(entry.name);
        button->setToolTip(QString::fromUtf8(entry.hint));
        // The keyboard stays where the user works, as in a grid beside the bar.
        button->setFocusPolicy(Qt::NoFocus);
        // Expanding buttons share the bar's width and height evenly.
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
    // This first call gives the buttons states that match the set before any signal arrives.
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
    // Both Edit and Insert count as a pending change, which enables Post and Cancel and disables
    // Edit.
    const bool editing = set.State() == TableSetState::Edit || set.State() == TableSetState::Insert;
    const bool writable = active && !set.ReadOnly();
    const int row = set.RecNo();
    for (const Shown& shown : buttons_) {
        bool usable = false;
        switch (shown.kind) {
        case NavigatorButton::First:
        case NavigatorButton::Prior:
            // Row numbers start at 0, so Prior and First are disabled on the first row and when
            // there is no current row (-1).
            usable = active && row > 0;
            break;
        case NavigatorButton::Next:
        case NavigatorButton::Last:
            // With 3 rows, row 1 enables Next and Last (1 < 2), but row 2 does not. A row of -1
            // disables both.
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
    // The walk goes up from the focused widget, so that focus in a grid's open cell editor comes
    // back to the grid rather than to the editor.
    for (QWidget* above = focus; above; above = above->parentWidget())
        if (auto* grid = qobject_cast<DBGrid*>(above)) {
            back = grid;
            break;
        }
    // Only a widget other than the grid itself loses the keyboard here. A cell editor inside the
    // grid still does, so its text is stored before the step.
    if (focus && !qobject_cast<DBGrid*>(focus.data())) focus->clearFocus();
    try {
        run(kind, source_->dataSet());
    } catch (...) {
        // Without a reporter the error goes on to the click's sender, and the focus restore and
        // followSet below are skipped.
        if (!failures_) throw;
        failures_->reportFailure();
    }
    // QPointer turns null if the step destroyed the widget. Focus also returns only to a widget
    // that is visible and enabled.
    if (back && back->isVisible() && back->isEnabled()) back->setFocus();
    // The button states are recomputed after every step, including one whose failure was reported.
    followSet();
}

void DBNavigator::run(NavigatorButton kind, TableSet& set) {
    switch (kind) {
    case NavigatorButton::First:
        return set.First();
    case NavigatorButton::Prior:
        // RecNo minus one, reached only from a row above 0 while the Prior button is enabled.
        return set.MoveTo(set.RecNo() - 1);
    case NavigatorButton::Next:
        return set.Next();
    case NavigatorButton::Last:
        return set.MoveTo(set.RecordCount() - 1);
    case NavigatorButton::Insert:
        return set.Insert();
    case NavigatorButton::Delete:
        // The row is deleted only when confirmsDelete returns true.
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
