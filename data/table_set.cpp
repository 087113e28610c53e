/*
 * Keeps a query's rows in a cache that views and code edit in place. Open reads every row with
 * fetchAll. Edit, Insert and Append copy a row into buffer_, and setField converts each value to
 * its field's kind. Post moves the buffer into the row and records the change in log_, keeping the
 * database values in the row's original. ApplyUpdates writes the log in one transaction, and
 * WriteBack also refreshes the cache and reopens a refused change for the user. Moving or
 * searching first posts or cancels the pending edit through CheckBrowseMode, and the data source,
 * when present, hears of every reset, insert, removal and change.
 */
#include "table_set.h"

#include "base/ascii_case.h"
#include "base/errors.h"
#include "data_source.h"
#include "database_error.h"
#include "display_format.h"
#include "sql_connection.h"
#include "sql_query.h"
#include "write_back.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <limits>

// A row of the cache. While a change of it is pending, `original` holds its values
// as last read from the database, which the change finds it by.
struct TableSet::Row {
    std::vector<Value> values;
    std::vector<Value> original;
};

// One pending write-back: an inserted, modified or deleted row, shared with the cache so later
// edits of the row are sent as well.
struct TableSet::Change {
    enum class Kind { Insert, Modify, Delete };
    Kind kind;
    std::shared_ptr<Row> row;
    QString error; // of its last failed write-back
};

namespace {

FieldDef fieldDefOf(const ColumnSpec& column) {
    return {column.name,
            column.kind,
            column.size,
            column.scale,
            (column.flags & Required) != 0,
            (column.flags & Key) != 0,
            column.displayFormat};
}

// A column the catalog doesn't list, as the server describes it.
FieldDef fieldDefOf(const Column& column) {
    FieldDef def;
    def.name = column.name;
    def.size = column.size;
    def.scale = column.scale;
    def.kind = column.type;
    // A decimal the catalog doesn't describe gets a size of 18 digits.
    if (def.kind == FieldKind::Decimal) def.size = 18;
    return def;
}

[[noreturn]] void conversionFailure(const Value& value, const char* kind) {
    throw ConversionError(QString("'%1' is not a valid %2 value").arg(value.toText(), kind).toStdString());
}

// Integer fields hold 32 bits, as the schema's columns do; a value outside is refused
// when it is stored, not later by the server in the middle of a write-back.
Value integerFieldValue(const FieldDef& def, const Value& value) {
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    const std::optional<std::int64_t> number = value.toInteger();
    // A whole number too long even for 64 bits is out of range too, not "not a number".
    static const QRegularExpression wholeNumber(R"(^\s*[-+]?\d+\s*$)");
    // A number outside 32 bits is out of range: 3000000000 is refused with the range message. A
    // whole number too long for toInteger, such as "99999999999999999999", is refused the same
    // way, while "abc" gets the "not a valid integer" message.
    const bool outOfRange = number
                                ? *number < lowest || *number > highest
                                : value.get<QString>() && wholeNumber.match(*value.get<QString>()).hasMatch();
    if (outOfRange)
        throw ConversionError(QString("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                                  .arg(value.toText().trimmed(), def.name)
                                  .arg(lowest)
                                  .arg(highest)
                                  .toStdString());
    if (!number) conversionFailure(value, "integer");
    return *number;
}

} // namespace

// ---- fields ----

Value TField::value() const {
    // The current row's value, taken from the edit buffer while the row is being edited or
    // inserted.
    return set_.valueAt(set_.RecNo(), index_);
}

QString TField::FieldName() const {
    return def().name;
}

const FieldDef& TField::def() const {
    return set_.defs_[index_];
}

QString displayText(const FieldDef& def, const Value& value) {
    const QString& format = def.displayFormat;
    if (!format.isEmpty()) {
        // A display format applies only to numbers; an integer is formatted as a decimal without
        // digits after the point.
        if (auto d = value.get<Decimal>()) return formatNumber(*d, format);
        if (auto f = value.get<double>()) return formatNumber(*f, format);
        if (auto n = value.get<std::int64_t>()) return formatNumber(Decimal{*n, 0}, format);
    }
    if (auto t = value.get<QDateTime>()) return QLocale().toString(*t, QLocale::ShortFormat);
    return textOf(value);
}

QString TField::DisplayText() const {
    return displayText(def(), value());
}

void TField::setAsString(const QString& text) {
    // Empty text stores null, so a cleared entry leaves a field without a value.
    setValue(text.isEmpty() ? Value() : Value(text));
}

void TField::setAsInteger(std::int64_t number) {
    setValue(Value(number));
}

void TField::setAsFloat(double number) {
    setValue(Value(number));
}

void TField::setAsDecimal(const Decimal& number) {
    setValue(Value(number));
}

void TField::setValue(const Value& value) {
    set_.setField(index_, value);
}

// ---- the set ----

TableSet::TableSet(TSQLConnection& connection, const TableSetSpec& definition)
    : SQLDS{definition.sourceQuery, definition.statement}, DSP{definition.provider, definition.updateMode},
      connection_(connection), name_(definition.name), table_(definition.table),
      readOnly_(definition.readOnly), writeBack_(definition.writeBack), postErrorKind_(definition.postError) {
    for (const ColumnSpec& column : definition.columns)
        catalogDefs_.push_back(fieldDefOf(column));
    // The catalog's fields stand until the first load shows columns that differ from them.
    defs_ = catalogDefs_;
    for (int i = 0; i < static_cast<int>(defs_.size()); ++i)
        fields_.push_back(std::make_unique<TField>(*this, i));
    if (*definition.dataSource) dataSource_ = std::make_unique<DataSource>(*this, definition.dataSource);
}

TableSet::~TableSet() = default;

QString TableSet::TableName() const {
    static const QRegularExpression from(R"(\bfrom\s+("[^"]+"|[A-Za-z0-9_$]+))",
                                         QRegularExpression::CaseInsensitiveOption);
    // The first name after "from": "select * from TABEMB where ..." gives TABEMB, and a quoted
    // name keeps its quotes. Without a match, the table of the definition is used.
    const auto match = from.match(SQLDS.CommandText);
    return match.hasMatch() ? match.captured(1) : table_;
}

