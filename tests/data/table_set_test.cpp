// Table sets on the loopback server: operations, write-back rule, messages, and a
// second connection standing for the other programs of the suite.
#include "data/data_module.h"
#include "data/data_source.h"
#include "data/database_error.h"
#include "data/statement.h"
#include "data/write_back.h"

#include "base/ascii_case.h"
#include "base/cp1252.h"
#include "base/errors.h"
#include "tests/app/message_boxes.h"
#include "tests/support/tcp_relay.h"
#include "tests/support/test_database.h"

#include <QApplication>
#include <QDataWidgetMapper>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Each test gets a fresh database with the demo rows and a data module whose connection points at
// it before any set opens. The database is declared first, so it is built before the module and
// destroyed after it.
class TableSetTest : public ::testing::Test {
protected:
    TableSetTest() {
        database.pointAt(dm.SQLConnection1);
        QLocale::setDefault(QLocale::c()); // the separators the expected texts are written with
    }

    // Reads through the test's own connection, not through a set, so it shows what the database
    // holds after a write-back. Only the first column of each row is kept, as text.
    QStringList column(const QString& sql) {
        QStringList values;
        for (const auto& row : database.query(sql))
            values << row[0].toText();
        return values;
    }
    // Reads what the set holds in memory, rows 0 to RecordCount-1, by the field's index. Compared
    // with column(), it tells the set's view apart from the database's.
    QStringList rowsOf(TableSet& set, const QString& field) {
        QStringList values;
        for (int i = 0; i < set.RecordCount(); ++i)
            values << set.valueAt(i, set.FieldByName(field).Index()).toText();
        return values;
    }

    TestDatabase database{TestDatabase::Rows::Demo};
    TDM dm;
};

// ---- every set of the schema ----

TEST_F(TableSetTest, EverySetOpensWithItsColumnsAsTheSchemaHoldsThem) {
    // The module holds 22 sets. Each is opened, and the server's description of its statement is
    // compared column by column with the set's field definitions.
    ASSERT_EQ(dm.tableSets().size(), 22u);
    int withFormaFarBox = 0;
    for (const auto& set : dm.tableSets()) {
        SCOPED_TRACE(set->Name().toStdString());
        // Copied before Open, so the test also shows that opening leaves the definitions as they
        // were.
        const std::vector<FieldDef> catalog = set->FieldDefs();
        ASSERT_NO_THROW(set->Open());
        EXPECT_TRUE(set->SQLDS.Name.startsWith("SQLDS_"));
        EXPECT_TRUE(set->DSP.Name.startsWith("DSP_"));
        // A set may have no data source (Estacoes, checked below), so the name is checked only
        // when one exists.
        if (set->DS()) {
            EXPECT_EQ(set->DS()->objectName(), "DS_" + set->Name());
        }
        ASSERT_EQ(set->FieldDefs().size(), catalog.size());
        // What the server says of each column agrees with what the program holds.
        Transaction transaction(dm.SQLConnection1.connection());
        transaction.start();
        Statement statement(dm.SQLConnection1.connection());
        statement.prepare(transaction, set->SQLDS.CommandText);
        for (std::size_t i = 0; i < catalog.size(); ++i) {
            const FieldDef& def = catalog[i];
            const Column& column = statement.columns()[i];
            EXPECT_EQ(set->FieldDefs()[i].name, def.name);
            EXPECT_EQ(column.name, def.name);
            EXPECT_EQ(column.type, def.kind) << def.name.toStdString();
            // Size is compared only for text columns and scale only for decimals; other kinds are
            // checked by type alone.
            if (def.kind == FieldKind::Text) {
                EXPECT_EQ(column.size, def.size) << def.name.toStdString();
            }
            if (def.kind == FieldKind::Decimal) {
                EXPECT_EQ(column.scale, def.scale) << def.name.toStdString();
            }
            // A key or required field must match a NOT NULL column of the schema.
            if (def.key || def.required) {
                EXPECT_FALSE(column.nullable) << def.name.toStdString();
            }
        }
        // A set that writes back must have both an AfterPost and an AfterDelete handler. A set
        // with a post-error kind other than None must have an OnPostError handler.
        EXPECT_EQ(bool(set->AfterPost), set->WritesBack());
        EXPECT_EQ(bool(set->AfterDelete), set->WritesBack());
        EXPECT_EQ(bool(set->OnPostError), set->PostErrorKind() != PostErrorHandler::None);
        withFormaFarBox += set->PostErrorKind() == PostErrorHandler::FormaFarPostError;
        set->Close();
    }
    EXPECT_EQ(withFormaFarBox, 15);
    EXPECT_EQ(dm.UIXGRAMA->PostErrorKind(), PostErrorHandler::UIXGRAMAPostError);
    EXPECT_EQ(dm.Componentes->FieldCount(), 63);
    EXPECT_EQ(dm.Estacoes->DS(), nullptr);
    // Data sources are found by the name "DS_" plus the set's name. The Unidades and Excipientes
    // statement and provider names are shortened, so they are checked in full.
    EXPECT_EQ(dm.dataSource("DS_Unidades")->dataSet().Name(), "Unidades");
    EXPECT_EQ(dm.Unidades->SQLDS.Name, "SQLDS_Unid");
    EXPECT_EQ(dm.Unidades->DSP.Name, "DSP_Unid");
    EXPECT_EQ(dm.Excipientes->DSP.Name, "DSP_Excipien");
    // CompNomes reads COMPONEN, so a set's name need not match its table.
    EXPECT_EQ(dm.CompNomes->TableName(), "COMPONEN");
}

