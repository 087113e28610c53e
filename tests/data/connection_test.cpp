// The data module's connection, free query and ExecutaComando against the loopback
// server.
#include "data/client_library.h"
#include "data/data_module.h"
#include "data/database_error.h"

#include "base/configuration.h"
#include "base/errors.h"
#include "tests/support/suite_folders.h"
#include "tests/support/tcp_relay.h"
#include "tests/support/test_database.h"

#include <QFile>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// Used as the key in writeConfiguration, so it has to match, dots and colon included, the
// configuration line that DataModuleCreate reads the server address from; the first test shows
// that address ending up in the "Database" parameter.
const QString serverLabel = "IP DO SERVIDOR CENTRAL.........................:";

// The file the system's client library was loaded from.
QString systemClientLibrary() {
    // Loaded by soname, so the dynamic loader picks the file. dladdr on one of its entry points
    // then reports that file, which later tests link to under the GDS32.DLL name.
    const ClientLibrary& library = ClientLibrary::load("libfbclient.so.2");
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(library.isc_attach_database), &info);
    return QString::fromLocal8Bit(info.dli_fname);
}

// Each call counts as an access, which the tests rely on to trigger the lazy connect. Closing
// first lets SQL be reassigned even if a query was left open, and closing again leaves SQLQuery1
// closed for the next step. The lowercase "n" still finds the N alias.
QString countCapsules(TDM& dm) {
    dm.SQLQuery1.Close();
    dm.SQLQuery1.SQL = "select count(*) as N from CAPSULAS";
    dm.SQLQuery1.Open();
    const QString count = dm.SQLQuery1.FieldByName("n").AsString();
    dm.SQLQuery1.Close();
    return count;
}

// nowhere names a real local address whose listener is gone, so connecting there is refused.
// DataModuleCreate must only fill in the parameters, not connect.
TEST(Connection, StartsClosedAndConnectsAtTheFirstAccessOnly) {
    SuiteFolders folders;
    TcpRelay nowhere;
    nowhere.stop(); // its port is free now: nothing listens there
    folders.writeConfiguration({{serverLabel, nowhere.server()}});
    TDM dm;
    ASSERT_NO_THROW(dm.DataModuleCreate());
    EXPECT_FALSE(dm.SQLConnection1.Connected());
    EXPECT_EQ(dm.SQLConnection1.Params.Values("Database"),
              nowhere.server() + ":C:\\quelvora\\dados\\quelvora.bd");
    // The fixed parameters keep their order; "Database" was replaced where it stands.
    EXPECT_EQ(dm.SQLConnection1.Params.items().at(1).first, "Database");
    // Still 14 after the server was set: the "Database" value was replaced in place, not appended.
    EXPECT_EQ(dm.SQLConnection1.Params.Count(), 14);

    // The first access is the first connect attempt. It fails with the client library's network
    // error and leaves the connection closed.
    try {
        dm.ExecutaComando("update CAPSULAS set CAPSULA = CAPSULA");
        FAIL() << "the access should have failed";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.text().contains("Unable to complete network request")) << error.what();
    }
    EXPECT_FALSE(dm.SQLConnection1.Connected());
}

// The surrounding blanks are gone in the expected value while the letter case is kept. The
// uppercase "DATABASE" lookup also shows that parameter names match regardless of case.
TEST(Connection, ServerAddressIsPassedOnAsWritten) {
    SuiteFolders folders;
    folders.writeConfiguration({{serverLabel, "  Servidor.Local  "}});
    TDM dm;
    dm.DataModuleCreate();
    EXPECT_EQ(dm.SQLConnection1.Params.Values("DATABASE"), "Servidor.Local:C:\\quelvora\\dados\\quelvora.bd");
}

// The relay is down for the first access and up for the second. The same TDM connects on that
// second call with no explicit reconnect. The Demo rows hold 7 capsules.
TEST(Connection, ServerDownThenUpConnectsAtTheNextAccess) {
    TestDatabase database(TestDatabase::Rows::Demo);
    TcpRelay server;
    server.stop();
    TDM dm;
    dm.SQLConnection1.Params.setValue("Database", server.server() + ':' + database.file());

    EXPECT_THROW(countCapsules(dm), DatabaseError);
    server.start();
    EXPECT_EQ(countCapsules(dm), "7");
    EXPECT_TRUE(dm.SQLConnection1.Connected());
}

