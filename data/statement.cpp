/*
 * Wraps the client library's dynamic SQL calls for one statement. prepare allocates a handle and
 * describes the result columns and the "?" parameters into two descriptors. execute binds the
 * given values into the input descriptor and runs the statement. fetch reads rows through the
 * output descriptor into Values, converting scaled integers, dates, text in code page 1252 and
 * whole blobs. prepare must come before execute, and execute before fetch or affectedRows; the
 * handle is tied to the connection generation it was allocated in.
 */
#include "statement.h"

#include "base/cp1252.h"
#include "database_error.h"

#include <cstring>

namespace {

const QDate dayZero(1858, 11, 17); // day 0 of the server's date numbering

QDateTime toDateTime(ISC_DATE date, ISC_TIME time) {
    // The server's time counts tenths of a millisecond, so dividing by 10 gives milliseconds:
    // 123456 becomes 12345 ms, that is 00:00:12.345, and the last digit is dropped.
    return QDateTime(dayZero.addDays(date), QTime(0, 0).addMSecs(static_cast<int>(time / 10)), Qt::UTC);
}

ISC_TIMESTAMP toTimestamp(const QDateTime& moment) {
    ISC_TIMESTAMP stamp;
    // Days between the two Julian day numbers, so dayZero itself maps to 0 and the next day to 1.
    stamp.timestamp_date = static_cast<ISC_DATE>(moment.date().toJulianDay() - dayZero.toJulianDay());
    // Back to tenths of a millisecond: 12.345 s is 12345 ms and is stored as 123450.
    stamp.timestamp_time = static_cast<ISC_TIME>(moment.time().msecsSinceStartOfDay()) * 10;
    return stamp;
}

template <typename T> T load(const char* data) {
    T value;
    // memcpy reads the value from a buffer that may not be aligned for T.
    std::memcpy(&value, data, sizeof value);
    return value;
}

template <typename T> QByteArray bytesOf(const T& value) {
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}

int baseType(const XSQLVAR& var) {
    // The lowest bit of sqltype only marks the column as nullable; masking it leaves the type, so
    // a nullable SQL_LONG still compares equal to SQL_LONG.
    return var.sqltype & ~1;
}

QString conversionFailure(const Value& value, const char* kind) {
    return QString("'%1' is not a valid %2 value").arg(value.toText(), kind);
}

} // namespace

struct Statement::Descriptor {
    // Held as max_align_t so that the XSQLDA built in it is aligned for its members.
    std::unique_ptr<std::max_align_t[]> storage;
    std::vector<QByteArray> data;
    std::vector<short> nulls;

    explicit Descriptor(int count) { resize(count); }

    XSQLDA* sqlda() { return reinterpret_cast<XSQLDA*>(storage.get()); }
    XSQLVAR& var(int i) { return sqlda()->sqlvar[i]; }
    int count() { return sqlda()->sqld; }

    void resize(int count) {
        // At least one slot, so sqlda() always points at a valid descriptor even for a statement
        // without columns or parameters.
        const int n = std::max(count, 1);
        const std::size_t bytes = XSQLDA_LENGTH(n);
        // One extra element covers the bytes left over when XSQLDA_LENGTH is not a multiple of the
        // element size.
        storage.reset(new std::max_align_t[bytes / sizeof(std::max_align_t) + 1]);
        std::memset(storage.get(), 0, bytes);
        sqlda()->version = SQLDA_VERSION1;
        // sqln is the capacity; the server writes the real count into sqld, which count() reads.
        sqlda()->sqln = static_cast<ISC_SHORT>(n);
    }

    // Points every variable at a buffer of its own, as described.
    void allocate() {
        data.assign(count(), QByteArray());
        nulls.assign(count(), 0);
        for (int i = 0; i < count(); ++i) {
            XSQLVAR& v = var(i);
            // A VARCHAR value comes with a 2-byte length in front of its characters, so its buffer
            // needs sqllen plus 2 bytes.
            const int length = v.sqllen + (baseType(v) == SQL_VARYING ? 2 : 0);
            // At least one byte, so sqldata is a real address even for a zero-length column.
            data[i] = QByteArray(std::max(length, 1), '\0');
            v.sqldata = data[i].data();
            v.sqlind = &nulls[i];
        }
    }
};