TEST_F(TableSetTest, NumbersShowThroughTheirDisplayFormats) {
    // One row gets values that show each format's rounding. 1234567.5 with no decimals shows as
    // 1,234,568, 0.00005 with four decimals as 0.0001, and 1234.56789 as 1,234.5679.
    database.execute(
        "update COMPONEN set DIVISORUNID = 1234567.5, MULTIPLICADOR = 0.00005, QDEESTOQUE = 1234.56789 "
        "where CODIGO = (select min(CODIGO) from COMPONEN where GRUPO = 'EXC')");
    struct Case {
        TableSet* set;
        const char* field;
        const char* shown;
    };
    dm.Componentes->Open();
    dm.Capsulas->Open();
    dm.FaixaCap->Open();
    dm.FormaFar->Open();
    dm.UIxGR->Open();
    for (const Case& c :
         {Case{dm.Componentes, "DIVISORUNID", "1,234,568"}, Case{dm.Componentes, "multiplicador", "0.0001"},
          Case{dm.Componentes, "QDEESTOQUE", "1,234.5679"}, Case{dm.Capsulas, "VOLUME", "0.170"},
          Case{dm.Capsulas, "PESOVAZIA", "0.038"}, Case{dm.FaixaCap, "VOLUME_MAX", "0.950"},
          Case{dm.FormaFar, "CUSTOFIXO", "3.50"}}) {
        // "multiplicador" is looked up in lower case, so FieldByName is expected to find fields
        // whatever the case of the name.
        EXPECT_EQ(c.set->FieldByName(c.field).DisplayText(), c.shown) << c.field;
    }
    // A range value is held with two decimals, so its third always shows 0.
    dm.FaixaCap->Edit();
    // 0.125 is held to two decimals as 0.13, the half rounded up. The three-decimal display format
    // then pads it to 0.130.
    dm.FaixaCap->FieldByName("VOLUME_MIN").setAsString("0.125");
    EXPECT_EQ(dm.FaixaCap->FieldByName("VOLUME_MIN").DisplayText(), "0.130");
    EXPECT_EQ(dm.FaixaCap->FieldByName("VOLUME_MIN").AsDecimal().toString(), "0.13");
}

// ---- operations ----

TEST_F(TableSetTest, OpenCloseAndWalkingTheRows) {
    TableSet& set = *dm.FormaFar;
    EXPECT_FALSE(set.Active());
    set.Open();
    // The demo rows hold five forms, read in the set's statement order, so the first is CAPSULA.
    EXPECT_EQ(set.RecordCount(), 5);
    EXPECT_EQ(set.FieldByName("formafarma").AsString(), "CAPSULA");
    QStringList walked;
    for (set.First(); !set.Eof(); set.Next())
        walked << set.FieldByName("FORMAFARMA").AsString();
    EXPECT_EQ(walked, (QStringList{"CAPSULA", "CREME", "FLORAL", "GLOBULOS", "XAROPE"}));

    // Opening an open set leaves its rows as they are.
    database.execute("insert into FORMAFAR (FORMAFARMA) values ('GEL')");
    set.Open();
    EXPECT_EQ(set.RecordCount(), 5);
    set.Close();
    // Only Close followed by Open reads the table again, so the row inserted directly now counts:
    // 6.
    set.Open();
    EXPECT_EQ(set.RecordCount(), 6);

    database.execute("delete from TABPOSO");
    dm.TabPoso->Open();
    dm.TabPoso->First();
    // First on an empty set leaves it at its end.
    EXPECT_TRUE(dm.TabPoso->Eof());
    // Edit on an empty set starts a new row.
    dm.TabPoso->Edit();
    EXPECT_EQ(dm.TabPoso->State(), TableSetState::Insert);
    EXPECT_EQ(dm.TabPoso->RecordCount(), 1);
    // Cancelling the new row that Edit started removes it, and the count goes back to 0.
    dm.TabPoso->Cancel();
    EXPECT_EQ(dm.TabPoso->RecordCount(), 0);
}

TEST_F(TableSetTest, EditThenCloseWithoutPostLeavesTheDatabaseAlone) {
    const QStringList before = column("select CAPSULA from CAPSULAS order by VOLUME");
    dm.Capsulas->Open();
    dm.Capsulas->Edit();
    dm.Capsulas->FieldByName("CAPSULA").setAsString("mudada");
    // Close drops the unposted edit, so the database keeps the names it had.
    dm.Capsulas->Close();
    EXPECT_EQ(column("select CAPSULA from CAPSULAS order by VOLUME"), before);
}

TEST_F(TableSetTest, PostAppendAndDeleteAreWrittenBackAtOnce) {
    TableSet& set = *dm.Listas;
    set.Open();
    set.Append();
    set.FieldByName("LISTA").setAsString("A0");
    set.FieldByName("REGULAMENTACAO").setAsString("Portaria 344");
    // Listas writes back on every Post and Delete, so the change log is empty right after each
    // one.
    set.Post();
    EXPECT_EQ(set.ChangeCount(), 0);
    EXPECT_EQ(column("select REGULAMENTACAO from LISTAS where LISTA = 'A0'"), QStringList{"Portaria 344"});

    // Finds the row just posted by its key value before deleting it.
    ASSERT_TRUE(set.FindKey({Value("A0")}));
    set.Delete();
    EXPECT_EQ(set.ChangeCount(), 0);
    EXPECT_TRUE(column("select LISTA from LISTAS where LISTA = 'A0'").isEmpty());
}

TEST_F(TableSetTest, OrderByHoldsAfterEveryRefreshAndThePositionIsKept) {
    TableSet& set = *dm.Listas;
    set.Open();
    const int rows = set.RecordCount();
    set.Append();
    set.FieldByName("LISTA").setAsString("A0"); // sorts first
    set.Post();
    // After the post the set reloads with its ORDER BY, so "A0" comes back first, not at the end
    // where it was appended.
    QStringList sorted = rowsOf(set, "LISTA");
    QStringList expected = sorted;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
    EXPECT_EQ(sorted.first(), "A0");
    // The current row is the one now at the posted row's place: the last.
    EXPECT_EQ(set.RecNo(), rows);
    EXPECT_NE(set.FieldByName("LISTA").AsString(), "A0");
}

