#include "data_module.h"

#include "app/configuration.h"

TDM* DM = nullptr;

TDM::TDM() {
    if (!DM) DM = this;
}

TDM::~TDM() {
    SQLConnection1.Close();
    if (DM == this) DM = nullptr;
}

void TDM::DataModuleCreate() {
    LeConfiguracao();
    const QString clientLibrary = LeCaminhoGDS();
    if (!clientLibrary.isEmpty()) SQLConnection1.VendorLib = clientLibrary;
    SQLConnection1.Close();
    SQLConnection1.Params.setValue("database",
                                   configuracao().IPServidor + ":C:\\quelvora\\dados\\quelvora.bd");
}

std::int64_t TDM::ExecutaComando(const QString& sql) {
    return executeStatement(SQLConnection1.connection(), sql);
}