Statement::Statement(Connection& connection) : connection_(connection) {}

Statement::~Statement() {
    // A handle from an earlier attachment (the generation changed) or a closed connection is left
    // alone instead of being freed against the new one.
    if (!handle_ || !connection_.isOpen() || generation_ != connection_.generation()) return;
    ISC_STATUS_ARRAY status{};
    connection_.api().isc_dsql_free_statement(status, &handle_, DSQL_drop);
}

void Statement::prepare(Transaction& transaction, const QString& sql) {
    const ClientLibrary& api = connection_.api();
    ISC_STATUS_ARRAY status{};
    // Re-preparing drops the earlier handle only if it belongs to the current attachment; a stale
    // one is just forgotten.
    if (handle_ && connection_.isOpen() && generation_ == connection_.generation())
        api.isc_dsql_free_statement(status, &handle_, DSQL_drop);
    handle_ = 0;
    cursorOpen_ = false;
    // connection_.check turns a failed status into an exception, so nothing below runs with a
    // handle that was not allocated.
    api.isc_dsql_allocate_statement(status, connection_.handle(), &handle_);
    connection_.check(status);
    // Remembers the attachment this handle belongs to, for the destructor and a later prepare.
    generation_ = connection_.generation();

    // Prepared with room for one column only; describe grows the descriptor when the server
    // reports more.
    output_ = std::make_unique<Descriptor>(1);
    const QByteArray text = toCp1252(sql);
    api.isc_dsql_prepare(status, transaction.handle(), &handle_, 0, text.constData(),
                         static_cast<unsigned short>(connection_.settings().dialect), output_->sqlda());
    connection_.check(status);
    describe();

    const QByteArray type = info(isc_info_sql_stmt_type);
    // info returns 2 length bytes and then the value, so at least 3 bytes are needed; a shorter
    // answer counts as kind 0, which is no select.
    const int kind =
        type.size() >= 3
            ? static_cast<int>(api.isc_vax_integer(type.constData() + 2, static_cast<short>(type.size() - 2)))
            : 0;
    // Only selects open a cursor on execute; for anything else fetch returns false at once.
    returnsRows_ = kind == isc_info_sql_stmt_select || kind == isc_info_sql_stmt_select_for_upd;
}

void Statement::describe() {
    const ClientLibrary& api = connection_.api();
    const unsigned short dialect = static_cast<unsigned short>(connection_.settings().dialect);
    ISC_STATUS_ARRAY status{};
    // sqld can exceed sqln when the statement has more columns than slots; the columns are then
    // described again into a descriptor big enough for all of them.
    if (output_->count() > output_->sqlda()->sqln) {
        output_->resize(output_->count());
        api.isc_dsql_describe(status, &handle_, dialect, output_->sqlda());
        connection_.check(status);
    }
    output_->allocate();

    // Parameters are described the same way: one slot first, then again with the count the server
    // reported.
    input_ = std::make_unique<Descriptor>(1);
    api.isc_dsql_describe_bind(status, &handle_, dialect, input_->sqlda());
    connection_.check(status);
    if (input_->count() > input_->sqlda()->sqln) {
        input_->resize(input_->count());
        api.isc_dsql_describe_bind(status, &handle_, dialect, input_->sqlda());
        connection_.check(status);
    }

    columns_.clear();
    for (int i = 0; i < output_->count(); ++i) {
        const XSQLVAR& v = output_->var(i);
        Column column;
        column.name = QString::fromUtf8(v.aliasname, v.aliasname_length);
        column.relation = QString::fromUtf8(v.relname, v.relname_length);
        // The low bit of the described type is set for a column that can hold null.
        column.nullable = (v.sqltype & 1) != 0;
        // The server gives scale as a negative exponent: sqlscale -2 means two digits after the
        // point, stored as scale 2.
        column.scale = -v.sqlscale;
        switch (baseType(v)) {
        // CHAR differs from VARCHAR only in being fixed-length, so it falls through to the text
        // case.
        case SQL_TEXT:
            column.fixedLength = true;
            [[fallthrough]];
        case SQL_VARYING:
            column.type = FieldKind::Text;
            column.size = v.sqllen;
            break;
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            // A scaled integer such as NUMERIC(15,2) reads as a decimal; one without scale reads
            // as an integer.
            column.type = v.sqlscale < 0 ? FieldKind::Decimal : FieldKind::Integer;
            break;
        case SQL_BOOLEAN:
            column.type = FieldKind::Integer;
            break;
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            column.type = FieldKind::Float;
            break;
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
            column.type = FieldKind::DateTime;
            break;
        case SQL_BLOB:
            column.type = FieldKind::Blob;
            column.textBlob = v.sqlsubtype == 1;
            break;
        default:
            column.type = FieldKind::Text; // nothing of ours has other types; shown as null
            break;
        }
        columns_.push_back(column);
    }
}