TEST_F(TableSetTest, FindByValueAndFindNearestUseTheOrderBy) {
    TableSet& set = *dm.FormaFar;
    set.Open();
    // The search order is taken from the columns of the statement's ORDER BY.
    EXPECT_EQ(set.SearchOrder(), QStringList{"FORMAFARMA"});
    EXPECT_TRUE(set.FindKey({Value("CREME")}));
    // CREME is the second row, so its 0-based number is 1.
    EXPECT_EQ(set.RecNo(), 1);
    EXPECT_FALSE(set.FindKey({Value("NADA")}));
    // A failed search leaves the set on the row it was on.
    EXPECT_EQ(set.RecNo(), 1);
    // FindNearest goes to the first row at or after the value. "D" sorts after CREME, so it lands
    // on FLORAL.
    set.FindNearest({Value("D")});
    EXPECT_EQ(set.FieldByName("FORMAFARMA").AsString(), "FLORAL");
    set.FindNearest({Value("A")});
    EXPECT_EQ(set.FieldByName("FORMAFARMA").AsString(), "CAPSULA");
    set.FindNearest({Value("ZZZ")});
    // A value past every row leaves the set on the last row, index 4 of 5.
    EXPECT_EQ(set.RecNo(), 4);

    dm.UIxGR->Open();
    dm.UIxGR->FindNearest({Value("VITAMINA D")});
    EXPECT_TRUE(dm.UIxGR->FieldByName("VITAMINA").AsString() >= "VITAMINA D");
}

// The name lists are searched in the order the server gives them: code page bytes,
// so capitals before small letters, accented letters after both, and "Œ" before "Á".
TEST_F(TableSetTest, FindNearestLandsWhereTheServerPlacesTheNameAndFindKeyAsItsEqualSays) {
    // The names mix capitals, small and accented letters, a ligature, a tab and prefixes of one
    // another, so the server's byte order differs from alphabetical order.
    const QStringList names = {"Ácido", "acido",    "Zinco", "ágar",  "Œnothera", "Šafran",
                               "abc",   "abc\tend", "ab",    "ACIDO", "Ácidos",   "zz"};
    database.execute("delete from COMPONEN");
    int code = 0;
    for (const QString& name : names)
        database.execute("insert into COMPONEN (CODIGO, COMPONENTE) values (?, ?)",
                         {Value(QString::number(++code)), Value(name)});
    // A row with no name, which the nearest search must step over.
    database.execute("insert into COMPONEN (CODIGO) values ('sem nome')");
    TableSet& set = *dm.CompNomes;
    set.Open();
    const QStringList probes = {"Ácido", "acido", "Zinco", "ágar", "Á",      "a",   "Z",     "Œ",
                                "Š",     "abc ",  "abc",   "ab\t", "Ácido ", "zzz", "ACIDO", "ácido"};
    for (const QString& probe : probes) {
        SCOPED_TRACE(probe.toStdString());
        // The expected row is the one the server finds with the same >= comparison and the same
        // order. The set must agree with the server, not with QString's ordering.
        const auto first = database.query(
            "select first 1 COMPONENTE from COMPONEN where COMPONENTE >= ? order by COMPONENTE",
            {Value(probe)});
        set.FindNearest({Value(probe)});
        // No name at or after the probe: the set ends on its last row.
        if (first.empty())
            EXPECT_EQ(set.RecNo(), set.RecordCount() - 1) << "past the end: the last row";
        else
            EXPECT_EQ(set.FieldByName("COMPONENTE").AsString(), first[0][0].toText());
        const auto equal =
            database.query("select count(*) from COMPONEN where COMPONENTE = ?", {Value(probe)});
        // FindKey must succeed exactly when the server's = finds a row. Probes with a trailing
        // blank or tab follow whatever the server decides for them.
        EXPECT_EQ(set.FindKey({Value(probe)}), equal[0][0].toText() != "0");
    }
}

// Names change case as the server's UPPER and LOWER change them, for every character of
// the code page (not the five bytes it leaves unassigned). The server fails on "ƒ", whose
// capital the code page lacks; the program leaves it as it is.
TEST_F(TableSetTest, NamesChangeCaseAsTheServerChangesThem) {
    QList<int> refused;
    for (int byte = 1; byte < 256; ++byte) {
        // The five bytes the code page leaves unassigned are skipped; every other byte from 1 to
        // 255 is tried once.
        if (QList<int>{0x81, 0x8D, 0x8F, 0x90, 0x9D}.contains(byte)) continue;
        const QString character = fromCp1252(QByteArray(1, char(byte)));
        std::vector<std::vector<Value>> server;
        // The server changes the case of the same character as WIN1252 text. A byte it refuses is
        // recorded rather than compared.
        try {
            server = database.query("select upper(cast(? as varchar(1) character set win1252)), "
                                    "lower(cast(? as varchar(1) character set win1252)) from rdb$database",
                                    {Value(character), Value(character)});
        } catch (const std::exception&) {
            refused << byte;
            continue;
        }
        EXPECT_EQ(upperCaseName(character), server[0][0].toText()) << "0x" << std::hex << byte;
        EXPECT_EQ(lowerCaseName(character), server[0][1].toText()) << "0x" << std::hex << byte;
    }
    // Exactly one byte is refused; every other byte must change case as the server changes it.
    EXPECT_EQ(refused, QList<int>{0x83});
    EXPECT_EQ(upperCaseName(QString::fromUtf8("ƒ")), QString::fromUtf8("ƒ"));
}

