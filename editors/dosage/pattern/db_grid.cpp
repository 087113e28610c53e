#include "db_grid.h"

#include "app/looks.h"
#include "data/data_source.h"
#include "data/table_set.h"
#include "delete_question.h"
#include "input_filter.h"

#include <optional>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QStyledItemDelegate>
#include <QTimer>

// Titles and alignments of the shown columns over the data source's own, and the row
// indicator in place of row numbers: a mark on the current row, another while it is
// being edited or inserted.
class DBGrid::Titles : public QIdentityProxyModel {
public:
    explicit Titles(DBGrid* grid) : QIdentityProxyModel(grid), grid_(grid) {}
    struct Column {
        std::optional<QString> title; // none: the field name
        Qt::Alignment alignment;
        bool readOnly = false;
    };
    std::vector<Column> columns; // by source column

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Vertical) return role == Qt::DisplayRole ? indicator(section) : QVariant();
        if (section >= 0 && std::size_t(section) < columns.size()) {
            const Column& column = columns[std::size_t(section)];
            if (role == Qt::DisplayRole && column.title) return *column.title;
            if (role == Qt::TextAlignmentRole && column.alignment & Qt::AlignHCenter)
                return QVariant::fromValue(column.alignment);
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::TextAlignmentRole && std::size_t(index.column()) < columns.size() &&
            columns[std::size_t(index.column())].alignment & Qt::AlignHCenter)
            return QVariant::fromValue(columns[std::size_t(index.column())].alignment);
        return QIdentityProxyModel::data(index, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags flags = QIdentityProxyModel::flags(index);
        if (std::size_t(index.column()) < columns.size() && columns[std::size_t(index.column())].readOnly)
            flags &= ~Qt::ItemIsEditable;
        return flags;
    }

private:
    QString indicator(int row) const {
        const TableSet* set = grid_->dataSet();
        if (!set || row != set->RecNo()) return QString();
        switch (set->State()) {
        case TableSetState::Edit:
            return "I";
        case TableSetState::Insert:
            return "*";
        default:
            return QString::fromUtf8("\u25B6"); // the triangle of the current row
        }
    }
    DBGrid* grid_;
};

// Enter typed into a cell editor belongs to the grid's own Enter rule: the text is
// stored into the row, the editor closes, and the grid handles the key.
class DBGrid::CellEditing : public QStyledItemDelegate {
public:
    explicit CellEditing(DBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        const GridColumn* column = grid_->columnAt(index.column());
        const FieldDef& def = grid_->dataSet()->FieldDefs()[std::size_t(index.column())];
        if (!column || column->pickList.empty()) {
            QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
            if (auto* line = qobject_cast<QLineEdit*>(editor)) filterInput(line, def);
            return editor;
        }
        auto* box = new QComboBox(parent);
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        for (const char* entry : column->pickList)
            box->addItem(QString::fromUtf8(entry));
        filterInput(box->lineEdit(), def);
        // The line edit takes the keys; the rules of this class watch it as well, and
        // the box itself for the wheel.
        box->lineEdit()->installEventFilter(const_cast<CellEditing*>(this));
        box->installEventFilter(const_cast<CellEditing*>(this));
        return box;
    }

    // A key that opens a pick list's cell replaces its text, as in any other cell.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        QStyledItemDelegate::setEditorData(editor, index);
        if (auto* box = qobject_cast<QComboBox*>(editor)) box->lineEdit()->selectAll();
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* editor = qobject_cast<QWidget*>(object);
        if (!editor) return QStyledItemDelegate::eventFilter(object, event);
        // The line edit of a pick list stands for its drop-down box.
        auto* list = qobject_cast<QComboBox*>(editor);
        QComboBox* box = list ? list : qobject_cast<QComboBox*>(editor->parentWidget());
        QWidget* cellEditor = box && (list || box->lineEdit() == editor) ? box : editor;
        if (cellEditor == box && !box->view()->isVisible()) {
            // Only a choice made in the open list changes the value: not the wheel, and
            // not Up and Down, which leave the cell and move the row as in any other
            // cell. Alt+Down and F4 open the list.
            if (event->type() == QEvent::Wheel) return true;
            auto* key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
            if (key && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) &&
                !(key->modifiers() & Qt::AltModifier)) {
                emit commitData(box);
                emit closeEditor(box, QAbstractItemDelegate::NoHint);
                QKeyEvent move(QEvent::KeyPress, key->key(), key->modifiers());
                grid_->keyPressEvent(&move);
                return true;
            }
        }
        if (event->type() == QEvent::KeyPress && grid_->typedCharacter) {
            if (const std::unique_ptr<QKeyEvent> replaced = grid_->retyped(*static_cast<QKeyEvent*>(event))) {
                QApplication::sendEvent(editor, replaced.get());
                return true;
            }
        }
        if (event->type() == QEvent::KeyPress && grid_->ownsEnter()) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                emit commitData(cellEditor);
                emit closeEditor(cellEditor, QAbstractItemDelegate::NoHint);
                QKeyEvent enter(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
                grid_->keyPressEvent(&enter);
                return true;
            }
        }
        if (cellEditor != editor) {
            // Keys and focus of the line edit are the box's: Enter, Escape and leaving
            // the cell store or drop the text as in any other cell.
            if (event->type() == QEvent::KeyPress || event->type() == QEvent::FocusOut)
                return QStyledItemDelegate::eventFilter(cellEditor, event);
            return false;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
    // A text the field refuses (a number out of its range) is reported; the row keeps
    // what it had. The text goes straight to the data source: an error must not unwind
    // through the toolkit's own frames.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        const QVariant text = editor->property(editor->metaObject()->userProperty().name());
        bool refused = true;
        grid_->guarded([&] {
            grid_->source_->setData(grid_->titles_->mapToSource(index), text);
            refused = false;
        });
        // The cell opens again with the text, to be corrected, and the row stays.
        if (refused) grid_->keepRefusedText(index, text.toString());
    }