// Stopping the relay after a successful access breaks a live attachment. The error must report
// connectionLost() and the connection must read as closed, so the next access opens a fresh one.
TEST(Connection, LostConnectionIsReopenedByTheNextAccess) {
    TestDatabase database(TestDatabase::Rows::Demo);
    TcpRelay server;
    TDM dm;
    dm.SQLConnection1.Params.setValue("Database", server.server() + ':' + database.file());
    EXPECT_EQ(countCapsules(dm), "7");

    server.stop();
    try {
        countCapsules(dm);
        FAIL() << "the access should have failed";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.connectionLost()) << error.what();
    }
    EXPECT_FALSE(dm.SQLConnection1.Connected());
    server.start();
    EXPECT_EQ(countCapsules(dm), "7");
}

// After the refused login, correcting the parameter is enough: the next access logs in. The delete
// affects 0 rows because this database is created without the Demo rows.
TEST(Connection, WrongPasswordGivesTheServersText) {
    TestDatabase database;
    TDM dm;
    database.pointAt(dm.SQLConnection1);
    dm.SQLConnection1.Params.setValue("password", "wrong");
    try {
        dm.ExecutaComando("delete from UNIDADES");
        FAIL() << "the login should have been refused";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.text().contains("password")) << error.what();
    }
    dm.SQLConnection1.Params.setValue("password", "quillsand");
    EXPECT_EQ(dm.ExecutaComando("delete from UNIDADES"), 0);
}

TEST(Connection, ClientLibraryComesFromTheFolderInCaminhoGDS) {
    SuiteFolders folders;
    TestDatabase database(TestDatabase::Rows::Demo);
    folders.writeConfiguration({{serverLabel, database.server()}});
    QDir().mkpath(folders.driveC() + "/FB");
    ASSERT_TRUE(QFile::link(systemClientLibrary(), folders.driveC() + "/FB/GDS32.DLL"));
    folders.writeDriveCFile("quelvora/CaminhoGDS.txt", "c:\\fb\r\n");

    TDM dm;
    dm.DataModuleCreate();
    EXPECT_EQ(dm.SQLConnection1.VendorLib, "c:\\fb\\GDS32.DLL");
    database.pointAt(dm.SQLConnection1);
    EXPECT_EQ(countCapsules(dm), "7");
    EXPECT_EQ(dm.SQLConnection1.connection().api().file, folders.driveC() + "/FB/GDS32.DLL");
}

// The folder in CaminhoGDS.txt already ends in a backslash, and the error shows no doubled
// separator. The library is loaded at the first access, not in DataModuleCreate, and a failed load
// is retried on the next access.
TEST(Connection, MissingClientLibraryIsReportedWithItsPath) {
    SuiteFolders folders;
    TestDatabase database;
    folders.writeConfiguration({{serverLabel, database.server()}});
    folders.writeDriveCFile("quelvora/CaminhoGDS.txt", "C:\\sem biblioteca\\");

    TDM dm;
    dm.DataModuleCreate();
    database.pointAt(dm.SQLConnection1);
    try {
        dm.ExecutaComando("delete from UNIDADES");
        FAIL() << "the library should not have loaded";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.text().contains(folders.driveC() + "/sem biblioteca/GDS32.DLL")) << error.what();
    }
    // Fixing the file system is enough: the next access loads the library.
    QDir().mkpath(folders.driveC() + "/sem biblioteca");
    ASSERT_TRUE(QFile::link(systemClientLibrary(), folders.driveC() + "/sem biblioteca/GDS32.DLL"));
    EXPECT_EQ(dm.ExecutaComando("delete from UNIDADES"), 0);
}

// The background-colour value "azul" fails conversion before the server line is applied.
// DataModuleCreate throws ConversionError and leaves VendorLib and "Database" at their defaults,
// even though CaminhoGDS.txt is present.
TEST(Connection, ConfigurationErrorSkipsTheRestOfTheSetUp) {
    SuiteFolders folders;
    folders.writeConfiguration(
        {{"COR DE FUNDO DAS TELAS.........................:", "azul"}, {serverLabel, "10.0.0.1"}});
    folders.writeDriveCFile("quelvora/CaminhoGDS.txt", "C:\\fb");
    TDM dm;
    EXPECT_THROW(dm.DataModuleCreate(), ConversionError);
    EXPECT_EQ(dm.SQLConnection1.VendorLib, "libfbclient.so.2");
    EXPECT_EQ(dm.SQLConnection1.Params.Values("Database"), "c:\\quelvora\\Dados\\Quelvora.bd");
}