// A list ordered by the names' upper-case form is searched in that order, case aside:
// the row found is the first at or after the name where the server places it.
TEST_F(TableSetTest, ListOrderedCaseAsideIsSearchedCaseAside) {
    const QStringList names = {"Ácido", "acido", "Zinco", "ágar",    "Œnothera", "CAFEÍNA", "cafeína",
                               "abc",   "ab",    "ACIDO", "LACTOSE", "Lactose",  "zz",      "Šafran"};
    database.execute("delete from COMPONEN");
    int code = 0;
    for (const QString& name : names)
        database.execute("insert into COMPONEN (CODIGO, COMPONENTE) values (?, ?)",
                         {Value(QString::number(++code)), Value(name)});
    TableSet& set = *dm.CompNomes;
    // Set before Open, so the set sorts by the upper-case form and then by the name as stored.
    set.SQLDS.CommandText = "Select CODIGO, COMPONENTE from COMPONEN order by upper(COMPONENTE), COMPONENTE";
    set.Open();
    // Both ORDER BY terms give COMPONENTE, the column inside upper() included.
    EXPECT_EQ(set.SearchOrder(), (QStringList{"COMPONENTE", "COMPONENTE"}));
    const QStringList probes = {"cafeína", "CAFEINA", "Cafeína", "lactose", "ACIDO", "ácido", "Á",  "a",
                                "z",       "Z",       "œ",       "š",       "abc ",  "ab",    "zzz"};
    // The probe is upper-cased by the server with the same cast, so both sides of the comparison
    // are the server's.
    const QString upperProbe = "upper(cast(? as varchar(70) character set win1252))";
    for (const QString& probe : probes) {
        SCOPED_TRACE(probe.toStdString());
        const auto first = database.query(
            "select first 1 COMPONENTE from COMPONEN where upper(COMPONENTE) >= " + upperProbe +
                " order by upper(COMPONENTE), COMPONENTE",
            {Value(probe)});
        set.FindNearest({Value(probe)});
        if (first.empty())
            EXPECT_EQ(set.RecNo(), set.RecordCount() - 1) << "past the end: the last row";
        else
            EXPECT_EQ(set.FieldByName("COMPONENTE").AsString(), first[0][0].toText());
        const auto equal = database.query(
            "select count(*) from COMPONEN where upper(COMPONENTE) = " + upperProbe, {Value(probe)});
        // FindKey matches when the upper-case forms are equal, so "cafeína" finds "CAFEÍNA" and
        // "Cafeína".
        EXPECT_EQ(set.FindKey({Value(probe)}), equal[0][0].toText() != "0");
    }
}

TEST_F(TableSetTest, FindByValueLongerThanItsColumnFindsNothingWhileFindNearestCutsIt) {
    TableSet& set = *dm.Usuarios; // USUARIO holds 30 characters
    set.Open();
    ASSERT_TRUE(set.RecordCount() > 1);
    set.MoveTo(1);
    const QString stored = set.FieldByName("USUARIO").AsString();
    ASSERT_LT(stored.size(), 30);
    // Padding with Z to the full 30 characters makes a name that sorts after `stored`. The same
    // name plus "A" has 31 characters and cannot be stored.
    const QString full = stored + QString(30 - stored.size(), 'Z');
    database.execute("insert into USUARIOS (USUARIO) values (?)", {Value(full)});
    set.Close();
    set.Open();
    set.MoveTo(0);
    // A value longer than its column cannot equal any stored value, so FindKey fails and leaves
    // the set on row 0.
    EXPECT_FALSE(set.FindKey({Value(full + "A")}));
    EXPECT_EQ(set.RecNo(), 0);
    EXPECT_TRUE(set.FindKey({Value(full)}));
    set.MoveTo(0);
    // The nearest search cuts the probe to 30 characters, so it lands on the stored full-length
    // name.
    set.FindNearest({Value(full + "A")});
    EXPECT_EQ(set.FieldByName("USUARIO").AsString(), full);
}

TEST_F(TableSetTest, InsertPutsTheNewRowBeforeTheCurrentOne) {
    TableSet& set = *dm.Listas;
    set.Open();
    ASSERT_GE(set.RecordCount(), 2);
    const QStringList before = rowsOf(set, "LISTA");
    // Watches the data source model, so grids see the new row where it is inserted.
    QSignalSpy inserted(set.DS(), &QAbstractItemModel::rowsInserted);
    set.MoveTo(1);
    set.Insert();
    EXPECT_EQ(set.State(), TableSetState::Insert);
    EXPECT_EQ(set.RecNo(), 1);
    ASSERT_EQ(inserted.count(), 1);
    // Argument 1 of rowsInserted is the first new row, so the row goes in at index 1, before the
    // row that was current.
    EXPECT_EQ(inserted[0][1].toInt(), 1);
    EXPECT_TRUE(set.FieldByName("LISTA").IsNull());
    // The row that was at index 1 has moved down to index 2.
    EXPECT_EQ(set.valueAt(2, 0).toText(), before[1]);
    // Nothing typed: leaving drops it where it was.
    set.MoveTo(0);
    EXPECT_EQ(rowsOf(set, "LISTA"), before);

    set.MoveTo(1);
    set.Insert();
    set.FieldByName("LISTA").setAsString("ZZ");
    set.Post(); // written back and sorted into its place by the reload
    QStringList expected = before;
    // "ZZ" sorts last, so after the reload it follows the rows that were there before.
    expected << "ZZ";
    EXPECT_EQ(rowsOf(set, "LISTA"), expected);
    EXPECT_EQ(column("select LISTA from LISTAS where LISTA = 'ZZ'"), QStringList{"ZZ"});

    database.execute("delete from TABPOSO");
    dm.TabPoso->Open();
    dm.TabPoso->Insert(); // an empty set: the first row
    EXPECT_EQ(dm.TabPoso->RecordCount(), 1);
    EXPECT_EQ(dm.TabPoso->RecNo(), 0);
}

