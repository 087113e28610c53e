/*
 * Implements the data module. The first TDM built registers itself in DM, and its member
 * initializers fill the table-set list from the catalog on the first call to set, attaching
 * write-back and post-error handlers for each catalog entry. Lookups by name search that list in
 * order. DataModuleCreate points the connection at the configured server. writePendingChanges
 * flushes the sets that still hold changes and stops trying once the connection is lost.
 */
#include "data_module.h"

#include "base/configuration.h"
#include "base/message_box.h"
#include "data_source.h"
#include "database_error.h"

#include <optional>

TDM* DM = nullptr;

TDM::TDM() {
    // Only the first instance becomes DM, so a later one leaves DM pointing at the first.
    if (!DM) DM = this;
}

TDM::~TDM() {
    SQLConnection1.Close();
    // DM is cleared only when it points here, so destroying a second module keeps the first one
    // registered.
    if (DM == this) DM = nullptr;
}

TableSet* TDM::set(const char* name) {
    // Built from the catalog at the first call, which the first member makes.
    if (tableSets_.empty()) {
        for (const TableSetSpec& definition : tableSetCatalog()) {
            auto& tableSet = *tableSets_.emplace_back(std::make_unique<TableSet>(SQLConnection1, definition));
            if (definition.writeBack) {
                // The lambdas capture this. The sets are owned by tableSets_ and are destroyed
                // with the module.
                tableSet.AfterPost = [this](TableSet& s) { writeBack(s); };
                tableSet.AfterDelete = [this](TableSet& s) { writeBack(s); };
            }
            if (definition.postError == PostErrorHandler::FormaFarPostError)
                tableSet.OnPostError = [this](TableSet& s, const TableSetError& e) {
                    FormaFarPostError(s, e);
                };
            else if (definition.postError == PostErrorHandler::UIXGRAMAPostError)
                tableSet.OnPostError = [this](TableSet& s, const TableSetError& e) {
                    UIXGRAMAPostError(s, e);
                };
        }
    }
    return tableSet(name);
}

TableSet* TDM::tableSet(const QString& name) const {
    for (const auto& set : tableSets_)
        if (set->Name() == name) return set.get();
    return nullptr;
}

DataSource* TDM::dataSource(const QString& name) const {
    for (const auto& set : tableSets_)
        if (set->DS() && set->DS()->objectName() == name) return set->DS();
    return nullptr;
}

void TDM::DataModuleCreate() {
    LeConfiguracao();
    const QString clientLibrary = LeCaminhoGDS();
    if (!clientLibrary.isEmpty()) SQLConnection1.VendorLib = clientLibrary;
    // Closing before the path changes makes the next access attach with the new path. setValue
    // matches names without regard to case, so this replaces the "Database" entry.
    SQLConnection1.Close();
    SQLConnection1.Params.setValue("database",
                                   configuracao().IPServidor + ":C:\\quelvora\\dados\\quelvora.bd");
}

std::int64_t TDM::ExecutaComando(const QString& sql, const std::vector<Value>& parameters) {
    return executeStatement(SQLConnection1.connection(), sql, parameters);
}

void TDM::FormaFarPostError(TableSet&, const TableSetError& E) {
    mostraMensagem(E.text());
}

void TDM::UIXGRAMAPostError(TableSet& DataSet, const TableSetError& E) {
    FormaFarPostError(DataSet, E);
}

void TDM::writeBack(TableSet& DataSet) {
    DataSet.WriteBack();
}

std::vector<TDM::NotStored> TDM::writePendingChanges() {
    std::vector<NotStored> notStored;
    std::optional<DatabaseError> lost;
    for (const auto& set : tableSets_) {
        if (!set->Active() || set->ChangeCount() == 0) continue;
        // serverAway starts true once a lost connection has been met, so the later sets are listed
        // with that error's text and are not written back.
        NotStored entry{set->TableName(), {}, lost.has_value()};
        if (lost) {
            entry.why = lost->text();
        } else {
            try {
                set->WriteBack();
            } catch (const DatabaseError& error) {
                entry.why = error.text();
                entry.serverAway = error.connectionLost();
                // Keeping the error makes every following set with changes skip WriteBack.
                if (error.connectionLost()) lost = error;
            } catch (const TableSetError& error) { // refused, or a row left in edit that can't be posted
                entry.why = error.text();
            }
        }
        // A set whose write-back threw nothing leaves why empty and is not listed.
        if (!entry.why.isEmpty()) notStored.push_back(entry);
    }
    return notStored;
}
