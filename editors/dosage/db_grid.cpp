#include "db_grid.h"

#include "app/looks.h"
#include "data/data_source.h"
#include "data/table_set.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMetaProperty>
#include <QStyledItemDelegate>

// Titles and alignments of the shown columns over the data source's own.
class DBGrid::Titles : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    std::vector<std::pair<QString, Qt::Alignment>> columns; // by source column; empty title: the field name

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && section >= 0 && std::size_t(section) < columns.size()) {
            const auto& [title, alignment] = columns[std::size_t(section)];
            if (role == Qt::DisplayRole && !title.isEmpty()) return title;
            if (role == Qt::TextAlignmentRole && alignment & Qt::AlignHCenter)
                return QVariant::fromValue(alignment);
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::TextAlignmentRole && std::size_t(index.column()) < columns.size() &&
            columns[std::size_t(index.column())].second & Qt::AlignHCenter)
            return QVariant::fromValue(columns[std::size_t(index.column())].second);
        return QIdentityProxyModel::data(index, role);
    }
};

// Enter typed into a cell editor belongs to the grid's own Enter rule: the text is
// stored into the row, the editor closes, and the grid handles the key.
class DBGrid::CellEditing : public QStyledItemDelegate {
public:
    explicit CellEditing(DBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && event->type() == QEvent::KeyPress && grid_->ownsEnter()) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                QKeyEvent enter(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
                grid_->keyPressEvent(&enter);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
    // A text the field refuses (a number out of its range) is reported; the row keeps
    // what it had. The text goes straight to the data source: an error must not unwind
    // through the toolkit's own frames.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        const QVariant text = editor->property(editor->metaObject()->userProperty().name());
        grid_->guarded([&] { grid_->source_->setData(grid_->titles_->mapToSource(index), text); });
    }

private:
    DBGrid* grid_;
};

DBGrid::DBGrid(QWidget* parent) : QTableView(parent) {
    setItemDelegate(new CellEditing(this));
    titles_ = new Titles(this);
    // While the set adds, removes or reloads rows the view moves its current cell by
    // itself; those moves are the set's doing and must not be sent back to it. These
    // run before the view's own handlers, which connect when the model is set.
    auto setIsChanging = [this] { following_ = true; };
    connect(titles_, &QAbstractItemModel::rowsAboutToBeRemoved, this, setIsChanging);
    connect(titles_, &QAbstractItemModel::rowsAboutToBeInserted, this, setIsChanging);
    connect(titles_, &QAbstractItemModel::modelAboutToBeReset, this, setIsChanging);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(true);
    setFont(arialFont(16));
    horizontalHeader()->setFont(arialFont(13, true));
}

void DBGrid::showEvent(QShowEvent* event) {
    // Rows as high as the grid's font; measured when first shown, not at start-up.
    if (!rowHeightSet_) verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 4);
    rowHeightSet_ = true;
    QTableView::showEvent(event);
}

void DBGrid::bind(DataSource* source, const std::vector<GridColumn>& columns) {
    source_ = source;
    titles_->setSourceModel(source);
    setModel(titles_);
    const int count = source->columnCount();
    titles_->columns.assign(std::size_t(count), {QString(), Qt::Alignment()});
    shown_.clear();
    std::vector<int> widths; // by place, 0: from the field's size
    if (columns.empty())
        for (int column = 0; column < count; ++column) {
            shown_.push_back(column);
            widths.push_back(0);
        }
    for (const GridColumn& wanted : columns) {
        const int column = source->columnOf(QString::fromUtf8(wanted.field));
        if (column < 0) continue;
        shown_.push_back(column);
        widths.push_back(wanted.width);
        titles_->columns[std::size_t(column)] = {QString::fromUtf8(wanted.title), wanted.alignment};
    }
    for (int column = 0; column < count; ++column)
        setColumnHidden(column, std::find(shown_.begin(), shown_.end(), column) == shown_.end());
    // Left to right as listed, whatever order the statement gives the columns.
    QHeaderView* header = horizontalHeader();
    for (std::size_t place = 0; place < shown_.size(); ++place) {
        header->moveSection(header->visualIndex(shown_[place]), int(place));
        setColumnWidth(shown_[place], widths[place] > 0 ? widths[place] : widthFromSize(shown_[place]));
    }
    // Connected after the view's own handlers, so these run last.
    auto setChanged = [this] {
        following_ = false;
        followCurrentRow(dataSet()->RecNo());
    };
    connect(titles_, &QAbstractItemModel::rowsRemoved, this, setChanged);
    connect(titles_, &QAbstractItemModel::rowsInserted, this, setChanged);
    connect(titles_, &QAbstractItemModel::modelReset, this, setChanged);
    connect(source, &DataSource::currentRowChanged, this, &DBGrid::followCurrentRow);
    connect(source, &DataSource::focusFieldRequested, this, &DBGrid::focusField);
    followCurrentRow(dataSet()->RecNo());
}

