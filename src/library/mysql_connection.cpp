/*
 * Runs SQL over one MySQL connection and copies the results into memory. Execute reconnects
 * through Open when the ping fails, then lends its handle to the record set, which is reset before
 * it runs the query. Error texts are copied out of the client's handle, so they outlive it.
 */
#include "library/mysql_connection.h"

#include <mysql.h>

namespace {
// The client would otherwise wait for the operating system's TCP time-out on a silent host.
constexpr unsigned kConnectTimeoutSeconds = 10;
}  // namespace

// Query appends to the rows and columns, so this must come before each new query to keep an
// earlier result out.
void MysqlRecordset::Reset(MYSQL* handle) {
    handle_ = handle;
    rows_.clear();
    columnNames_.clear();
    columnTypes_.clear();
    cursor = 0;
    error_.clear();
}

int MysqlRecordset::Query(const std::string& sql) {
    error_.clear();
    if (!handle_) {
        error_ = "not connected.";
        return -1;
    }
    if (mysql_real_query(handle_, sql.data(), sql.size()) != 0) {
        error_ = mysql_error(handle_);
        return -1;
    }
    // Fetches the whole result at once, which leaves the connection free for the next command.
    MYSQL_RES* result = mysql_store_result(handle_);
    if (!result) {
        error_ = mysql_error(handle_);
        return -1;
    }
    const unsigned columns = mysql_num_fields(result);
    for (unsigned i = 0; i < columns; ++i) {
        MYSQL_FIELD* field = mysql_fetch_field(result);
        if (!field) {
            error_ = mysql_error(handle_);
            mysql_free_result(result);
            return -1;
        }
        columnNames_.emplace_back(field->name ? field->name : "");
        columnTypes_.push_back(static_cast<int>(field->type));
    }
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        unsigned long* lengths = mysql_fetch_lengths(result);
        std::vector<std::string> values(columns);
        // The client's row buffers end with the result, hence the copies. The lengths keep values
        // with embedded zero bytes whole; an SQL NULL stays an empty string.
        for (unsigned i = 0; i < columns; ++i)
            if (row[i]) values[i].assign(row[i], lengths ? lengths[i] : std::char_traits<char>::length(row[i]));
        rows_.push_back(std::move(values));
    }
    mysql_free_result(result);
    return static_cast<int>(rows_.size());
}

// Each row is as wide as the column list, so a non-empty list guarantees column 0. On failure the
// value is left untouched.
bool MysqlRecordset::GetFieldValue(std::string& value) {
    if (columnNames_.empty() || cursor >= rows_.size()) {
        error_ = "field index not found.";
        return false;
    }
    value = rows_[cursor][0];
    return true;
}

MysqlConnection::MysqlConnection(std::string host, std::string database, std::string user, std::string password,
                                 unsigned port)
    : host_(std::move(host)), database_(std::move(database)), user_(std::move(user)),
      password_(std::move(password)), port_(port) {}

MysqlConnection::~MysqlConnection() { Close(); }

// Clearing the handle makes a repeated call harmless and lets IsConnected report false.
void MysqlConnection::Close() {
    if (handle_) mysql_close(handle_);
    handle_ = nullptr;
}

// Drops any earlier connection first. Options and login rules must be set between mysql_init and
// mysql_real_connect, since they shape the login itself.
bool MysqlConnection::Open() {
    Close();
    lastError_.clear();
    error_.clear();
    handle_ = mysql_init(nullptr);
    if (!handle_) {
        lastError_ = error_ = "mysql_init failed.";
        return false;
    }
    // "localhost" would otherwise mean the Unix socket, and the port would be ignored.
    unsigned protocol = MYSQL_PROTOCOL_TCP;
    mysql_options(handle_, MYSQL_OPT_PROTOCOL, &protocol);
    mysql_options(handle_, MYSQL_OPT_CONNECT_TIMEOUT, &kConnectTimeoutSeconds);
    if (!library::ApplyCenterDbTrust(handle_, trust_, error_)) {
        lastError_ = error_;
        Close();
        return false;
    }
    if (!mysql_real_connect(handle_, host_.c_str(), user_.c_str(), password_.c_str(), database_.c_str(), port_,
                            nullptr, 0)) {
        // The message is read from the handle, so it has to be fetched before Close frees it.
        error_ = library::DescribeConnectError(handle_, trust_);
        Close();
    } else {
        mysql_select_db(handle_, database_.c_str());
    }
    lastError_ = error_;
    if (!handle_) return false;
    // Makes the session exchange text in GBK: statements must be passed in that encoding, and text
    // columns come back in it.
    if (mysql_query(handle_, "SET NAMES GBK") != 0) {
        lastError_ = error_ = mysql_error(handle_);
        return false;
    }
    return true;
}

bool MysqlConnection::IsConnected() { return handle_ && mysql_ping(handle_) == 0; }

// When reconnecting fails, the record set keeps its former contents and LastError holds the text
// from Open. After a failed query the text comes from the record set.
bool MysqlConnection::Execute(MysqlRecordset& recordset, const std::string& sql) {
    lastError_.clear();
    if (!IsConnected() && !Open()) return false;
    mysql_query(handle_, "SET NAMES GBK");
    recordset.Reset(handle_);
    if (recordset.Query(sql) < 0) {
        lastError_ = recordset.Error();
        return false;
    }
    return true;
}
