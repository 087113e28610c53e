#pragma once

#include "sql_connection.h"
#include "sql_query.h"

#include <QString>
#include <cstdint>

// The one data module: the connection, the free query and the table sets. Building
// it connects nothing; DataModuleCreate prepares the connection, and the first
// access opens it.
class TDM {
public:
    TDM();
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    TSQLConnection SQLConnection1;
    TSQLQuery SQLQuery1{SQLConnection1};

    // Reads the configuration and the client-library file and sets the database
    // path. An error of either reader propagates, and the steps after it are skipped.
    void DataModuleCreate();

    // Runs one statement that returns no rows, committed by itself; returns the rows
    // it affected.
    std::int64_t ExecutaComando(const QString& sql);
};

// The program's data module; set while one exists.
extern TDM* DM;
