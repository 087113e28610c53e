/*
 * Wraps the Firebird client library's C calls so benchmarks can time the data layer against the
 * bare calls. check turns an error status into an exception. RawClient attaches once in its
 * constructor and detaches in its destructor. run executes one statement in a transaction of its
 * own and fetches every row, and update binds two texts and hands them to run. rawRebuild uses
 * api() and db() to drive its own transaction on the same attachment.
 */
#pragma once

// The database client library's calls with nothing of ours in between, for benchmarks
// that weigh the data layer against them.
#include "data/client_library.h"
#include "data/connection.h"

#include <QByteArray>
#include <QString>
#include <ibase.h>
#include <stdexcept>
#include <vector>

// A status vector reports an error when its first element is 1 and its second is a nonzero code;
// any other status passes.
inline void check(const ISC_STATUS* status) {
    if (status[0] == 1 && status[1]) throw std::runtime_error("raw call failed");
}

// The client library's calls with nothing of ours in between: one attachment, a
// transaction per statement, the rows fetched into the described buffers.
class RawClient {
public:
    // The parameter block is a version byte followed, for each item, by its tag, a one-byte length
    // and the text. Choosing WIN1252 as the character set means text parameters and columns travel
    // in that code page.
    explicit RawClient(const ConnectionSettings& settings) : api_(ClientLibrary::load("libfbclient.so.2")) {
        QByteArray dpb(1, char(isc_dpb_version1));
        for (auto [item, text] :
             {std::pair{isc_dpb_user_name, settings.user}, std::pair{isc_dpb_password, settings.password},
              std::pair{isc_dpb_lc_ctype, QString("WIN1252")}}) {
            dpb.append(char(item)).append(char(text.size())).append(text.toUtf8());
        }
        const QByteArray path = settings.database.toLocal8Bit();
        ISC_STATUS_ARRAY status{};
        api_.isc_attach_database(status, 0, path.constData(), &db_, static_cast<short>(dpb.size()),
                                 dpb.constData());
        check(status);
    }
    ~RawClient() {
        ISC_STATUS_ARRAY status{};
        api_.isc_detach_database(status, &db_);
    }

    // Runs `sql` in a transaction of its own; a query's rows are all fetched.
    int run(const char* sql, XSQLDA* parameters = nullptr) {
        ISC_STATUS_ARRAY status{};
        isc_tr_handle transaction = 0;
        static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                   isc_tpb_rec_version, isc_tpb_wait};
        api_.isc_start_transaction(status, &transaction, 1, &db_, sizeof tpb, tpb);
        check(status);
        isc_stmt_handle statement = 0;
        api_.isc_dsql_allocate_statement(status, &db_, &statement);
        std::vector<char> area(XSQLDA_LENGTH(100));
        auto* out = reinterpret_cast<XSQLDA*>(area.data());
        out->version = SQLDA_VERSION1;
        out->sqln = 100;
        api_.isc_dsql_prepare(status, &transaction, &statement, 0, sql, 3, out);
        check(status);
        // Makes one buffer and one indicator per described column, each buffer two bytes longer
        // than its column for a VARCHAR prefix. Fetched rows land here and are then dropped.
        std::vector<std::vector<char>> buffers(out->sqld);
        std::vector<short> nulls(out->sqld);
        for (int i = 0; i < out->sqld; ++i) {
            buffers[i].resize(out->sqlvar[i].sqllen + 2);
            out->sqlvar[i].sqldata = buffers[i].data();
            out->sqlvar[i].sqlind = &nulls[i];
        }
        api_.isc_dsql_execute(status, &transaction, &statement, 3, parameters);
        check(status);
        int rows = 0;
        // A statement with no output columns, such as the update, is not fetched and returns 0.
        if (out->sqld > 0)
            while (api_.isc_dsql_fetch(status, &statement, 3, out) == 0)
                ++rows;
        api_.isc_dsql_free_statement(status, &statement, DSQL_drop);
        api_.isc_commit_transaction(status, &transaction);
        check(status);
        return rows;
    }

    // "update TABPOSO set POSOLOGIA = ? where CODIGO = ?" with its two texts.
    void update(const QByteArray& posologia, const QByteArray& codigo) {
        std::vector<char> area(XSQLDA_LENGTH(2));
        auto* in = reinterpret_cast<XSQLDA*>(area.data());
        in->version = SQLDA_VERSION1;
        in->sqln = in->sqld = 2;
        // A single indicator of 0, shared by both parameters, marks each of them as not null.
        short present = 0;
        for (int i = 0; i < 2; ++i) {
            const QByteArray& text = i == 0 ? posologia : codigo;
            in->sqlvar[i].sqltype = SQL_TEXT + 1;
            in->sqlvar[i].sqllen = static_cast<short>(text.size());
            in->sqlvar[i].sqldata = const_cast<char*>(text.constData());
            in->sqlvar[i].sqlind = &present;
        }
        run("update TABPOSO set POSOLOGIA = ? where CODIGO = ?", in);
    }

    const ClientLibrary& api() const { return api_; }
    isc_db_handle* db() { return &db_; }

private:
    const ClientLibrary& api_;
    isc_db_handle db_ = 0;
};