int Statement::parameterCount() const {
    return input_ ? input_->count() : 0;
}

void Statement::bind(Transaction& transaction, const std::vector<Value>& parameters) {
    // Each "?" needs exactly one value; a mismatch is refused before anything reaches the server.
    if (static_cast<int>(parameters.size()) != input_->count())
        throw DatabaseError(QString("The statement takes %1 parameters, %2 were given")
                                .arg(input_->count())
                                .arg(parameters.size()));
    input_->data.assign(input_->count(), QByteArray());
    input_->nulls.assign(input_->count(), 0);
    for (int i = 0; i < input_->count(); ++i) {
        XSQLVAR& v = input_->var(i);
        const Value& value = parameters[i];
        QByteArray& data = input_->data[i];
        v.sqlind = &input_->nulls[i];
        // A null parameter is sent by setting the indicator to -1 and the nullable bit; the data
        // buffer only has to be a valid address.
        if (value.isNull()) {
            input_->nulls[i] = -1;
            v.sqltype |= 1;
            data = QByteArray(std::max<int>(v.sqllen, 1) + 2, '\0');
            v.sqldata = data.data();
            continue;
        }
        switch (baseType(v)) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
        case SQL_BOOLEAN: {
            // The value is scaled to the column: with sqlscale -2, the text "12.5" gives 1250
            // units, sent with the column's scale still in sqlscale.
            const auto number = value.toDecimal(-v.sqlscale);
            if (!number) throw DatabaseError(conversionFailure(value, "number"));
            data = baseType(v) == SQL_BOOLEAN ? bytesOf(static_cast<FB_BOOLEAN>(number->units != 0))
                                              : bytesOf(static_cast<ISC_INT64>(number->units));
            // Every integer width is sent as a 64-bit integer and the server narrows it, so one
            // conversion serves SQL_SHORT, SQL_LONG and SQL_INT64.
            if (baseType(v) != SQL_BOOLEAN) v.sqltype = SQL_INT64;
            break;
        }
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            const auto number = value.toDouble();
            if (!number) throw DatabaseError(conversionFailure(value, "floating point"));
            data = bytesOf(*number);
            // Every floating type is sent as a double and converted by the server.
            v.sqltype = SQL_DOUBLE;
            break;
        }
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME: {
            const QDateTime* moment = value.get<QDateTime>();
            if (!moment) throw DatabaseError(conversionFailure(value, "date and time"));
            // Dates and times alike are sent as a full timestamp; the server keeps the part its
            // column holds.
            data = bytesOf(toTimestamp(*moment));
            v.sqltype = SQL_TIMESTAMP;
            break;
        }
        case SQL_BLOB: {
            const QByteArray* bytes = value.get<QByteArray>();
            // A blob is written first in the same transaction, and the parameter then carries only
            // its id.
            data = bytesOf(writeBlob(transaction, bytes ? *bytes : toCp1252(value.toText())));
            v.sqltype = SQL_BLOB;
            break;
        }
        default: { // text, and anything the server will convert from text
            const QByteArray* bytes = value.get<QByteArray>();
            data = bytes ? *bytes : toCp1252(value.toText());
            // sqllen is a 16-bit field, so 32767 bytes is the most one text parameter can
            // describe.
            if (data.size() > 32767) throw DatabaseError("Text parameter longer than 32767 bytes");
            v.sqllen = static_cast<ISC_SHORT>(data.size());
            // A numeric or other column receiving text loses its subtype, so the server reads the
            // text as plain characters; a text column keeps its own.
            if (baseType(v) != SQL_TEXT && baseType(v) != SQL_VARYING) v.sqlsubtype = 0;
            v.sqltype = SQL_TEXT;
            if (data.isEmpty()) data = QByteArray(1, '\0'); // a valid address for an empty text
            break;
        }
        }
        // Non-text types take the size of what was written: 8 for an INT64 or a double, the
        // ISC_TIMESTAMP size for a date.
        if (v.sqltype != SQL_TEXT) v.sqllen = static_cast<ISC_SHORT>(data.size());
        // The nullable bit makes the server read the indicator, which stays 0 for a value that is
        // present.
        v.sqltype |= 1;
        v.sqldata = data.data();
    }
}