TEST_F(TableSetTest, IntegerFieldsRefuseValuesOutsideThirtyTwoBitsWhenStored) {
    TableSet& set = *dm.TabEmb; // CODIGO and QDECAPS are integers
    set.Open();
    set.Edit();
    const Value before = set.FieldByName("QDECAPS").value();
    // Each refusal message may or may not end with this range text; the check accepts either.
    const QString range = ". The allowed range is -2147483648 to 2147483647";
    struct Case {
        std::function<void(TField&)> store;
        QString message;
    };
    // Values above the top, below the bottom (with blanks around it), far past 64 bits, 2^40 =
    // 1099511627776, a float of 3e9, and a word. Each is refused before it is stored.
    const Case refused[] = {
        {[](TField& f) { f.setAsString("2147483648"); },
         "2147483648 is not a valid value for field 'QDECAPS'"},
        {[](TField& f) { f.setAsString(" -2147483649 "); },
         "-2147483649 is not a valid value for field 'QDECAPS'"},
        {[](TField& f) { f.setAsString("123456789012345678901234"); },
         "123456789012345678901234 is not a valid value for field 'QDECAPS'"},
        {[](TField& f) { f.setAsInteger(std::int64_t{1} << 40); },
         "1099511627776 is not a valid value for field 'QDECAPS'"},
        {[](TField& f) { f.setAsFloat(3e9); }, "3000000000 is not a valid value for field 'QDECAPS'"},
        {[](TField& f) { f.setAsString("doze"); }, "'doze' is not a valid integer value"},
    };
    for (const Case& c : refused) {
        try {
            c.store(set.FieldByName("QDECAPS"));
            ADD_FAILURE() << "should be refused: " << c.message.toStdString();
        } catch (const ConversionError& error) {
            const QString text = QString::fromStdString(error.what());
            EXPECT_TRUE(text == c.message || text == c.message + range) << error.what();
        }
        // A refused value leaves the field as it was, so the row is not marked modified.
        EXPECT_EQ(set.FieldByName("QDECAPS").value(), before);
    }
    EXPECT_FALSE(set.Modified());

    // The limits themselves are values of the column.
    for (const std::int64_t limit : {std::int64_t{2147483647}, std::int64_t{-2147483648}}) {
        set.Edit();
        set.FieldByName("QDECAPS").setAsString(QString::number(limit));
        set.Post();
        EXPECT_EQ(set.ChangeCount(), 0);
        EXPECT_EQ(column("select QDECAPS from TABEMB where CODIGO = " + set.FieldByName("CODIGO").AsString()),
                  QStringList{QString::number(limit)});
    }
}

TEST_F(TableSetTest, ReadOnlySetsRefuseChanges) {
    dm.Componentes->Open();
    // Componentes cannot be edited. The model also drops the editable flag, so a grid on it offers
    // no editing.
    EXPECT_THROW(dm.Componentes->Edit(), TableSetError);
    EXPECT_THROW(dm.Componentes->Append(), TableSetError);
    EXPECT_FALSE(dm.Componentes->DS()->flags(dm.Componentes->DS()->index(0, 0)) & Qt::ItemIsEditable);
}

// ---- the write-back rule ----

TEST(WriteBack, StatementsCarryTheirValuesAsParameters) {
    // VOLUME is the only definition with both flags set, and it is the column the key-only where
    // clause uses.
    const std::vector<FieldDef> capsulas{{"VOLUME", FieldKind::Decimal, 15, 6, true, true, ""},
                                         {"CAPSULA", FieldKind::Text, 40, 0, false, false, ""},
                                         {"PESOVAZIA", FieldKind::Decimal, 15, 6, false, false, ""}};
    const Decimal volume{130000, 6};
    struct Case {
        ChangeStatement statement;
        const char* sql;
        std::size_t parameters;
    };
    // The two versions differ only in CAPSULA, whose new text holds a quote. Each value goes as a
    // parameter, never into the SQL text.
    const std::vector<Value> original{volume, Value("5"), Value()};
    const std::vector<Value> changed{volume, Value("O'5"), Value()};
    // Key-only sets only the changed column and matches the key: 2 parameters. All-columns also
    // matches each original value, and a null compares with "is null" and takes no parameter: 3.
    // No change gives an empty statement. An insert leaves out null columns, and all nulls give
    // default values. A key-only delete matches the key alone.
    for (const Case& c :
         {Case{updateStatement("CAPSULAS", capsulas, UpdateMode::KeyOnly, original, changed),
               "update CAPSULAS set CAPSULA = ? where VOLUME = ?", 2},
          Case{updateStatement("CAPSULAS", capsulas, UpdateMode::AllColumns, original, changed),
               "update CAPSULAS set CAPSULA = ? where VOLUME = ? and CAPSULA = ? and PESOVAZIA is null", 3},
          Case{updateStatement("CAPSULAS", capsulas, UpdateMode::KeyOnly, original, original), "", 0},
          Case{insertStatement("CAPSULAS", capsulas, changed),
               "insert into CAPSULAS (VOLUME, CAPSULA) values (?, ?)", 2},
          Case{insertStatement("CAPSULAS", capsulas, {Value(), Value(), Value()}),
               "insert into CAPSULAS default values", 0},
          Case{deleteStatement("CAPSULAS", capsulas, UpdateMode::KeyOnly, original),
               "delete from CAPSULAS where VOLUME = ?", 1}}) {
        EXPECT_EQ(c.statement.sql, c.sql);
        EXPECT_EQ(c.statement.parameters.size(), c.parameters) << c.sql;
    }
}

