#include "connection.h"

#include "base/cp1252.h"
#include "database_error.h"

#include <QByteArray>
#include <array>

namespace {

void addText(QByteArray& block, char item, const QByteArray& text) {
    block.append(item);
    block.append(static_cast<char>(std::min<qsizetype>(text.size(), 255)));
    block.append(text.left(255));
}

void addNumber(QByteArray& block, char item, int number) {
    block.append(item);
    block.append(char(4));
    for (int i = 0; i < 4; ++i)
        block.append(static_cast<char>((number >> (8 * i)) & 0xFF));
}

// The client library's errors that mean the attachment is gone, as Firebird 3's client
// gives them when the server stops (read or write errors on the attachment's socket),
// when an administrator ends the attachment or shuts the database down, and when a new
// attachment finds no server.
bool meansConnectionLost(ISC_STATUS code) {
    switch (code) {
    case isc_net_read_err:       // "Error reading data from the connection."
    case isc_net_write_err:      // "Error writing data to the connection."
    case isc_att_shutdown:       // "connection shutdown"
    case isc_network_error:      // "Unable to complete network request to host ..."
    case isc_shutdown:           // "database ... shutdown"
    case isc_lost_db_connection: // "connection lost to database"
    case isc_conn_lost:          // "Connection lost to pipe server"
        return true;
    default:
        return false;
    }
}

// Whether any error code of a status vector says so; the vector is a list of items,
// each a kind and its value (a text of the kind "cstring" has a length before it).
bool saysConnectionLost(const ISC_STATUS* status) {
    for (const ISC_STATUS* item = status; *item != isc_arg_end;) {
        const ISC_STATUS kind = *item++;
        if (kind == isc_arg_gds && meansConnectionLost(*item)) return true;
        item += kind == isc_arg_cstring ? 2 : 1;
    }
    return false;
}

} // namespace

Connection::~Connection() {
    close();
}

void Connection::open(const ConnectionSettings& settings) {
    close();
    api_ = &ClientLibrary::load(settings.library);
    settings_ = settings;

    QByteArray dpb(1, char(isc_dpb_version1));
    addText(dpb, isc_dpb_user_name, settings.user.toUtf8());
    addText(dpb, isc_dpb_password, settings.password.toUtf8());
    if (!settings.role.isEmpty()) addText(dpb, isc_dpb_sql_role_name, settings.role.toUtf8());
    if (!settings.characterSet.isEmpty()) addText(dpb, isc_dpb_lc_ctype, settings.characterSet.toUtf8());
    addNumber(dpb, isc_dpb_sql_dialect, settings.dialect);
    // A server address that doesn't answer fails the access after this many seconds
    // instead of holding the window for the system's much longer TCP timeout.
    addNumber(dpb, isc_dpb_connect_timeout, 15);

    const QByteArray database = settings.database.toLocal8Bit();
    ISC_STATUS_ARRAY status{};
    isc_db_handle handle = 0;
    api_->isc_attach_database(status, static_cast<short>(database.size()), database.constData(), &handle,
                              static_cast<short>(dpb.size()), dpb.constData());
    check(status);
    handle_ = handle;
    ++generation_;
}

void Connection::close() noexcept {
    if (!handle_) return;
    ISC_STATUS_ARRAY status{};
    api_->isc_detach_database(status, &handle_);
    handle_ = 0; // even when the server is gone: the handle is useless either way
}

void Connection::dropIfLost() {
    if (!handle_) return;
    ISC_STATUS_ARRAY status{};
    const char item = isc_info_attachment_id;
    char answer[16];
    api_->isc_database_info(status, &handle_, 1, &item, sizeof answer, answer);
    if (status[0] == 1 && status[1] != 0 && saysConnectionLost(status)) close();
}

void Connection::check(const ISC_STATUS* status) {
    if (status[0] == 1 && status[1] != 0) raise(status);
}

void Connection::raise(const ISC_STATUS* status) {
    QString text;
    std::array<char, 1024> line{};
    const ISC_STATUS* cursor = status;
    while (api_->fb_interpret(line.data(), static_cast<unsigned>(line.size()), &cursor) > 0) {
        if (!text.isEmpty()) text += '\n';
        // Values quoted in a message come in the connection's code page.
        text += fromCp1252(QByteArray(line.data()));
    }
    const long sqlCode = api_->isc_sqlcode(status);
    const bool lost = saysConnectionLost(status);
    if (lost) close();
    throw DatabaseError(text, sqlCode, static_cast<long>(status[1]), lost);
}

Transaction::~Transaction() {
    if (!isActive() || generation_ != connection_.generation() || !connection_.isOpen()) return;
    ISC_STATUS_ARRAY status{};
    connection_.api().isc_rollback_transaction(status, &handle_);
    handle_ = 0;
}

void Transaction::start() {
    if (isActive()) return;
    const ConnectionSettings& settings = connection_.settings();
    QByteArray tpb;
    tpb.append(char(isc_tpb_version3));
    tpb.append(char(isc_tpb_write));
    if (settings.isolation == ConnectionSettings::Isolation::ReadCommitted) {
        tpb.append(char(isc_tpb_read_committed));
        tpb.append(char(isc_tpb_rec_version));
    } else {
        tpb.append(char(isc_tpb_concurrency));
    }
    tpb.append(char(settings.waitOnLocks ? isc_tpb_wait : isc_tpb_nowait));
    ISC_STATUS_ARRAY status{};
    connection_.api().isc_start_transaction(status, &handle_, 1, connection_.handle(),
                                            static_cast<unsigned short>(tpb.size()), tpb.constData());
    if (status[0] == 1 && status[1]) handle_ = 0;
    connection_.check(status);
    generation_ = connection_.generation();
}

void Transaction::commit() {
    ISC_STATUS_ARRAY status{};
    connection_.api().isc_commit_transaction(status, &handle_);
    if (status[0] == 1 && status[1]) {
        // A commit that failed leaves the transaction open: undo it so that nothing
        // half-written lingers, then report the failure.
        ISC_STATUS_ARRAY ignored{};
        connection_.api().isc_rollback_transaction(ignored, &handle_);
        handle_ = 0;
        connection_.raise(status);
    }
    handle_ = 0;
}

void Transaction::rollback() {
    if (!isActive()) return;
    if (generation_ != connection_.generation() || !connection_.isOpen()) {
        handle_ = 0; // the attachment it belonged to is gone, and the server undid it
        return;
    }
    ISC_STATUS_ARRAY status{};
    connection_.api().isc_rollback_transaction(status, &handle_);
    handle_ = 0;
    connection_.check(status);
}
