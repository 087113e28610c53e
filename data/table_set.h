#pragma once

#include "field_def.h"
#include "field_reader.h"
#include "table_set_catalog.h"
#include "table_set_error.h"
#include "value.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DataSource;
class TSQLConnection;
class TableSet;
struct Column;

enum class TableSetState { Inactive, Browse, Edit, Insert };

// Text of a value as grids and edit controls show it: numbers through the field's
// display format with the locale's separators.
QString displayText(const FieldDef& def, const Value& value);

// A field of a table set's current row: the row being edited while an edit or an
// insertion is in progress.
class TField : public FieldReader {
public:
    TField(TableSet& set, int index) : set_(set), index_(index) {}

    Value value() const override;
    QString FieldName() const override;
    const FieldDef& def() const;
    int Index() const { return index_; }
    // The text grids and edit controls show: numbers through the display format.
    QString DisplayText() const;

    // Writing needs an edit or an insertion in progress. Text longer than the column
    // is cut to its size; an empty text empties the field; numbers are converted
    // exactly and rounded to the column's decimals.
    void setAsString(const QString& text);
    void setAsInteger(std::int64_t number);
    void setAsFloat(double number);
    void setAsDecimal(const Decimal& number);
    void setValue(const Value& value);
    void Clear() { setValue(Value()); }

private:
    TableSet& set_;
    int index_;
};

// The part that holds the statement which fills the cache.
struct SourceQuery {
    QString Name;
    // Replaced by some editors while the set is closed; the next Open uses it.
    QString CommandText;
};

// The part that runs the source query and turns pending changes into statements.
struct Provider {
    QString Name;
    ::UpdateMode UpdateMode = ::UpdateMode::KeyOnly;
};

// One database table held in memory: the rows of its statement, a current row, an
// editing state and a log of changes not yet written back. Writing back sends the
// log in one transaction; a change leaves the log only once it is in the database.
class TableSet {
public:
    TableSet(TSQLConnection& connection, const TableSetSpec& definition);
    ~TableSet();
    TableSet(const TableSet&) = delete;
    TableSet& operator=(const TableSet&) = delete;

    SourceQuery SQLDS;
    Provider DSP;
    QString Name() const { return name_; }
    // The table the statement reads: the name after FROM.
    QString TableName() const;
    DataSource* DS() const { return dataSource_.get(); }
    bool ReadOnly() const { return readOnly_; }
    bool WritesBack() const { return writeBack_; }
    PostErrorHandler PostErrorKind() const { return postErrorKind_; }

    // Run after every successful post and delete (the write-back of the sets that
    // have one).
    std::function<void(TableSet&)> AfterPost;
    std::function<void(TableSet&)> AfterDelete;
    // Told of a post that the cache itself refuses, before the refusal goes on to
    // the caller of Post.
    std::function<void(TableSet&, const TableSetError&)> OnPostError;

    void Open();
    void Close();
    bool Active() const { return state_ != TableSetState::Inactive; }
    TableSetState State() const { return state_; }
    int RecordCount() const { return static_cast<int>(rows_.size()); }
    bool IsEmpty() const { return rows_.empty(); }

    void First();
    void Next();
    bool Eof() const { return eof_; }
    // Index of the current row, counted from 0; -1 on an empty or closed set.
    int RecNo() const { return rows_.empty() ? -1 : current_; }
    // Makes row `row` current; an edit in progress is posted first if changed, and
    // dropped if not.
    void MoveTo(int row);

    void Edit();
    // Adds an empty new row before the current one (at the end of an empty set) and
    // puts it into insertion.
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // Leaves an edit or insertion: posts it when something was changed, drops it
    // otherwise.
    void CheckBrowseMode();
    bool Modified() const { return modified_; }

    // Sends every pending change in one transaction; returns how many failed. A
    // negative maxErrors means no limit; with more failures than maxErrors nothing is
    // kept from this call.
    int ApplyUpdates(int maxErrors = -1);
    int ChangeCount() const;
    // The error text of each pending change that failed at its last write-back.
    QStringList PendingErrors() const;
    void Refresh();
    // The write-back after a post or a delete: applies every pending change, then
    // reads the rows again. A change the database refuses leaves the log and comes
    // back as the user left it: a new row inserting again, a changed row in edit on
    // the row as the database now holds it (a new row when that is gone), a deleted
    // row shown again; the refusal is then thrown, naming its column when known.
    void WriteBack();

    TField& FieldByName(const QString& name);
    TField* FindField(const QString& name);
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField& Fields(int index) { return *fields_[index]; }
    const std::vector<FieldDef>& FieldDefs() const { return defs_; }
    // The columns of the ORDER BY clause, which finding works on. A column ordered by
    // its upper-case form ("upper(COMPONENTE)") is compared as the server compares those.
    QStringList SearchOrder() const;

    bool FindKey(const std::vector<Value>& values);
    void FindNearest(const std::vector<Value>& values);

    // Value of column `column` in row `row` as shown: the edit buffer for the row
    // being edited.
    Value valueAt(int row, int column) const;

private:
    friend class TField;
    struct Row;
    struct Change;

    void checkActive() const;
    void checkWritable() const;
    // Replaces the rows by the statement's and makes the row at `position` current.
    void loadRows(int position);
    void defineFields(const std::vector<Column>& columns);
    void setField(int index, const Value& value);
    [[noreturn]] void failPost(const RefusedChange& error);
    void reopenRefused(const Change& change, int position);
    int findRow(const std::vector<Value>& original) const;
    // The column a refusal concerns: the one the server names, or the first the user changed.
    QString refusedField(const QString& error) const;
    void recordEdit(const std::shared_ptr<Row>& row);
    void recordDelete(const std::shared_ptr<Row>& row);
    Change* pendingChange(const Row* row);
    Value toFieldValue(int index, const Value& value) const;
    struct OrderItem {
        QString column;
        bool upperCase = false;
    };
    std::vector<OrderItem> orderItems() const;
    struct SearchKey {
        std::vector<int> columns;
        std::vector<Value> values;
        std::vector<bool> upperCase;
    };
    // Empty when `exact` and a value can't be held by its column (a text longer than
    // it): no row can equal such a value, so cutting it would find the wrong one.
    std::optional<SearchKey> searchKey(const std::vector<Value>& values, bool exact);
    void insertRow(int position);
    int compareKey(const Row& row, const SearchKey& key) const;

    TSQLConnection& connection_;
    QString name_;
    QString table_;
    bool readOnly_;
    bool writeBack_;
    PostErrorHandler postErrorKind_;
    std::vector<FieldDef> catalogDefs_;
    std::vector<FieldDef> defs_;
    std::vector<std::unique_ptr<TField>> fields_;
    std::vector<std::shared_ptr<Row>> rows_;
    std::vector<Change> log_;
    std::vector<Value> buffer_; // the row being edited or inserted
    int current_ = 0;
    bool eof_ = true;
    bool modified_ = false;
    TableSetState state_ = TableSetState::Inactive;
    std::unique_ptr<DataSource> dataSource_;
};