TEST_F(TableSetTest, KeyOnlySetUpdatesByKeyWhateverAnotherProgramChanged) {
    dm.Capsulas->Open();
    ASSERT_TRUE(dm.Capsulas->RecordCount() > 0);
    const Value volume = dm.Capsulas->FieldByName("VOLUME").value();
    // Another program changes the row meanwhile.
    database.execute("update CAPSULAS set PESOVAZIA = 9.5 where VOLUME = ?", {volume});
    dm.Capsulas->Edit();
    dm.Capsulas->FieldByName("CAPSULA").setAsString("Tamanho 5");
    // The where clause holds only the key, so the other program's change does not refuse the post.
    dm.Capsulas->Post();
    EXPECT_EQ(dm.Capsulas->ChangeCount(), 0);
    // Only the changed column was set: the other program's weight stays.
    const auto row = database.query("select CAPSULA, PESOVAZIA from CAPSULAS where VOLUME = ?", {volume});
    EXPECT_EQ(row[0][0].toText(), "Tamanho 5");
    EXPECT_EQ(row[0][1].toText(), "9.5");
}

TEST_F(TableSetTest, AllColumnsSetFailsWhenAnotherProgramChangedTheRowAndReadsItAgain) {
    TableSet& set = *dm.CorCap;
    set.Open();
    ASSERT_TRUE(set.FindKey({Value("azul")}));
    // The other program changes PRIORIDADE, so the all-columns where clause, built with the old
    // value, matches no row.
    database.execute("update CORCAP set PRIORIDADE = 7 where COR = 'azul'");
    set.Edit();
    set.FieldByName("COR").setAsString("azul claro");
    try {
        set.Post();
        FAIL() << "the write-back should be refused";
    } catch (const RefusedChange& error) {
        EXPECT_EQ(error.text(), "Record not found or changed by another user");
        // The refusal names the field the user changed.
        EXPECT_EQ(error.field(), "COR");
    }
    // Nothing is left to send again; the rows are read again and the user's version
    // waits as a new row, to be saved or dropped.
    EXPECT_EQ(set.ChangeCount(), 0);
    EXPECT_EQ(set.State(), TableSetState::Insert);
    EXPECT_EQ(set.FieldByName("COR").AsString(), "azul claro");
    // The waiting row keeps the values the user read, PRIORIDADE 2, while the reloaded "azul" row
    // shows 7.
    EXPECT_EQ(set.FieldByName("PRIORIDADE").AsString(), "2");
    EXPECT_EQ(rowsOf(set, "PRIORIDADE").count("7"), 1);
    EXPECT_EQ(column("select COR from CORCAP where PRIORIDADE = 7"), QStringList{"azul"});
    // Posted again, the user's version is inserted as a new row, and "azul" stays beside it.
    set.Post();
    EXPECT_EQ(set.ChangeCount(), 0);
    EXPECT_EQ(column("select COR from CORCAP order by COR"),
              (QStringList{"azul", "azul claro", "branca", "verde", "vermelha"}));
}

// A set without a key, whose rows another program changed: the refused change comes
// back on the one row that still holds its required columns, so it is not stored twice.
TEST_F(TableSetTest, AllColumnsChangeOfARowAnotherProgramChangedComesBackOnThatRow) {
    TableSet& set = *dm.Grupos;
    set.Open();
    while (!set.Eof() && set.FieldByName("GRUPO").AsString() != "EMB")
        set.Next();
    ASSERT_FALSE(set.Eof());
    database.execute("update GRUPOS set DESCRICAO = 'DA OUTRA' where GRUPO = 'EMB'");
    set.Edit();
    set.FieldByName("DESCRICAO").setAsString("MINHA");
    // GRUPOS has no key, so the all-columns where clause fails on the other program's DESCRICAO.
    EXPECT_THROW(set.Post(), RefusedChange);
    // The change comes back in edit on the reloaded EMB row, so posting again matches the row as
    // it is now.
    EXPECT_EQ(set.State(), TableSetState::Edit);
    EXPECT_EQ(set.FieldByName("GRUPO").AsString(), "EMB");
    EXPECT_EQ(set.FieldByName("DESCRICAO").AsString(), "MINHA");
    set.Post();
    EXPECT_EQ(set.ChangeCount(), 0);
    EXPECT_EQ(column("select DESCRICAO from GRUPOS where GRUPO = 'EMB'"), QStringList{"MINHA"});
}

TEST_F(TableSetTest, KeyOnlyChangeOfARowAnotherProgramDeletedComesBackAsANewRow) {
    TableSet& set = *dm.Capsulas;
    set.Open();
    const Value volume = set.FieldByName("VOLUME").value();
    database.execute("delete from CAPSULAS where VOLUME = ?", {volume});
    set.Edit();
    set.FieldByName("CAPSULA").setAsString("Tamanho 5");
    // The key-only update finds no row for the deleted key and is refused. The change comes back
    // as a new row, not in edit.
    EXPECT_THROW(set.Post(), RefusedChange);
    EXPECT_EQ(set.State(), TableSetState::Insert);
    EXPECT_EQ(set.FieldByName("CAPSULA").AsString(), "Tamanho 5");
    // Cancelled, the row stays gone as the database holds it.
    set.Cancel();
    EXPECT_EQ(set.ChangeCount(), 0);
    EXPECT_EQ(column("select count(*) from CAPSULAS where VOLUME = " + volume.toText()), QStringList{"0"});
}