std::vector<TableSet::OrderItem> TableSet::orderItems() const {
    static const QRegularExpression orderBy(R"(\border\s+by\s+(.+)$)",
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression upperOf(R"(^upper\s*\(\s*(\w+)\s*\))",
                                            QRegularExpression::CaseInsensitiveOption);
    // Everything after "order by" to the end of the text is taken as the order.
    const auto match = orderBy.match(SQLDS.CommandText.trimmed());
    std::vector<OrderItem> items;
    if (!match.hasMatch()) return items;
    // "order by upper(NOME), CODIGO desc" gives NOME, compared without case, and then CODIGO; a
    // direction or other word after the name is dropped.
    for (const QString& item : match.captured(1).split(',')) {
        if (const auto upper = upperOf.match(item.trimmed()); upper.hasMatch()) {
            items.push_back({upper.captured(1), true});
            continue;
        }
        const QString name = item.trimmed().section(QRegularExpression(R"(\s+)"), 0, 0);
        if (!name.isEmpty()) items.push_back({name});
    }
    return items;
}

QStringList TableSet::SearchOrder() const {
    QStringList columns;
    for (const OrderItem& item : orderItems())
        columns << item.column;
    return columns;
}

void TableSet::checkActive() const {
    if (!Active()) throw TableSetError(name_ + ": Cannot perform this operation on a closed dataset");
}

void TableSet::checkWritable() const {
    checkActive();
    if (readOnly_) throw TableSetError(name_ + ": Cannot modify a read-only dataset");
}

void TableSet::defineFields(const std::vector<Column>& columns) {
    std::vector<FieldDef> defs;
    for (const Column& column : columns) {
        // A column keeps its catalog definition (size, format, key and required flags) when the
        // catalog names it.
        const auto known = std::find_if(catalogDefs_.begin(), catalogDefs_.end(), [&](const FieldDef& d) {
            return d.name.compare(column.name, Qt::CaseInsensitive) == 0;
        });
        defs.push_back(known != catalogDefs_.end() ? *known : fieldDefOf(column));
    }
    defs_ = std::move(defs);
    fields_.clear();
    for (int i = 0; i < static_cast<int>(defs_.size()); ++i)
        fields_.push_back(std::make_unique<TField>(*this, i));
}

void TableSet::loadRows(int position) {
    // Views are told before and after, also when the statement fails.
    struct Reset {
        DataSource* model;
        explicit Reset(DataSource* m) : model(m) {
            if (model) model->beginReset();
        }
        ~Reset() {
            if (model) model->endReset();
        }
    } reset(dataSource_.get());
    std::vector<Column> columns;
    std::vector<std::vector<Value>> fetched =
        fetchAll(connection_.connection(), SQLDS.CommandText, {}, &columns);
    std::vector<std::shared_ptr<Row>> rows;
    rows.reserve(fetched.size());
    for (auto& values : fetched) {
        auto row = std::make_shared<Row>();
        row->values = std::move(values);
        rows.push_back(std::move(row));
    }
    // Fields are redefined only when the columns differ from the current ones in number or in
    // name, so TField pointers stay valid over an ordinary reload.
    if (columns.size() != defs_.size() ||
        !std::equal(columns.begin(), columns.end(), defs_.begin(), [](const Column& c, const FieldDef& d) {
            return c.name.compare(d.name, Qt::CaseInsensitive) == 0;
        }))
        defineFields(columns);
    rows_ = std::move(rows);
    // The position is clamped to the rows read: position 5 with 3 rows gives 2, and no rows give
    // 0.
    current_ = std::max(0, std::min(position, RecordCount() - 1));
    eof_ = rows_.empty();
}

void TableSet::Open() {
    if (Active()) return;
    loadRows(0);
    // Opening drops any log left from an earlier opening.
    log_.clear();
    modified_ = false;
    state_ = TableSetState::Browse;
    if (dataSource_) dataSource_->stateMoved(); // the rows came in while it was still closed
}

void TableSet::Close() {
    if (dataSource_) dataSource_->beginReset();
    rows_.clear();
    log_.clear(); // pending changes go without notice
    buffer_.clear();
    current_ = 0;
    eof_ = true;
    modified_ = false;
    state_ = TableSetState::Inactive;
    if (dataSource_) dataSource_->endReset();
}

void TableSet::First() {
    // MoveTo clears eof_ when it moves, and does nothing on an empty cache, so eof_ is set here
    // from the rows themselves.
    MoveTo(0);
    eof_ = rows_.empty();
}

void TableSet::Next() {
    checkActive();
    CheckBrowseMode();
    // At the last row Next does not move but only sets eof_, the end a reading loop waits for.
    if (current_ + 1 < RecordCount()) {
        MoveTo(current_ + 1);
        eof_ = false;
    } else {
        eof_ = true;
    }
}

void TableSet::MoveTo(int row) {
    checkActive();
    if (rows_.empty()) return;
    row = std::clamp(row, 0, RecordCount() - 1);
    // Staying on the same row while browsing changes nothing and tells no view.
    if (row == current_ && state_ == TableSetState::Browse) return;
    // Leaving the row posts or cancels its edit first; cancelling an inserted row removes it,
    // hence the checks and the clamp below.
    if (row != current_) CheckBrowseMode();
    if (rows_.empty()) return;
    current_ = std::clamp(row, 0, RecordCount() - 1);
    eof_ = false;
    if (dataSource_) dataSource_->currentMoved(current_);
}

void TableSet::Edit() {
    checkWritable();
    if (state_ == TableSetState::Edit || state_ == TableSetState::Insert) return;
    // Editing an empty set appends a new row instead.
    if (rows_.empty()) {
        Append();
        return;
    }
    // The edit works on a copy; the row itself keeps its values until Post.
    buffer_ = rows_[current_]->values;
    modified_ = false;
    state_ = TableSetState::Edit;
    if (dataSource_) dataSource_->stateMoved();
}

void TableSet::Insert() {
    checkWritable();
    CheckBrowseMode();
    // The new row goes before the current one, or first in an empty set.
    insertRow(rows_.empty() ? 0 : current_);
}

void TableSet::Append() {
    checkWritable();
    CheckBrowseMode();
    insertRow(RecordCount());
}

// The new row takes its place in the cache only; the write-back and the refresh that
// follows its post put it where the statement orders it.
void TableSet::insertRow(int position) {
    auto row = std::make_shared<Row>();
    // Every field of a new row starts null.
    row->values.assign(defs_.size(), Value());
    if (dataSource_) dataSource_->beginInsert(position);
    rows_.insert(rows_.begin() + position, row);
    current_ = position;
    buffer_ = row->values;
    modified_ = false;
    eof_ = false;
    state_ = TableSetState::Insert;
    if (dataSource_) dataSource_->endInsert(current_);
}

void TableSet::failPost(const RefusedChange& error) {
    if (OnPostError) OnPostError(*this, error);
    throw error;
}

void TableSet::Post() {
    if (state_ != TableSetState::Edit && state_ != TableSetState::Insert) return;
    // A required field still null refuses the post before anything changes, so the row stays in
    // edit or insert state.
    for (int i = 0; i < FieldCount(); ++i) {
        if (!defs_[i].required || !buffer_[i].isNull()) continue;
        if (dataSource_) dataSource_->focusField(defs_[i].name);
        failPost(RefusedChange(QString("Field '%1' must have a value").arg(defs_[i].name), defs_[i].name));
    }
    // In insert state the current row is the one insertRow added to the cache.
    const std::shared_ptr<Row>& row = rows_[current_];
    if (state_ == TableSetState::Insert)
        log_.push_back({Change::Kind::Insert, row, {}});
    else
        recordEdit(row); // before the row takes the new values: it keeps the old ones
    row->values = buffer_;
    buffer_.clear();
    modified_ = false;
    state_ = TableSetState::Browse;
    if (dataSource_) dataSource_->rowChanged(current_);
    if (dataSource_) dataSource_->stateMoved();
    if (AfterPost) AfterPost(*this);
}

void TableSet::Cancel() {
    // Cancelling an insert removes the added row; cancelling an edit only drops the buffer, since
    // the row was never changed.
    if (state_ == TableSetState::Insert) {
        if (dataSource_) dataSource_->beginRemove(current_);
        rows_.erase(rows_.begin() + current_);
        current_ = std::max(0, std::min(current_, RecordCount() - 1));
        state_ = TableSetState::Browse;
        if (dataSource_) dataSource_->endRemove(current_);
    } else if (state_ == TableSetState::Edit) {
        state_ = TableSetState::Browse;
        if (dataSource_) dataSource_->rowChanged(current_);
        if (dataSource_) dataSource_->stateMoved();
    }
    buffer_.clear();
    modified_ = false;
}

void TableSet::CheckBrowseMode() {
    if (state_ != TableSetState::Edit && state_ != TableSetState::Insert) return;
    // A row edited but left unchanged is cancelled instead of posted, so it never enters the log.
    if (modified_)
        Post();
    else
        Cancel();
}

void TableSet::Delete() {
    checkWritable();
    // Deleting a row still being inserted just cancels it; nothing of it is in the log yet.
    if (state_ == TableSetState::Insert) {
        Cancel();
        return;
    }
    // Cancel drops an unposted edit of the row about to be deleted.
    Cancel();
    if (rows_.empty()) throw TableSetError(name_ + ": Cannot perform this operation on an empty dataset");
    const std::shared_ptr<Row> row = rows_[current_];
    recordDelete(row);
    if (dataSource_) dataSource_->beginRemove(current_);
    rows_.erase(rows_.begin() + current_);
    current_ = std::max(0, std::min(current_, RecordCount() - 1));
    eof_ = rows_.empty();
    if (dataSource_) dataSource_->endRemove(current_);
    if (AfterDelete) AfterDelete(*this);
}

TableSet::Change* TableSet::pendingChange(const Row* row) {
    // A linear search by row identity; the log holds at most one change per row.
    for (Change& change : log_)
        if (change.row.get() == row) return &change;
    return nullptr;
}

void TableSet::recordEdit(const std::shared_ptr<Row>& row) {
    // A row already pending (inserted or changed) is sent with its latest values.
    if (pendingChange(row.get())) return;
    // The first change keeps the values last read from the database; later edits of the same row
    // leave original untouched.
    row->original = row->values;
    log_.push_back({Change::Kind::Modify, row, {}});
}

void TableSet::recordDelete(const std::shared_ptr<Row>& row) {
    Change* change = pendingChange(row.get());
    if (!change) {
        // A row never posted is deleted by its values as read.
        row->original = row->values;
        log_.push_back({Change::Kind::Delete, row, {}});
    } else if (change->kind == Change::Kind::Insert) {
        // Never reached the database: nothing to undo there.
        log_.erase(log_.begin() + (change - log_.data()));
    } else {
        // A pending modification becomes a delete and keeps its original, so the delete still
        // finds the row by its database values.
        change->kind = Change::Kind::Delete;
        change->error.clear();
    }
}

Value TableSet::toFieldValue(int index, const Value& value) const {
    const FieldDef& def = defs_[index];
    if (value.isNull()) return {};
    switch (def.kind) {
    case FieldKind::Text: {
        const QString text = value.toText();
        // Text is cut to the field's size: 45 characters stored into a size-40 field keep the
        // first 40; size 0 keeps it whole.
        return def.size > 0 ? text.left(def.size) : text;
    }
    case FieldKind::Integer:
        return integerFieldValue(def, value);
    case FieldKind::Decimal:
        // Decimals are scaled to the field's scale; conversionFailure throws, so no case falls
        // into the next.
        if (auto d = value.toDecimal(def.scale)) return *d;
        conversionFailure(value, "floating point");
    case FieldKind::Float:
        if (auto f = value.toDouble()) return *f;
        conversionFailure(value, "floating point");
    case FieldKind::DateTime:
        if (value.get<QDateTime>()) return value;
        conversionFailure(value, "date and time");
    case FieldKind::Blob:
        // A blob given as anything but bytes is stored as its text.
        return value.get<QByteArray>() ? value : Value(value.toText());
    }
    return value;
}

void TableSet::setField(int index, const Value& value) {
    checkActive();
    if (state_ != TableSetState::Edit && state_ != TableSetState::Insert)
        throw TableSetError(name_ + ": Dataset not in edit or insert mode");
    // Converted first, so a refused value leaves the buffer and modified_ as they were.
    buffer_[index] = toFieldValue(index, value);
    modified_ = true;
    if (dataSource_) dataSource_->rowChanged(current_);
}

Value TableSet::valueAt(int row, int column) const {
    // Outside the rows or fields the result is a null value, not an error.
    if (row < 0 || row >= RecordCount() || column < 0 || column >= FieldCount()) return {};
    const bool editing = state_ == TableSetState::Edit || state_ == TableSetState::Insert;
    return editing && row == current_ ? buffer_[column] : rows_[row]->values[column];
}

TField* TableSet::FindField(const QString& name) {
    for (auto& field : fields_)
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0) return field.get();
    return nullptr;
}

