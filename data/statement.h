#pragma once

#include "connection.h"
#include "field_kind.h"
#include "value.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// A column of a statement's result, as the server describes it.
struct Column {
    QString name;     // the name the statement gives it (its alias)
    QString relation; // table it comes from; empty for expressions
    FieldKind type = FieldKind::Text;
    int size = 0;  // characters, for text
    int scale = 0; // digits after the point, for decimals
    bool nullable = true;
    bool fixedLength = false; // CHAR rather than VARCHAR
    bool textBlob = false;    // blob of text rather than raw bytes
};

// A prepared SQL statement. Parameters ("?") are always bound as values, never
// pasted into the text; each is sent in the type the server describes for it.
class Statement {
public:
    explicit Statement(Connection& connection);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void prepare(Transaction& transaction, const QString& sql);
    const std::vector<Column>& columns() const { return columns_; }
    int parameterCount() const;
    bool returnsRows() const { return returnsRows_; }

    // Runs the statement; for a query it opens the cursor that fetch() reads.
    void execute(Transaction& transaction, const std::vector<Value>& parameters = {});
    // The next row into `row` (sized to the columns); false after the last one.
    // Blobs are read whole.
    bool fetch(std::vector<Value>& row);
    // Rows inserted, updated or deleted by the last execute.
    std::int64_t affectedRows();
    void closeCursor();

private:
    struct Descriptor; // an XSQLDA with its data buffers

    void describe();
    void bind(Transaction& transaction, const std::vector<Value>& parameters);
    Value read(int index);
    QByteArray readBlob(const ISC_QUAD& id);
    ISC_QUAD writeBlob(Transaction& transaction, const QByteArray& bytes);
    QByteArray info(char item);

    Connection& connection_;
    isc_stmt_handle handle_ = 0;
    unsigned generation_ = 0;
    Transaction* transaction_ = nullptr;
    std::unique_ptr<Descriptor> output_;
    std::unique_ptr<Descriptor> input_;
    std::vector<Column> columns_;
    bool returnsRows_ = false;
    bool cursorOpen_ = false;
};
