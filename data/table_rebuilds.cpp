/*
 * Rebuilds derived tables with raw statements on one Connection. Each function starts one
 * transaction, reads the source rows with readAll, deletes the target's rows and inserts the
 * converted ones with a single prepared insert executed once per row, then commits. An exception
 * from any step leaves the transaction uncommitted.
 */
#include "table_rebuilds.h"

#include "connection.h"
#include "database_error.h"
#include "statement.h"

#include <utility>

namespace {

// A thousandth of a per-gram quantity, exact before the one rounding to two decimals.
Value perMilligram(const Value& perGram) {
    if (perGram.isNull()) return {};
    // Two decimals as UIXGRAMA holds them: 12.35 is 1235 units at scale 2.
    const auto grams = perGram.toDecimal(2);
    if (!grams) throw DatabaseError("UIXGRAMA holds a quantity out of range");
    // Raising the scale by 3 divides by a thousand without rounding; only the final rescale
    // rounds, so 5.00 becomes 0.00500 and then 0.01.
    return *Decimal{grams->units, grams->scale + 3}.rescaled(2);
}

// Every row of a query, read in `transaction`.
std::vector<std::vector<Value>> readAll(Connection& connection, Transaction& transaction, const char* sql) {
    Statement read(connection);
    read.prepare(transaction, sql);
    read.execute(transaction);
    std::vector<std::vector<Value>> rows;
    std::vector<Value> row;
    while (read.fetch(row))
        rows.push_back(std::move(row));
    return rows;
}

// Text cut to a column's size, as a table set stores it.
Value cut(const Value& text, int size) {
    return text.isNull() ? text : Value(text.toText().left(size));
}

} // namespace

std::int64_t rebuildPerMilligramTable(Connection& connection) {
    Transaction transaction(connection);
    transaction.start();
    const auto perGram = readAll(connection, transaction, "select VITAMINA, UNID, QDEGRAMA from UIXGRAMA");
    // Checked before the delete, so an empty source never empties the target.
    if (perGram.empty()) {
        transaction.commit();
        return 0;
    }
    Statement clear(connection);
    clear.prepare(transaction, "delete from UIXGR");
    clear.execute(transaction);
    Statement insert(connection);
    insert.prepare(transaction, "insert into UIXGR (VITAMINA, UNID, QDEGR) values (?, ?, ?)");
    for (const std::vector<Value>& row : perGram)
        insert.execute(transaction, {row[0], row[1], perMilligram(row[2])});
    transaction.commit();
    return static_cast<std::int64_t>(perGram.size());
}

std::int64_t reloadExcipientTable(Connection& connection, const std::function<void()>& betweenRows) {
    Transaction transaction(connection);
    transaction.start();
    Statement clear(connection);
    clear.prepare(transaction, "delete from EXCIPIEN");
    // The target is emptied even when no component is found.
    clear.execute(transaction);
    const auto components =
        readAll(connection, transaction,
                "select COMPONENTE, CODIGO from COMPONEN where GRUPO = 'EXC' order by COMPONENTE");
    Statement insert(connection);
    insert.prepare(transaction, "insert into EXCIPIEN (EXCIPIENTE, CODIGO) values (?, ?)");
    std::int64_t copied = 0;
    for (const std::vector<Value>& component : components) {
        // Rows with an empty name are skipped but still counted as passed: betweenRows runs for
        // them too.
        if (!component[0].toText().isEmpty()) {
            // 40 and 13 are EXCIPIEN's column sizes, so the insert cannot fail on a value that is
            // too long.
            insert.execute(transaction, {cut(component[0], 40), cut(component[1], 13)});
            ++copied;
        }
        betweenRows();
    }
    transaction.commit();
    return copied;
}