TField& TableSet::FieldByName(const QString& name) {
    if (TField* field = FindField(name)) return *field;
    throw TableSetError(QString("%1: Field '%2' not found").arg(name_, name));
}

QStringList TableSet::PendingErrors() const {
    QStringList errors;
    for (const Change& change : log_)
        if (!change.error.isEmpty()) errors << change.error;
    return errors;
}

int TableSet::ApplyUpdates(int maxErrors) {
    checkActive();
    CheckBrowseMode();
    if (log_.empty()) return 0;
    Connection& connection = connection_.connection();
    Transaction transaction(connection);
    transaction.start();
    const QString table = TableName();
    // Tracks which changes reached the database; only those leave the log after the commit.
    std::vector<bool> written(log_.size(), false);
    int failures = 0;
    for (std::size_t i = 0; i < log_.size(); ++i) {
        Change& change = log_[i];
        const Row& row = *change.row;
        // An insert sends all values, while an update or a delete finds the row by its original
        // values, as UpdateMode chooses the columns.
        const ChangeStatement statement =
            change.kind == Change::Kind::Insert ? insertStatement(table, defs_, row.values)
            : change.kind == Change::Kind::Modify
                ? updateStatement(table, defs_, DSP.UpdateMode, row.original, row.values)
                : deleteStatement(table, defs_, DSP.UpdateMode, row.original);
        // An empty statement counts as written and leaves the log with the others.
        if (statement.sql.isEmpty()) { // a row posted without a change
            written[i] = true;
            continue;
        }
        try {
            Statement command(connection);
            command.prepare(transaction, statement.sql);
            command.execute(transaction, statement.parameters);
            const std::int64_t touched = command.affectedRows();
            if (touched > 1) {
                // Nothing of this transaction reaches the database, so every change
                // stays pending.
                transaction.rollback();
                change.error = "Update affected more than 1 record.";
                return static_cast<int>(log_.size());
            }
            // No row affected means the row was not found by its original values; it is recorded
            // as a failure of this change.
            if (touched == 0) throw TableSetError("Record not found or changed by another user");
            written[i] = true;
            change.error.clear();
        } catch (const DatabaseError& error) {
            // Any other database error is recorded on the change, and the loop goes on with the
            // next.
            if (error.connectionLost()) throw; // the server undid the transaction
            change.error = error.text();
            ++failures;
        } catch (const TableSetError& error) {
            change.error = error.text();
            ++failures;
        }
        // A negative maxErrors sets no limit; over the limit everything is rolled back and the log
        // stays as it was, errors included.
        if (maxErrors >= 0 && failures > maxErrors) {
            transaction.rollback();
            return failures;
        }
    }
    transaction.commit();
    // Failed changes stay pending with their error texts; written ones are dropped.
    std::vector<Change> pending;
    for (std::size_t i = 0; i < log_.size(); ++i) {
        if (!written[i]) {
            pending.push_back(log_[i]);
            continue;
        }
        log_[i].row->original.clear(); // the database holds its values now
    }
    log_ = std::move(pending);
    return failures;
}