void Statement::execute(Transaction& transaction, const std::vector<Value>& parameters) {
    closeCursor();
    bind(transaction, parameters);
    ISC_STATUS_ARRAY status{};
    connection_.api().isc_dsql_execute(status, transaction.handle(), &handle_,
                                       static_cast<unsigned short>(connection_.settings().dialect),
                                       input_->count() ? input_->sqlda() : nullptr);
    connection_.check(status);
    // Kept for readBlob, which opens blobs in the transaction that produced the rows.
    transaction_ = &transaction;
    // Only a select leaves a cursor open for fetch to read.
    cursorOpen_ = returnsRows_;
}

bool Statement::fetch(std::vector<Value>& row) {
    if (!cursorOpen_) return false;
    ISC_STATUS_ARRAY status{};
    const ISC_STATUS result = connection_.api().isc_dsql_fetch(
        status, &handle_, static_cast<unsigned short>(connection_.settings().dialect), output_->sqlda());
    // A fetch result of 100 means no more rows; the cursor is closed at once, so further fetches
    // return false without calling the server.
    if (result == 100) {
        closeCursor();
        return false;
    }
    connection_.check(status);
    row.resize(columns_.size());
    for (int i = 0; i < static_cast<int>(columns_.size()); ++i)
        row[i] = read(i);
    return true;
}

Value Statement::read(int index) {
    XSQLVAR& v = output_->var(index);
    // A nullable column whose indicator is negative reads as a null Value.
    if ((v.sqltype & 1) && *v.sqlind < 0) return {};
    const char* data = v.sqldata;
    switch (baseType(v)) {
    case SQL_TEXT: {
        qsizetype length = v.sqllen;
        // With trimChar set, the blanks that pad a CHAR value to its width are dropped: "ABC  " in
        // a CHAR(5) reads as "ABC".
        if (connection_.settings().trimChar)
            while (length > 0 && data[length - 1] == ' ')
                --length;
        return fromCp1252(QByteArray::fromRawData(data, length));
    }
    case SQL_VARYING:
        // The first 2 bytes hold the length, and the characters follow them.
        return fromCp1252(QByteArray::fromRawData(data + 2, load<short>(data)));
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        const std::int64_t units = baseType(v) == SQL_SHORT  ? load<short>(data)
                                   : baseType(v) == SQL_LONG ? load<ISC_LONG>(data)
                                                             : load<ISC_INT64>(data);
        // The units are kept exact at the column's scale: 1250 with sqlscale -2 reads as the
        // decimal 12.50.
        if (v.sqlscale < 0) return Decimal{units, -v.sqlscale};
        if (v.sqlscale == 0) return units;
        return Decimal{units, 0}; // a positive scale is never used by our tables
    }
    case SQL_BOOLEAN:
        return std::int64_t{load<FB_BOOLEAN>(data) ? 1 : 0};
    case SQL_FLOAT:
        return static_cast<double>(load<float>(data));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return load<double>(data);
    case SQL_TIMESTAMP: {
        const auto stamp = load<ISC_TIMESTAMP>(data);
        return toDateTime(stamp.timestamp_date, stamp.timestamp_time);
    }
    case SQL_TYPE_DATE:
        // A DATE reads as midnight of that day.
        return toDateTime(load<ISC_DATE>(data), 0);
    case SQL_TYPE_TIME:
        // A TIME reads as that time on the server's day zero, since it carries no date.
        return toDateTime(0, load<ISC_TIME>(data));
    case SQL_BLOB: {
        const QByteArray bytes = readBlob(load<ISC_QUAD>(data));
        // Subtype 1 holds text and is decoded like the text columns; any other subtype stays raw
        // bytes.
        if (v.sqlsubtype == 1) return fromCp1252(bytes);
        return bytes;
    }
    default:
        return {};
    }
}