int DBGrid::widthFromSize(int sourceColumn) const {
    const FieldDef& def = dataSet()->FieldDefs()[std::size_t(sourceColumn)];
    int characters = 10;
    if (def.kind == FieldKind::Text && def.size > 0) characters = def.size;
    if (def.kind == FieldKind::Decimal) characters = def.size + 2; // sign and point
    if (def.kind == FieldKind::DateTime) characters = 18;
    const int digits = characters * fontMetrics().horizontalAdvance('0') + 4;
    const QString title = titles_->headerData(sourceColumn, Qt::Horizontal, Qt::DisplayRole).toString();
    return std::max(digits, QFontMetrics(horizontalHeader()->font()).horizontalAdvance(title) + 4);
}

// The set is refusing a post for an empty field: the grid takes the keyboard and
// shows that field's column in the current row.
void DBGrid::focusField(const QString& field) {
    const int column = source_ ? source_->columnOf(field) : -1;
    if (column < 0 || dataColumn(column) < 0) return;
    column_ = column;
    if (isVisible()) setFocus();
    followCurrentRow(dataSet()->RecNo());
}

TableSet* DBGrid::dataSet() const {
    return source_ ? &source_->dataSet() : nullptr;
}

int DBGrid::sourceColumn(int dataColumn) const {
    if (shown_.empty()) return -1;
    return shown_[std::size_t(std::clamp(dataColumn, 0, int(shown_.size()) - 1))];
}

int DBGrid::dataColumn(int sourceColumn) const {
    const auto at = std::find(shown_.begin(), shown_.end(), sourceColumn);
    return at == shown_.end() ? -1 : int(at - shown_.begin());
}

QString DBGrid::fieldName(int dataColumn) const {
    return source_ ? source_->headerData(sourceColumn(dataColumn), Qt::Horizontal).toString() : QString();
}

QString DBGrid::currentField() const {
    return source_ ? source_->headerData(currentIndex().column(), Qt::Horizontal).toString() : QString();
}

int DBGrid::dataColumnOf(const QString& field) const {
    return source_ ? dataColumn(source_->columnOf(field)) : -1;
}

void DBGrid::selectDataColumn(int dataColumn) {
    const int row = std::max(currentIndex().row(), 0);
    setCurrentIndex(model()->index(row, sourceColumn(dataColumn)));
}

void DBGrid::setLocked(bool locked) {
    locked_ = locked;
    setEditTriggers(locked ? QAbstractItemView::NoEditTriggers
                           : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
}

void DBGrid::keyPressEvent(QKeyEvent* event) {
    bool consumed = true; // a rule that failed half-way has still taken its key
    guarded([&] { consumed = keyPress && keyPress(event); });
    if (consumed) return;
    const int key = event->key();
    const bool editing = state() == QAbstractItemView::EditingState;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (enterSteps.empty()) {
            // Without Enter steps, Enter opens and closes the cell editor.
            if (!editing && !locked_) edit(currentIndex());
            return;
        }
        followEnterSteps();
        return;
    }
    if (!locked_ && !editing && dataSet() && dataSet()->Active()) {
        if (key == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) return insertRow();
        if (key == Qt::Key_Down && currentIndex().row() == model()->rowCount() - 1) return appendRow();
        if (key == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) return deleteRow();
    }
    QTableView::keyPressEvent(event);
}

void DBGrid::followEnterSteps() {
    const QString field = currentField();
    for (const EnterStep& step : enterSteps) {
        if (field != step.field) continue;
        setFocus();
        selectDataColumn(step.column);
        return;
    }
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // The base class stores the text of an open cell editor into the row first.
    QTableView::currentChanged(current, previous);
    if (current.isValid()) column_ = current.column();
    if (following_ || !source_) return;
    if (previous.isValid() && previous.column() != current.column() && colExit) {
        const QString left = source_->headerData(previous.column(), Qt::Horizontal).toString();
        guarded([&] { colExit(left); });
    }
    if (current.isValid() && current.row() != dataSet()->RecNo()) {
        guarded([&] { source_->setCurrentRow(current.row()); });
        followCurrentRow(dataSet()->RecNo());
    }
    // The column moved to, or the one a refused post asked for meanwhile.
    const int column = column_;
    if (currentIndex().isValid() && currentIndex().column() != column && column >= 0) {
        following_ = true;
        setCurrentIndex(model()->index(currentIndex().row(), column));
        following_ = false;
    }
}

void DBGrid::followCurrentRow(int row) {
    if (row < 0 || row >= model()->rowCount()) return;
    const int column = column_ >= 0 ? column_ : sourceColumn(0);
    if (currentIndex().row() == row && currentIndex().column() == column) return;
    following_ = true;
    setCurrentIndex(model()->index(row, column));
    following_ = false;
}

void DBGrid::insertRow() {
    guarded([this] { dataSet()->Insert(); });
}

void DBGrid::appendRow() {
    guarded([this] { dataSet()->Append(); });
}

void DBGrid::deleteRow() {
    QMessageBox ask(QMessageBox::Question, QApplication::applicationName(), "Delete record?",
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    if (ask.exec() != QMessageBox::Ok) return;
    guarded([this] { dataSet()->Delete(); });
}

void DBGrid::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    QWidget* now = QApplication::focusWidget();
    if (now && isAncestorOf(now)) return; // the grid's own cell editor
    TableSet* set = dataSet();
    if (set && set->State() == TableSetState::Insert && !set->Modified()) guarded([set] { set->Cancel(); });
}