TEST_F(TableSetTest, DeletingOneOfTwoIdenticalUnitsRollsBackAndShowsTheRowAgain) {
    database.execute("insert into UNIDADES values ('mg')");
    TableSet& set = *dm.Unidades;
    set.Open();
    const int rows = set.RecordCount();
    // Two rows hold "mg", and a where clause that matches both cannot tell them apart.
    ASSERT_TRUE(set.FindKey({Value("mg")}));
    try {
        set.Delete();
        FAIL() << "the delete should be refused";
    } catch (const RefusedChange& error) {
        // The delete matched two rows and is rolled back, so both rows remain, in the database and
        // in the set.
        EXPECT_EQ(error.text(), "Update affected more than 1 record.");
    }
    EXPECT_EQ(set.ChangeCount(), 0);
    EXPECT_EQ(set.RecordCount(), rows);
    EXPECT_EQ(set.FieldByName("UNIDADE").AsString(), "mg");
    EXPECT_EQ(column("select count(*) from UNIDADES where UNIDADE = 'mg'"), QStringList{"2"});
    EXPECT_EQ(rowsOf(set, "UNIDADE").count("mg"), 2);
}

TEST_F(TableSetTest, RefusedNewRowComesBackToBeCorrected) {
    TableSet& set = *dm.FormaFar;
    set.Open();
    set.Append();
    set.FieldByName("FORMAFARMA").setAsString("CREME"); // taken
    try {
        set.Post();
        FAIL() << "the write-back should be refused";
    } catch (const RefusedChange& error) {
        // A taken key is refused by the server's unique constraint, and the error names the key
        // field.
        EXPECT_TRUE(error.text().contains("violation of PRIMARY or UNIQUE KEY constraint")) << error.what();
        EXPECT_EQ(error.field(), "FORMAFARMA");
    }
    EXPECT_EQ(set.ChangeCount(), 0);
    EXPECT_EQ(set.State(), TableSetState::Insert);
    // The row stays in insert with its values, ready to be corrected.
    EXPECT_TRUE(set.Modified());
    // Corrected and posted again, it is written.
    set.FieldByName("FORMAFARMA").setAsString("CREME FACIAL");
    set.Post();
    EXPECT_EQ(set.ChangeCount(), 0);
    EXPECT_EQ(column("select FORMAFARMA from FORMAFAR where FORMAFARMA like 'CREME%' order by 1"),
              (QStringList{"CREME", "CREME FACIAL"}));
}

TEST_F(TableSetTest, RequiredFieldRefusalIsShownThenGoesToTheCaller) {
    // Records the text of each message box instead of showing it, so the count tells which
    // handlers display one.
    MessageBoxAnswerer boxes;
    TableSet& set = *dm.FormaFar;
    set.Open();
    // The data source asks for focus on the field that lacks a value, so a form can move the
    // cursor there.
    QSignalSpy focus(set.DS(), &DataSource::focusFieldRequested);
    set.Append();
    set.FieldByName("VALIDADE").setAsString("30 DIAS");
    try {
        set.Post();
        FAIL() << "the post should be refused";
    } catch (const TableSetError& error) {
        EXPECT_EQ(error.text(), "Field 'FORMAFARMA' must have a value");
    }
    // The message is shown once and the error is still thrown to the caller.
    EXPECT_EQ(boxes.texts, QStringList{"Field 'FORMAFARMA' must have a value"});
    ASSERT_EQ(focus.count(), 1);
    EXPECT_EQ(focus[0][0].toString(), "FORMAFARMA");
    EXPECT_EQ(set.State(), TableSetState::Insert);
    EXPECT_EQ(set.ChangeCount(), 0);

    // UIXGRAMA has a handler of its own with the same behaviour; CondEsp has none.
    dm.UIXGRAMA->Open();
    dm.UIXGRAMA->Append();
    EXPECT_THROW(dm.UIXGRAMA->Post(), TableSetError);
    // UIXGRAMA's own handler shows a box, making two. CondEsp has no handler, so it throws without
    // showing one and the count stays at two.
    EXPECT_EQ(boxes.texts.size(), 2);
    dm.CondEsp->Open();
    dm.CondEsp->Append();
    EXPECT_THROW(dm.CondEsp->Post(), TableSetError);
    EXPECT_EQ(boxes.texts.size(), 2);
}

TEST_F(TableSetTest, TextsRoundTripExactlyAndLongerOnesAreCut) {
    TableSet& set = *dm.CondEsp;
    set.Open();
    // 250 characters of accents, typographic quotes, an apostrophe and the euro sign, all in the
    // code page. The text added after them is cut off.
    const QString observation = QString("Não usar com “álcool”; d'água €. ").repeated(8).left(250);
    set.Append();
    set.FieldByName("SUBSTANCIA").setAsString("ÁCIDO D'ÓLEO – Ç");
    set.FieldByName("OBSERVACAO").setAsString(observation + "passa do tamanho");
    set.FieldByName("EM_FALTA").setAsString("SN");
    set.Post();
    const auto row =
        database.query("select SUBSTANCIA, OBSERVACAO, EM_FALTA from CONDESP where SUBSTANCIA = ?",
                       {Value("ÁCIDO D'ÓLEO – Ç")});
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0][1].toText(), observation);
    // "SN" is cut to the column's single character.
    EXPECT_EQ(row[0][2].toText(), "S");

    dm.FormaFar->Open();
    dm.FormaFar->Append();
    dm.FormaFar->FieldByName("FORMAFARMA").setAsString("SUPOSITORIO GLI"); // 15
    dm.FormaFar->Post();
    dm.FormaFar->Append();
    dm.FormaFar->FieldByName("FORMAFARMA").setAsString("COMPRIMIDO REVES"); // 16
    // The cut happens when the value is set, not when it is written.
    EXPECT_EQ(dm.FormaFar->FieldByName("FORMAFARMA").AsString(), "COMPRIMIDO REVE");
    dm.FormaFar->Post();
    EXPECT_EQ(column("select FORMAFARMA from FORMAFAR where FORMAFARMA starting with 'COMPRIMIDO'"),
              QStringList{"COMPRIMIDO REVE"});
}