// Trace with the Demo rows: all 7 capsules are updated, then 2 with VOLUME above 0.5 are deleted,
// leaving 5 ending in 'x'. The bound value holding a quote and "--" is compared as data, so it
// matches no row.
TEST(Connection, ExecutaComandoReturnsTheRowsAffectedAndCommits) {
    TestDatabase database(TestDatabase::Rows::Demo);
    TDM dm;
    database.pointAt(dm.SQLConnection1);
    EXPECT_EQ(dm.ExecutaComando("update CAPSULAS set CAPSULA = CAPSULA || 'x'"), 7);
    EXPECT_EQ(dm.ExecutaComando("delete from CAPSULAS where VOLUME > 0.5"), 2);
    EXPECT_EQ(dm.ExecutaComando("insert into UNIDADES values ('kg')"), 1);
    EXPECT_EQ(dm.ExecutaComando("update UNIDADES set UNIDADE = 'x' where 1 = 0"), 0);
    EXPECT_EQ(dm.ExecutaComando("delete from UNIDADES where UNIDADE = ?", {Value("g'--")}), 0);
    // Another attachment sees it all: each statement was committed by itself.
    EXPECT_EQ(database.query("select count(*) from CAPSULAS where CAPSULA like '%x'")[0][0], Value(5));
    EXPECT_EQ(database.query("select count(*) from UNIDADES where UNIDADE = 'kg'")[0][0], Value(1));
}

// Each case checks the server's message, its SQLCODE and a nonzero GDS code. ADD_FAILURE rather
// than FAIL lets the remaining cases run when one statement is accepted.
TEST(Connection, RefusedStatementCarriesTheServersText) {
    TestDatabase database(TestDatabase::Rows::Demo);
    TDM dm;
    database.pointAt(dm.SQLConnection1);
    struct Case {
        const char* sql;
        const char* text;
        long sqlCode;
    };
    for (const Case& c : {Case{"insert into TABEMB (CODIGO) values (1)",
                               "violation of PRIMARY or UNIQUE KEY constraint", -803},
                          Case{"update NAO_EXISTE set X = 1", "Table unknown", -204},
                          Case{"delete CAPSULAS", "Token unknown", -104}}) {
        try {
            dm.ExecutaComando(c.sql);
            ADD_FAILURE() << c.sql << " should have been refused";
        } catch (const DatabaseError& error) {
            EXPECT_TRUE(error.text().contains(c.text)) << error.what();
            EXPECT_EQ(error.sqlCode(), c.sqlCode) << c.sql;
            EXPECT_NE(error.gdsCode(), 0) << c.sql;
        }
    }
    // A refusal leaves the connection usable.
    EXPECT_EQ(countCapsules(dm), "7");
}

// The accented letters, typographic quotes, dash and euro sign test that text is encoded and
// decoded the same way both through parameters and inside the statement text.
TEST(Connection, TextWithAccentsAndQuotesRoundTrips) {
    TestDatabase database;
    TDM dm;
    database.pointAt(dm.SQLConnection1);
    const QString text = "Pão d'açúcar – “ÁÉÍÓÚ” €ñ";
    // Once as a parameter, once written into the statement text with its quote doubled.
    dm.SQLQuery1.SQL = "insert into LISTAS (LISTA, REGULAMENTACAO) values (?, ?)";
    dm.SQLQuery1.Params = {Value("A1"), Value(text)};
    EXPECT_EQ(dm.SQLQuery1.ExecSQL(), 1);
    QString quoted = text;
    quoted.replace("'", "''");
    EXPECT_EQ(dm.ExecutaComando("insert into LISTAS values ('B1', '" + quoted + "')"), 1);

    dm.SQLQuery1.SQL = "select LISTA, REGULAMENTACAO from LISTAS where REGULAMENTACAO = ? order by LISTA";
    dm.SQLQuery1.Params = {Value(text)};
    dm.SQLQuery1.Open();
    // Both rows match the parameter, so both insert paths stored identical text; ordering by LISTA
    // puts A1 first.
    ASSERT_EQ(dm.SQLQuery1.RecordCount(), 2);
    EXPECT_EQ(dm.SQLQuery1.FieldByName("regulamentacao").AsString(), text);
    dm.SQLQuery1.Next();
    EXPECT_EQ(dm.SQLQuery1.FieldByName("LISTA").AsString(), "B1");
    EXPECT_EQ(dm.SQLQuery1.FieldByName("REGULAMENTACAO").AsString(), text);
    dm.SQLQuery1.Next();
    EXPECT_TRUE(dm.SQLQuery1.Eof());
    dm.SQLQuery1.Close();
}

