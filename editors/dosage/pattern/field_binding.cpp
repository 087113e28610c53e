/*
 * Ties one control to one field of a data source's current row: bind hooks the source's signals to
 * the control's refresh callback, and cell finds the field by column name and the row by record
 * number, so reading and writing both go through that index.
 */
#include "field_binding.h"

#include "data/data_source.h"
#include "data/table_set.h"

#include <QWidget>

void FieldBinding::bind(DataSource* source, const QString& field, QWidget* control,
                        std::function<void()> showRow, bool focusOnRefusal) {
    source_ = source;
    field_ = field;
    showRow_ = std::move(showRow);
    // Each connection uses the control as its context, so it ends when the control is destroyed.
    QObject::connect(source, &DataSource::currentRowChanged, control, [this] { showRow_(); });
    QObject::connect(source, &QAbstractItemModel::dataChanged, control, [this] { showRow_(); });
    QObject::connect(source, &QAbstractItemModel::modelReset, control, [this] { showRow_(); });
    if (focusOnRefusal)
        QObject::connect(source, &DataSource::focusFieldRequested, control,
                         [this, control](const QString& name) {
                             // Only the control bound to the refused field, matched regardless of
                             // case, takes the focus, and only while it is visible and enabled.
                             if (name.compare(field_, Qt::CaseInsensitive) == 0 && control->isVisible() &&
                                 control->isEnabled())
                                 control->setFocus();
                         });
    showRow_();
}

QModelIndex FieldBinding::cell() const {
    const int column = source_ ? source_->columnOf(field_) : -1;
    const int row = source_ ? source_->dataSet().RecNo() : -1;
    return column >= 0 && row >= 0 ? source_->index(row, column) : QModelIndex();
}

QString FieldBinding::rowText(int role) const {
    const QModelIndex at = cell();
    return at.isValid() ? at.data(role).toString() : QString();
}

bool FieldBinding::write(const QString& text) {
    const QModelIndex at = cell();
    // Without a current row or such a column there is nothing to write into, and that counts as
    // taken.
    if (!at.isValid()) return true;
    try {
        source_->setData(at, text);
        return true;
    } catch (...) {
        showRow_(); // the field keeps its value; show it again
        if (!failures) throw;
        failures->reportFailure();
    }
    return false;
}

const FieldDef* FieldBinding::fieldDef() const {
    const int column = source_ ? source_->columnOf(field_) : -1;
    return column >= 0 ? &source_->dataSet().FieldDefs()[std::size_t(column)] : nullptr;
}
