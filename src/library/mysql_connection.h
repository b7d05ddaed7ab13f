#pragma once
// A small wrapper over the MySQL client library (MariaDB Connector/C): one connection and
// fully fetched record sets. It never throws; failures are false or -1 results with the
// client's error text kept.
#include <deque>
#include <string>
#include <vector>

#include "library/mysql_connection_auth.h"

class MysqlRecordset {
public:
    // Runs the query and stores every row; the number of rows, or -1.
    int Query(const std::string& sql);
    // Column 0 of the row at the cursor.
    bool GetFieldValue(std::string& value);

    void Reset(MYSQL* handle);
    size_t RowCount() const { return rows_.size(); }
    size_t cursor = 0;  // the caller advances it
    const std::vector<std::string>& ColumnNames() const { return columnNames_; }
    const std::vector<int>& ColumnTypes() const { return columnTypes_; }
    const std::vector<std::string>& Row(size_t index) const { return rows_[index]; }
    const std::string& Error() const { return error_; }

private:
    MYSQL* handle_ = nullptr;  // borrowed from the connection
    std::deque<std::vector<std::string>> rows_;
    std::vector<std::string> columnNames_;
    std::vector<int> columnTypes_;
    std::string error_;
};

class MysqlConnection {
public:
    MysqlConnection(std::string host, std::string database, std::string user, std::string password, unsigned port);
    ~MysqlConnection();
    MysqlConnection(const MysqlConnection&) = delete;
    MysqlConnection& operator=(const MysqlConnection&) = delete;

    // What protects the password: certificate authorities (a PEM file) that the server's
    // TLS certificate must chain to, and the server's RSA public key (a PEM file). See
    // mysql_connection_auth.h.
    void SetCaFile(std::string caFile) { trust_.caFile = std::move(caFile); }
    void SetServerPublicKey(std::string keyFile) { trust_.publicKeyFile = std::move(keyFile); }

    bool Open();
    bool IsConnected();
    bool Execute(MysqlRecordset& recordset, const std::string& sql);
    const std::string& LastError() const { return lastError_; }

private:
    void Close();
    MYSQL* handle_ = nullptr;
    std::string error_, host_, database_, user_, password_;
    library::CenterDbTrust trust_;
    unsigned port_ = 3306;
    std::string lastError_;
};