// Every value has scale 8. The two extremes are -2^63 and 2^63-1 read at that scale, the limits of
// a 64-bit integer.
TEST(Connection, NumericValuesAreExact) {
    TestDatabase database;
    TDM dm;
    database.pointAt(dm.SQLConnection1);
    const QStringList numbers{"123456789.12345678", "-92233720368.54775808", "92233720368.54775807",
                              "0.00000001", "0.1"};
    for (int i = 0; i < numbers.size(); ++i) {
        dm.SQLQuery1.SQL = "insert into COMPONEN (CODIGO, MULTIPLICADOR) values (?, ?)";
        // parse is dereferenced unchecked, so every string in numbers must parse at scale 8.
        dm.SQLQuery1.Params = {Value(QString::number(i)), Value(*Decimal::parse(numbers[i], 8))};
        dm.SQLQuery1.ExecSQL();
    }
    dm.SQLQuery1.Params.clear();
    dm.SQLQuery1.SQL = "select MULTIPLICADOR from COMPONEN order by CODIGO";
    dm.SQLQuery1.Open();
    for (const QString& number : numbers) {
        const Decimal stored = dm.SQLQuery1.FieldByName("MULTIPLICADOR").AsDecimal();
        EXPECT_EQ(stored.scale, 8);
        EXPECT_EQ(stored.toString(), Decimal::parse(number, 8)->toString());
        dm.SQLQuery1.Next();
    }
    dm.SQLQuery1.Close();
    // Sums are done by the server on the stored digits.
    dm.SQLQuery1.SQL = "select sum(MULTIPLICADOR) as S from COMPONEN where CODIGO in ('0', '3', '4')";
    dm.SQLQuery1.Open();
    // 123456789.12345678 + 0.00000001 + 0.1 = 123456789.22345679. Any rounding through a binary
    // float would lose the last digits.
    EXPECT_EQ(dm.SQLQuery1.FieldByName("S").AsDecimal().toString(), "123456789.22345679");
}

TEST(Connection, OtherTypesRoundTrip) {
    TestDatabase database;
    TDM dm;
    database.pointAt(dm.SQLConnection1);
    QByteArray blob;
    for (int i = 0; i < 100000; ++i)
        blob.append(static_cast<char>(i * 7));
    const QDateTime moment(QDate(2024, 2, 29), QTime(23, 59, 58, 123), Qt::UTC);
    dm.SQLQuery1.SQL =
        "insert into COMPONEN (CODIGO, QDEESTOQUE, TEMPOMANIP, FICHATECNICA, VALIDADE, COMPONENTE) "
        "values (?, ?, ?, ?, ?, ?)";
    // A value-less Value() is sent as null to COMPONENTE.
    dm.SQLQuery1.Params = {Value("X"), Value(0.1), Value(-7), Value(blob), Value(moment), Value()};
    EXPECT_EQ(dm.SQLQuery1.ExecSQL(), 1);
    dm.SQLQuery1.Params.clear();
    dm.SQLQuery1.SQL = "select QDEESTOQUE, TEMPOMANIP, FICHATECNICA, VALIDADE, COMPONENTE, "
                       "cast('ab' as char(5)) as FIXO from COMPONEN";
    dm.SQLQuery1.Open();
    // Compared with == on purpose: the double must come back unchanged, not merely close.
    EXPECT_EQ(dm.SQLQuery1.FieldByName("QDEESTOQUE").AsFloat(), 0.1);
    EXPECT_EQ(dm.SQLQuery1.FieldByName("TEMPOMANIP").AsInteger(), -7);
    EXPECT_EQ(*dm.SQLQuery1.FieldByName("FICHATECNICA").value().get<QByteArray>(), blob);
    EXPECT_EQ(*dm.SQLQuery1.FieldByName("VALIDADE").value().get<QDateTime>(), moment);
    EXPECT_TRUE(dm.SQLQuery1.FieldByName("COMPONENTE").IsNull());
    // A null field reads as an empty string rather than failing.
    EXPECT_EQ(dm.SQLQuery1.FieldByName("COMPONENTE").AsString(), "");
    // "Trim Char" is False: fixed-length text keeps its blanks.
    EXPECT_EQ(dm.SQLQuery1.FieldByName("FIXO").AsString(), "ab   ");
    dm.SQLQuery1.Close();
}

} // namespace