TEST_F(TableSetTest, DecimalsAreWrittenExactly) {
    TableSet& set = *dm.Capsulas;
    set.Open();
    set.Append();
    // Six decimals are kept exactly in text form, and setAsDecimal takes an already parsed value
    // of scale 6.
    set.FieldByName("VOLUME").setAsString("1234567.123456");
    set.FieldByName("PESOVAZIA").setAsDecimal(*Decimal::parse("0.1", 6));
    set.Post();
    EXPECT_EQ(column("select VOLUME from CAPSULAS where PESOVAZIA = 0.1"), QStringList{"1234567.123456"});
    EXPECT_THROW(set.FieldByName("VOLUME").setAsString("x"), TableSetError); // not editing
    set.Edit();
    // In edit, text that is not a number is refused by the conversion itself.
    EXPECT_THROW(set.FieldByName("VOLUME").setAsString("abc"), ConversionError);
}

// ---- the server going away in the middle of a write-back ----

TEST_F(TableSetTest, ServerLostInTheMiddleOfAnApplyKeepsEveryChangePending) {
    TcpRelay server;
    // The connection goes through a relay, so stopping the relay cuts the set's link while the
    // database and the test's own connection stay up.
    dm.SQLConnection1.Params.setValue("Database", server.server() + ':' + database.file());
    TableSet& set = *dm.Estacoes; // written back by its user, so two changes can wait
    set.Open();
    set.Edit();
    set.FieldByName("EMUSO").setAsString("S");
    set.Post();
    set.Append();
    set.FieldByName("ESTACAO").setAsString("02");
    set.FieldByName("EMUSO").setAsString("S");
    set.Post();
    // Both posts wait in the log: an update of the existing station and an insert of "02".
    ASSERT_EQ(set.ChangeCount(), 2);

    // Another program holds the key "02": our insert waits on its lock.
    Connection other;
    other.open(database.settings());
    Transaction holding(other);
    holding.start();
    {
        Statement insert(other);
        insert.prepare(holding, "insert into ESTACOES (ESTACAO) values ('02')");
        insert.execute(holding);
    }
    std::atomic<bool> cut = false, sawItWaiting = false;
    // Polls the monitoring table for the set's insert as an active statement, up to 500 times 20
    // ms. It then stops the relay whether or not it saw one.
    std::thread serverDies([&] {
        TestDatabase& watcher = database;
        for (int i = 0; i < 500 && !cut; ++i) {
            const auto waiting =
                watcher.query("select count(*) from MON$STATEMENTS where MON$STATE = 1 and "
                              "MON$SQL_TEXT starting with 'insert into ESTACOES (ESTACAO, EMUSO'");
            if (waiting[0][0] != Value(0)) {
                sawItWaiting = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        server.stop();
        cut = true;
    });
    // The update of "01" went through before the insert; the server undoes both.
    try {
        set.ApplyUpdates();
        ADD_FAILURE() << "the write-back should have failed";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.connectionLost()) << error.what();
    }
    cut = true;
    serverDies.join();
    EXPECT_TRUE(sawItWaiting);
    // Both changes stay pending, and the database still holds "01" as it was.
    EXPECT_EQ(set.ChangeCount(), 2);
    EXPECT_EQ(column("select ESTACAO || EMUSO from ESTACOES order by ESTACAO"), QStringList{"01N"});

    // With the lock released and the relay restarted, the same log is sent again and both changes
    // are written.
    holding.rollback();
    server.start();
    EXPECT_EQ(set.ApplyUpdates(), 0);
    EXPECT_EQ(set.ChangeCount(), 0);
    EXPECT_EQ(column("select ESTACAO || EMUSO from ESTACOES order by ESTACAO"), (QStringList{"01S", "02S"}));
}

// ---- the data source ----

TEST_F(TableSetTest, GridsAndEditBoxesFollowTheSetAndEditThroughIt) {
    TableSet& set = *dm.Capsulas;
    set.Open();
    QTableView grid;
    grid.setModel(set.DS());
    QLineEdit capsula;
    QDataWidgetMapper mapper;
    mapper.setModel(set.DS());
    mapper.addMapping(&capsula, set.DS()->columnOf("CAPSULA"));
    // The line edit follows the set's current row through the mapper.
    QObject::connect(set.DS(), &DataSource::currentRowChanged, &mapper, &QDataWidgetMapper::setCurrentIndex);
    mapper.toFirst();

    EXPECT_EQ(grid.model()->rowCount(), 7);
    // The display role shows the three-decimal format; the edit role shows the plain value.
    EXPECT_EQ(set.DS()->index(0, 0).data().toString(), "0.170");
    EXPECT_EQ(set.DS()->index(0, 0).data(Qt::EditRole).toString(), "0.17");
    EXPECT_EQ(capsula.text(), "5");

    // A cell edited in the grid goes into the set's edit of that row...
    EXPECT_TRUE(set.DS()->setData(set.DS()->index(1, 1), "QUATRO"));
    EXPECT_EQ(set.State(), TableSetState::Edit);
    EXPECT_EQ(set.RecNo(), 1);
    EXPECT_EQ(mapper.currentIndex(), 1);
    EXPECT_EQ(capsula.text(), "QUATRO");
    // ...and moving to another row posts it, which writes it back.
    set.DS()->setCurrentRow(3);
    EXPECT_EQ(set.State(), TableSetState::Browse);
    // VOLUME 0.21 is the key of row 1, the row edited in the grid.
    EXPECT_EQ(column("select CAPSULA from CAPSULAS where VOLUME = 0.21"), QStringList{"QUATRO"});
    EXPECT_EQ(set.DS()->index(1, 1).data().toString(), "QUATRO");
    EXPECT_EQ(mapper.currentIndex(), 3);
}

} // namespace
