#pragma once

#include "sql_connection.h"
#include "sql_query.h"
#include "table_set.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class DataSource;

// The one data module: the connection, the free query and the table sets. Building
// it connects nothing; DataModuleCreate prepares the connection, and the first
// access opens it. Every table set starts closed.
class TDM {
public:
    TDM();
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    TSQLConnection SQLConnection1;
    TSQLQuery SQLQuery1{SQLConnection1};

private:
    std::vector<std::unique_ptr<TableSet>> tableSets_;
    TableSet* set(const char* name);

public:
    TableSet* const CondEsp = set("CondEsp");
    TableSet* const TabEmb = set("TabEmb");
    TableSet* const FormaFar = set("FormaFar");
    TableSet* const Capsulas = set("Capsulas");
    TableSet* const FaixaCap = set("FaixaCap");
    TableSet* const PrecoFra = set("PrecoFra");
    TableSet* const CorCap = set("CorCap");
    TableSet* const ConvUnid = set("ConvUnid");
    TableSet* const Unidades = set("Unidades");
    TableSet* const Grupos = set("Grupos");
    TableSet* const UIxGR = set("UIxGR");
    TableSet* const GruposF = set("GruposF");
    TableSet* const USO = set("USO");
    TableSet* const Excipientes = set("Excipientes");
    TableSet* const Componentes = set("Componentes");
    TableSet* const CompNomes = set("CompNomes");
    TableSet* const ExcipCor = set("ExcipCor");
    TableSet* const Listas = set("Listas");
    TableSet* const TabPoso = set("TabPoso");
    TableSet* const Usuarios = set("Usuarios");
    TableSet* const Estacoes = set("Estacoes");
    TableSet* const UIXGRAMA = set("UIXGRAMA");

    // Every table set, in the module's order.
    const std::vector<std::unique_ptr<TableSet>>& tableSets() const { return tableSets_; }
    // A set by its cache name, or a data source by its own name ("DS_FormaFar");
    // null when there is none.
    TableSet* tableSet(const QString& name) const;
    DataSource* dataSource(const QString& name) const;

    // Reads the configuration and the client-library file and sets the database
    // path. An error of either reader propagates, and the steps after it are skipped.
    void DataModuleCreate();

    // Runs one statement that returns no rows, committed by itself; returns the rows
    // it affected. Values typed by the user go in `parameters`, one per "?".
    std::int64_t ExecutaComando(const QString& sql, const std::vector<Value>& parameters = {});

    // Show a post that a set refused in a message box; the refusal then goes on to
    // the caller of the post.
    void FormaFarPostError(TableSet& DataSet, const TableSetError& E);
    void UIXGRAMAPostError(TableSet& DataSet, const TableSetError& E);

    // Writes back the changes that open sets still hold (the server was away at their
    // post). Returns the sets whose changes are not in the database, and why; after a
    // lost connection the rest are not tried. A refused change comes back to its row,
    // as after any write-back.
    struct NotStored {
        QString table;
        QString why; // the database's text
        bool serverAway = false;
    };
    std::vector<NotStored> writePendingChanges();

    // The write-back after every post and delete of the sets that have one
    // (`FormaFarAfterPost`, `FormaFarAfterDelete` and their siblings): apply all
    // pending changes, then reload; a change the database refuses comes back to the
    // user to correct or drop (TableSet::WriteBack).
    void writeBack(TableSet& DataSet);
};

// The program's data module; set while one exists.
extern TDM* DM;