void TableSet::Refresh() {
    checkActive();
    CheckBrowseMode();
    // A reload would replace the rows the pending changes point into, so it is refused while any
    // are pending.
    if (!log_.empty()) throw TableSetError(name_ + ": Must apply updates before refreshing data");
    loadRows(current_);
}

void TableSet::WriteBack() {
    // Taken out of the log as they fail, so that the others are still written and the
    // rows can be read again.
    struct Refused {
        Change change;
        int position;
    };
    std::vector<Refused> refused;
    // Each round removes the changes that failed with a text and applies the rest again, until a
    // round has no failures.
    while (ApplyUpdates(-1) > 0) {
        const std::size_t before = refused.size();
        for (auto change = log_.begin(); change != log_.end();) {
            if (change->error.isEmpty()) {
                ++change;
                continue;
            }
            const auto at = std::find(rows_.begin(), rows_.end(), change->row);
            // The refused row's place in the cache, used to put a refused insert back where it
            // was; a row no longer in the cache takes the current position.
            refused.push_back({*change, at == rows_.end() ? current_ : int(at - rows_.begin())});
            change = log_.erase(change);
        }
        if (refused.size() == before) break; // a failure without a text: left pending, as before
    }
    // Reloads the rows now in the database before the refused change is reopened over them.
    Refresh();
    if (refused.empty()) return;
    // Normally the only one: every post and delete writes back at once.
    const Refused& first = refused.front();
    // Reopened before refusedField, which looks at the buffer the reopening fills.
    reopenRefused(first.change, first.position);
    const QString field = refusedField(first.change.error);
    if (dataSource_ && !field.isEmpty()) dataSource_->focusField(field);
    throw RefusedChange(first.change.error, field);
}