QByteArray Statement::readBlob(const ISC_QUAD& id) {
    const ClientLibrary& api = connection_.api();
    ISC_STATUS_ARRAY status{};
    isc_blob_handle blob = 0;
    ISC_QUAD blobId = id;
    api.isc_open_blob2(status, connection_.handle(), transaction_->handle(), &blob, &blobId, 0, nullptr);
    connection_.check(status);
    QByteArray bytes;
    char segment[16384];
    for (;;) {
        unsigned short length = 0;
        const ISC_STATUS result = api.isc_get_segment(status, &blob, &length, sizeof segment, segment);
        // isc_segment only means the segment filled the buffer and more follows, so its bytes are
        // appended like those of a complete one.
        if (result != 0 && result != isc_segment) {
            if (result == isc_segstr_eof) break;
            // The blob is closed with a separate status array so that the first failure is the one
            // raised.
            ISC_STATUS_ARRAY ignored{};
            api.isc_close_blob(ignored, &blob);
            connection_.raise(status);
        }
        bytes.append(segment, length);
    }
    api.isc_close_blob(status, &blob);
    connection_.check(status);
    return bytes;
}

ISC_QUAD Statement::writeBlob(Transaction& transaction, const QByteArray& bytes) {
    const ClientLibrary& api = connection_.api();
    ISC_STATUS_ARRAY status{};
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    api.isc_create_blob2(status, connection_.handle(), transaction.handle(), &blob, &id, 0, nullptr);
    connection_.check(status);
    // Written in segments of at most 32768 bytes: 70000 bytes go as 32768, 32768 and 4464.
    for (qsizetype at = 0; at < bytes.size(); at += 32768) {
        const auto length = static_cast<unsigned short>(std::min<qsizetype>(32768, bytes.size() - at));
        api.isc_put_segment(status, &blob, length, bytes.constData() + at);
        // A status vector whose first word is 1 and second is not zero reports an error.
        if (status[0] == 1 && status[1]) {
            ISC_STATUS_ARRAY ignored{};
            api.isc_close_blob(ignored, &blob);
            connection_.raise(status);
        }
    }
    api.isc_close_blob(status, &blob);
    connection_.check(status);
    return id;
}

QByteArray Statement::info(char item) {
    char buffer[256];
    ISC_STATUS_ARRAY status{};
    connection_.api().isc_dsql_sql_info(status, &handle_, 1, &item, sizeof buffer, buffer);
    connection_.check(status);
    // The answer starts with the tag asked for; any other tag means the item was not returned,
    // which gives an empty result.
    if (buffer[0] != item) return {};
    const auto length = static_cast<int>(connection_.api().isc_vax_integer(buffer + 1, 2));
    // The tag is dropped, and the 2 length bytes plus the value are kept: a length of 4 gives 6
    // bytes, cut to what the buffer holds.
    return QByteArray(buffer + 1, std::min<int>(length + 2, sizeof buffer - 1));
}

std::int64_t Statement::affectedRows() {
    const QByteArray answer = info(isc_info_sql_records); // 2 length bytes, then the counts
    const ClientLibrary& api = connection_.api();
    std::int64_t rows = 0;
    // Each item inside is a tag, a 2-byte length and a count of that length; the walk stops at the
    // end tag or at an item too short to hold its header.
    for (qsizetype at = 2; at + 3 <= answer.size() && answer[at] != isc_info_end;) {
        const char item = answer[at];
        const auto length = static_cast<short>(api.isc_vax_integer(answer.constData() + at + 1, 2));
        // An item whose stated length runs past the answer ends the walk instead of reading beyond
        // it.
        if (at + 3 + length > answer.size()) break;
        const auto count = api.isc_vax_integer(answer.constData() + at + 3, length);
        // Only inserted, updated and deleted rows count; the count of selected rows is left out.
        if (item == isc_info_req_insert_count || item == isc_info_req_update_count ||
            item == isc_info_req_delete_count)
            rows += count;
        at += 3 + length;
    }
    return rows;
}

void Statement::closeCursor() {
    if (!cursorOpen_) return;
    cursorOpen_ = false;
    ISC_STATUS_ARRAY status{};
    // DSQL_close ends only the cursor and keeps the statement prepared for another execute.
    connection_.api().isc_dsql_free_statement(status, &handle_, DSQL_close);
    connection_.check(status);
}