private:
    void filterInput(QLineEdit* line, const FieldDef& def) const {
        if (def.kind == FieldKind::Text && def.size > 0) line->setMaxLength(def.size);
        if (InputFilter::needed(def, grid_->typedCharacter))
            line->setValidator(new InputFilter(def, grid_->typedCharacter, line));
    }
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
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(14);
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
    titles_->columns.assign(std::size_t(count), {});
    shown_.clear();
    columns_ = columns;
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
        titles_->columns[std::size_t(column)] = {QString::fromUtf8(wanted.title), wanted.alignment,
                                                 wanted.readOnly};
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
    auto showIndicator = [this] { verticalHeader()->viewport()->update(); };
    connect(source, &DataSource::stateChanged, this, showIndicator);
    auto forgetAddedRow = [this] {
        if (dataSet()->State() != TableSetState::Insert) addedRow_ = false;
    };
    connect(source, &DataSource::stateChanged, this, forgetAddedRow);
    connect(source, &QAbstractItemModel::rowsRemoved, this, forgetAddedRow);
    connect(source, &QAbstractItemModel::modelReset, this, forgetAddedRow);
    connect(source, &DataSource::currentRowChanged, this, showIndicator);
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

void DBGrid::setColumnTitle(int dataColumn, const QString& title) {
    const int column = sourceColumn(dataColumn);
    if (column < 0) return;
    titles_->columns[std::size_t(column)].title = title;
    emit titles_->headerDataChanged(Qt::Horizontal, column, column);
}

QString DBGrid::columnTitle(int dataColumn) const {
    return model()->headerData(sourceColumn(dataColumn), Qt::Horizontal).toString();
}

const GridColumn* DBGrid::columnAt(int sourceColumn) const {
    const int place = dataColumn(sourceColumn);
    return place >= 0 && std::size_t(place) < columns_.size() ? &columns_[std::size_t(place)] : nullptr;
}

std::unique_ptr<QKeyEvent> DBGrid::retyped(const QKeyEvent& event) const {
    if (!typedCharacter || event.text().size() != 1 || !event.text()[0].isPrint()) return nullptr;
    QChar character = event.text()[0];
    typedCharacter(character);
    if (character == event.text()[0]) return nullptr;
    return std::make_unique<QKeyEvent>(event.type(), event.key(), event.modifiers(), QString(character),
                                       event.isAutoRepeat(), ushort(event.count()));
}

void DBGrid::setLocked(bool locked) {
    locked_ = locked;
    setEditTriggers(locked ? QAbstractItemView::NoEditTriggers
                           : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
}

void DBGrid::keyPressEvent(QKeyEvent* event) {
    const std::unique_ptr<QKeyEvent> replaced = retyped(*event);
    if (replaced) event = replaced.get();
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
        TableSet& set = *dataSet();
        // Escape drops the edit of the current row: what was typed, or the new row.
        if (key == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
            (set.State() == TableSetState::Insert || (set.State() == TableSetState::Edit && set.Modified())))
            return guarded([&set] { set.Cancel(); });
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
        if (step.column >= 0) {
            setFocus();
            selectDataColumn(step.column);
        }
        if (step.action) guarded([&] { step.action(*this); });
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
    if (refusedText_) {
        // A text the row refused is being put back into its cell: the row stays.
        followCurrentRow(dataSet()->RecNo());
        return;
    }
    if (current.isValid() && current.row() != dataSet()->RecNo()) {
        guarded([&] { source_->setCurrentRow(current.row()); });
        followCurrentRow(dataSet()->RecNo());
        // A click selects its cell after the current one moved: a row the set would
        // not leave keeps the highlight with its mark.
        if (currentIndex().row() != current.row())
            QTimer::singleShot(0, this, [this] {
                if (currentIndex().isValid())
                    selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
            });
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
    guarded([this] {
        dataSet()->Insert();
        addedRow_ = true;
    });
}

void DBGrid::appendRow() {
    guarded([this] {
        dataSet()->Append();
        addedRow_ = true;
    });
}

void DBGrid::deleteRow() {
    if (!confirmsDelete(this)) return;
    guarded([this] { dataSet()->Delete(); });
}

void DBGrid::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    QWidget* now = QApplication::focusWidget();
    if (now && isAncestorOf(now)) return; // the grid's own cell editor
    TableSet* set = dataSet();
    if (set && addedRow_ && set->State() == TableSetState::Insert && !set->Modified())
        guarded([set] { set->Cancel(); });
}

void DBGrid::keepRefusedText(const QModelIndex& cell, const QString& text) {
    refusedText_ = text;
    const int column = cell.column();
    QTimer::singleShot(0, this, [this, column] {
        const std::optional<QString> text = std::exchange(refusedText_, std::nullopt);
        TableSet* set = dataSet();
        if (!text || !set || !set->Active() || set->RecNo() < 0 || !isVisible()) return;
        column_ = column;
        followCurrentRow(set->RecNo());
        setFocus();
        edit(currentIndex());
        // The one cell editor open (a pick list's line edit included).
        for (QLineEdit* line : viewport()->findChildren<QLineEdit*>())
            if (line->isVisible()) {
                line->setText(*text);
                break;
            }
    });
}