QString TableSet::refusedField(const QString& error) const {
    // The server names the column: 'Problematic key value is ("FORMAFARMA" = 'CREME')',
    // 'validation error for column "TABEMB"."CODIGO"'.
    static const QRegularExpression named(R"re(\("([^"]+)" =|column (?:"[^"]+"\.)?"([^"]+)")re");
    // 'Problematic key value is ("FORMAFARMA" = ...' gives FORMAFARMA, and 'column
    // "TABEMB"."CODIGO"' gives CODIGO.
    const auto match = named.match(error);
    QString field = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
    const bool known = std::any_of(defs_.begin(), defs_.end(), [&](const FieldDef& d) {
        return d.name.compare(field, Qt::CaseInsensitive) == 0;
    });
    if (field.isEmpty() || !known) {
        // Otherwise the first column the user changed.
        field.clear();
        // Without a known field named, the first column whose buffer differs from the row is
        // taken, or in insert state the first one that holds a value.
        if (state_ == TableSetState::Edit || state_ == TableSetState::Insert)
            for (int i = 0; i < FieldCount() && field.isEmpty(); ++i)
                if (!(buffer_[i] == rows_[current_]->values[i]) ||
                    (state_ == TableSetState::Insert && !buffer_[i].isNull()))
                    field = defs_[i].name;
    }
    return field;
}

int TableSet::findRow(const std::vector<Value>& original) const {
    const auto matching = [&](const std::vector<int>& columns) {
        std::vector<int> found;
        for (int row = 0; row < RecordCount(); ++row)
            if (std::all_of(columns.begin(), columns.end(),
                            [&](int c) { return rows_[row]->values[c] == original[std::size_t(c)]; }))
                found.push_back(row);
        return found;
    };
    std::vector<int> key, required, whole;
    // Key columns, required columns, and every column but blobs, each one a way to find the row
    // again.
    for (int i = 0; i < FieldCount(); ++i) {
        if (defs_[i].key) key.push_back(i);
        if (defs_[i].required) required.push_back(i);
        if (defs_[i].kind != FieldKind::Blob) whole.push_back(i);
    }
    // With KeyOnly and a key, the key alone finds the row, as the write-back itself does.
    if (DSP.UpdateMode == UpdateMode::KeyOnly && !key.empty()) {
        const std::vector<int> found = matching(key);
        return found.empty() ? -1 : found.front();
    }
    // First the row whose non-blob columns all still hold the original values.
    if (const std::vector<int> found = matching(whole); !found.empty()) return found.front();
    // Changed by another station: it is the one row that still holds the columns naming
    // it (its key, or else those that must have a value). Taken for deleted, it would come
    // back as a new row and be stored twice.
    const std::vector<int>& naming = key.empty() ? required : key;
    if (naming.empty()) return -1;
    const std::vector<int> found = matching(naming);
    return found.size() == 1 ? found.front() : -1;
}

void TableSet::reopenRefused(const Change& change, int position) {
    const Row& refused = *change.row;
    const int found = change.kind == Change::Kind::Insert ? -1 : findRow(refused.original);
    if (change.kind == Change::Kind::Delete) {
        // A refused delete only moves to the row if it is still there; the row is not reopened for
        // editing.
        if (found >= 0) MoveTo(found);
        return;
    }
    if (found < 0) {
        // A new row, or a changed row that another station deleted: it comes back as
        // a new row with what the user typed.
        insertRow(std::clamp(position, 0, RecordCount()));
        // A row reopened this way carries every value the user typed.
        buffer_ = refused.values;
    } else {
        MoveTo(found);
        // The found row is edited again with the current database values in the buffer.
        Edit();
        // Only the columns the user changed are applied again, so values another station stored in
        // other columns are kept.
        for (int i = 0; i < FieldCount(); ++i)
            if (!(refused.values[i] == refused.original[i])) buffer_[i] = refused.values[i];
    }
    // Marked modified so that leaving the row posts it again instead of cancelling it.
    modified_ = true;
    if (dataSource_) dataSource_->rowChanged(current_);
}

std::optional<TableSet::SearchKey> TableSet::searchKey(const std::vector<Value>& values, bool exact) {
    checkActive();
    CheckBrowseMode();
    const std::vector<OrderItem> order = orderItems();
    if (order.empty()) throw TableSetError(name_ + ": the statement has no search order");
    SearchKey key;
    // The values fill the order's columns from the first: two values search on the first two order
    // columns, and extra order columns go unused.
    for (std::size_t i = 0; i < order.size() && key.columns.size() < values.size(); ++i) {
        const auto def = std::find_if(defs_.begin(), defs_.end(), [&](const FieldDef& d) {
            return d.name.compare(order[i].column, Qt::CaseInsensitive) == 0;
        });
        if (def == defs_.end())
            throw TableSetError(QString("%1: Field '%2' not found").arg(name_, order[i].column));
        const int column = static_cast<int>(def - defs_.begin());
        const Value& given = values[key.values.size()];
        // Converted as the field would store it, so a search compares like with like.
        const Value held = toFieldValue(column, given);
        // An exact search fails at once when storing would change the text, such as cutting it to
        // the field's size, since no row can then hold it.
        if (exact && def->kind == FieldKind::Text && held.toText() != given.toText()) return std::nullopt;
        key.columns.push_back(column);
        key.values.push_back(held);
        // Compared without case only when the order uses upper() on a text column.
        key.upperCase.push_back(order[i].upperCase && def->kind == FieldKind::Text);
    }
    return key;
}

int TableSet::compareKey(const Row& row, const SearchKey& key) const {
    for (std::size_t i = 0; i < key.columns.size(); ++i) {
        const Value& held = row.values[key.columns[i]];
        // A null on either side is compared by compareValues even in a column ordered by upper().
        const int order = key.upperCase[i] && !held.isNull() && !key.values[i].isNull()
                              ? compareNames(held.toText(), key.values[i].toText())
                              : compareValues(held, key.values[i]);
        if (order) return order;
    }
    return 0;
}

bool TableSet::FindKey(const std::vector<Value>& values) {
    const std::optional<SearchKey> key = searchKey(values, true);
    if (!key) return false;
    // The cache is searched linearly, so the first matching row is found wherever it stands.
    for (int i = 0; i < RecordCount(); ++i)
        if (compareKey(*rows_[i], *key) == 0) {
            MoveTo(i);
            return true;
        }
    return false;
}

void TableSet::FindNearest(const std::vector<Value>& values) {
    // With exact false searchKey has no case that returns no key, so the dereference holds; a
    // missing search order or field throws instead.
    const SearchKey key = *searchKey(values, false);
    // The first row at or after the value in search order, wherever the cache holds it.
    int found = -1;
    for (int i = 0; i < RecordCount(); ++i) {
        if (compareKey(*rows_[i], key) < 0) continue;
        if (found >= 0) {
            // The best row so far is turned into a key, so the two rows are compared in the same
            // search order.
            SearchKey best{key.columns, {}, key.upperCase};
            for (int column : key.columns)
                best.values.push_back(rows_[found]->values[column]);
            if (compareKey(*rows_[i], best) >= 0) continue;
        }
        found = i;
    }
    // None: the last row, as a search that ran past the end leaves it.
    MoveTo(found >= 0 ? found : RecordCount() - 1);
}

// Every pending change counts, including those whose write-back failed.
int TableSet::ChangeCount() const {
    return static_cast<int>(log_.size());
}
