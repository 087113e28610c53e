// One process of the table-set load test: posts a number of increments, each through
// the table set of the packaging table, to the rows it is given, and reports what
// happened on its standard output, one "name value" pair a line.
//
//   table_set_load_child DATABASE key|all POSTS FIRST_ROW CODE[,CODE...]
#include "data/data_module.h"
#include "data/database_error.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <map>

namespace {

// A post that never gets through stops the process instead of holding the test.
constexpr int attemptsPerPost = 2000;

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 6) {
        std::fprintf(stderr, "usage: %s DATABASE key|all POSTS FIRST_ROW CODES\n", argv[0]);
        return 2;
    }
    std::vector<int> codes;
    for (const QString& code : arguments[5].split(','))
        codes.push_back(code.toInt());
    const int posts = arguments[3].toInt();
    const int first = arguments[4].toInt();

    TDM dm;
    dm.SQLConnection1.Params.setValue("Database", arguments[1]);
    TableSet& set = *dm.TabEmb;
    set.DSP.UpdateMode = arguments[2] == "all" ? UpdateMode::AllColumns : UpdateMode::KeyOnly;
    // Ordered, so that a row is found by its code.
    set.SQLDS.CommandText = "select CODIGO, DESCRICAO, TAMANHOCAPS, QDECAPS from TABEMB order by CODIGO";

    std::map<int, int> applied;
    int conflicts = 0, retries = 0, silent = 0, unshown = 0, rereads = 0;
    try {
        set.Open();
        for (int i = 0; i < posts; ++i) {
            const int code = codes[std::size_t(first + i) % codes.size()];
            for (int attempt = 0;; ++attempt) {
                if (attempt == attemptsPerPost) {
                    std::printf("gave-up %d\n", code);
                    return 3;
                }
                if (!set.FindKey({Value(code)})) {
                    // Now and then a read-committed select of the server passes over a row
                    // that another transaction is changing or backing out; the next read has
                    // it again. No row is ever deleted here.
                    ++rereads;
                    set.Close();
                    set.Open();
                    continue;
                }
                set.Edit();
                TField& counter = set.FieldByName("QDECAPS");
                counter.setAsInteger(counter.AsInteger() + 1);
                bool failed = false;
                try {
                    set.Post();
                } catch (const TableSetError&) {
                    failed = true;
                }
                // A refused change leaves the log and comes back to the user: in edit on its
                // row, or as a new row.
                const bool reopened =
                    set.State() == TableSetState::Edit || set.State() == TableSetState::Insert;
                if (!failed && !reopened && set.ChangeCount() == 0) {
                    ++applied[code];
                    break;
                }
                if (!failed) ++silent; // kept back or reopened without a word
                if (failed && !reopened && set.ChangeCount() == 0)
                    ++unshown; // a failure for a change that did reach the database
                ++conflicts;
                // Drop the refused change, read the rows afresh and make it again.
                set.Cancel();
                set.Close();
                set.Open();
                ++retries;
            }
        }
    } catch (const std::exception& error) {
        std::printf("error %s\n", error.what());
        return 5;
    }
    for (const auto& [code, count] : applied)
        std::printf("applied-%d %d\n", code, count);
    std::printf("conflicts %d\nretries %d\nsilent %d\nunshown %d\nrereads %d\n", conflicts, retries, silent,
                unshown, rereads);
    return 0;
}
