/*
 * Reads every row of UIXGRAMA into memory, then, in the same transaction, deletes all of UIXGR and
 * inserts one row for each row read, with the quantity divided by a thousand. The read statement
 * goes out of scope before the delete and inserts start. Any exception leaves the transaction
 * active, so its destructor rolls it back.
 */
#include "conversion_rebuild.h"

#include "connection.h"
#include "database_error.h"
#include "statement.h"

#include <utility>

namespace {

// A thousandth of a per-gram quantity, exact before the one rounding to two decimals.
Value perMilligram(const Value& perGram) {
    if (perGram.isNull()) return {};
    const auto grams = perGram.toDecimal(2);
    // A non-null quantity that toDecimal(2) cannot give throws here, which ends the rebuild and
    // rolls it back.
    if (!grams) throw DatabaseError("UIXGRAMA holds a quantity out of range");
    // Adding 3 to the scale divides by 1000 without loss, and only rescaled(2) rounds. For
    // example, 12.35 per gram is units 1235 at scale 2, which is 0.01235 at scale 5 and rescales
    // to 0.01.
    return *Decimal{grams->units, grams->scale + 3}.rescaled(2);
}

} // namespace

std::int64_t rebuildPerMilligramTable(Connection& connection) {
    Transaction transaction(connection);
    transaction.start();
    std::vector<std::vector<Value>> perGram;
    {
        Statement read(connection);
        read.prepare(transaction, "select VITAMINA, UNID, QDEGRAMA from UIXGRAMA");
        read.execute(transaction);
        std::vector<Value> row;
        while (read.fetch(row))
            perGram.push_back(std::move(row));
    }
    // Returning before the delete leaves UIXGR as it was when UIXGRAMA has no rows.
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
