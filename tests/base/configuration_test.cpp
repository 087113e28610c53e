/*
 * Checks how LeConfiguracao reads QUELVORA.INI from the program folder into the global
 * configuration, and how LeCaminhoGDS builds the client library path from CaminhoGDS.txt. Every
 * line is built by line from a fixed label, a blank and the value. The parameterised cases vary
 * labels, lengths, line endings and encodings against the expected IPServidor, CorFundo,
 * TituloColunaPreco and ModoConversao. The configuration is global, so each fixture resets it
 * before a read; otherwise fields a read does not set would carry over between tests.
 */
#include "base/configuration.h"
#include "base/errors.h"
#include "tests/app/message_boxes.h"
#include "tests/app/test_folders.h"

#include <vector>

namespace {

// These are the labels the reader matches, with their full runs of dots. A label with one dot
// fewer or a changed letter case is ignored, as LabelDiffersInCaseOrFullStops shows.
const char* const ip = "IP DO SERVIDOR CENTRAL.........................:";
const char* const cor = "COR DE FUNDO DAS TELAS.........................:";
// Either column-title label fills TituloColunaPreco, and whichever line comes later in the file
// wins.
const char* const tit4 = "TIT.COL 4 F.FARMACEUTICA..(Preco Min./% Lucro).:";
const char* const tit6 = "TIT.COL 6 F.FARMACEUTICA..(Preco Min./% Lucro).:";
const char* const modo = "USAR TABELA CONVERSAO DE UI PARA G OU PARA MG..:";
// Written only in AllValues, next to the others. None of the checked fields takes its value.
const char* const estacao = "IP DA ESTACAO DO USUARIO.......................:";

// A line of the file: the label in 1 to 48, a blank, the value from 50.
QByteArray line(const char* label, const QByteArray& value) {
    return QByteArray(label) + ' ' + value + "\r\n";
}

struct ConfigCase {
    const char* name;
    QByteArray file;
    QString ip;
    int color;
    QString title;
    QString mode;
};

// Prints only the case name, so a failing case does not dump the raw file bytes.
void PrintTo(const ConfigCase& c, std::ostream* out) {
    *out << c.name;
}

class ConfigurationFile : public SuiteFiles, public ::testing::WithParamInterface<ConfigCase> {
protected:
    void SetUp() override {
        SuiteFiles::SetUp();
        configuracao() = Configuracao();
    }
};

} // namespace

TEST_P(ConfigurationFile, ReadsTheValuesOfItsLabels) {
    const ConfigCase& c = GetParam();
    writeFile(programFolder() + "/QUELVORA.INI", c.file);
    LeConfiguracao();
    const Configuracao& cfg = configuracao();
    // PastaPrograma is the program folder with a trailing slash, whatever the file holds.
    EXPECT_EQ(cfg.PastaPrograma, programFolder() + "/");
    EXPECT_EQ(cfg.IPServidor, c.ip);
    EXPECT_EQ(cfg.CorFundo, c.color);
    EXPECT_EQ(cfg.TituloColunaPreco, c.title);
    EXPECT_EQ(cfg.ModoConversao, c.mode);
}

// Worked cut: a server value of 45 a's plus bcdefGHIJ starts at column 50. Keeping up to position
// 99 leaves 50 characters, the 45 a's and bcdef. The mode keeps 30 characters and the title 20.
// Signs are accepted on the colour, and CP1252 bytes are decoded.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigurationFile,
    ::testing::Values(
        ConfigCase{"AllValues",
                   line(ip, "192.168.0.10") + line(cor, "12632256") + line(tit4, "Preco Min.") +
                       line(modo, "UI/G") + line(estacao, "10.0.0.5"),
                   "192.168.0.10", 12632256, "Preco Min.", "UI/G"},
        ConfigCase{"LabelDiffersInCaseOrFullStops",
                   line("IP DO SERVIDOR CENTRAL.........................:", "1.1.1.1") +
                       QByteArray("Ip DO SERVIDOR CENTRAL.........................: 2.2.2.2\r\n") +
                       QByteArray("IP DO SERVIDOR CENTRAL........................: 3.3.3.3\r\n"),
                   "1.1.1.1", 0, "", ""},
        ConfigCase{"ValueTrimmedOfBlanks", line(ip, "  10.0.0.1   "), "10.0.0.1", 0, "", ""},
        ConfigCase{"ServerBeyondPosition99IsCut", line(ip, QByteArray(45, 'a') + "bcdefGHIJ"),
                   QString(45, 'a') + "bcdef", 0, "", ""},
        ConfigCase{"ModeCutTo30", line(modo, QByteArray(40, 'm')), "", 0, "", QString(30, 'm')},
        ConfigCase{"TitleCutTo20", line(tit6, "Preco Minimo da Forma Farm"), "", 0, "Preco Minimo da Form",
                   ""},
        ConfigCase{"OnlyTitCol6", line(tit6, "% Lucro"), "", 0, "% Lucro", ""},
        ConfigCase{"LaterTitleWins", line(tit6, "Seis") + line(tit4, "Quatro"), "", 0, "Quatro", ""},
        ConfigCase{"LastOccurrenceWins", line(ip, "1.1.1.1") + line(ip, "2.2.2.2"), "2.2.2.2", 0, "", ""},
        ConfigCase{"NegativeColour", line(cor, "-16777201"), "", -16777201, "", ""},
        ConfigCase{"SignedColour", line(cor, "+255"), "", 255, "", ""},
        ConfigCase{"NoModeLine", line(ip, "x"), "x", 0, "", ""},
        ConfigCase{"LinesWithoutCarriageReturn", QByteArray(ip) + " 5.5.5.5\n" + QByteArray(modo) + " ui/g\n",
                   "5.5.5.5", 0, "", "ui/g"},
        ConfigCase{"GarbageBytesAndShortLines",
                   QByteArray("\x00\xff\x81garbage\r\n\r\nIP\r\n", 18) + line(ip, "7.7.7.7"), "7.7.7.7", 0,
                   "", ""},
        ConfigCase{"VeryLongLine", QByteArray(100000, 'x') + "\r\n" + line(ip, "8.8.8.8"), "8.8.8.8", 0, "",
                   ""},
        ConfigCase{"Cp1252Value", line(modo, "Convers\xe3o \x80"), "", 0, "",
                   QString::fromUtf8("Conversão €")}),
    [](const auto& info) { return std::string(info.param.name); });

// With no INI the reader shows one message and returns without throwing, and the reset values stay
// in place.
TEST_F(SuiteFiles, MissingConfigurationFileShowsItsMessageAndKeepsTheValues) {
    configuracao() = Configuracao();
    MessageBoxAnswerer boxes;
    LeConfiguracao();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts[0],
              QString::fromUtf8("Arquivo de configuração inicial QUELVORA.INI não encontrado. "
                                "Execute o programa QUELVORA.EXE para criá-lo."));
    EXPECT_EQ(configuracao().IPServidor, "");
    EXPECT_EQ(configuracao().CorFundo, 0);
}

// A colour that is not a whole number throws ConversionError quoting the raw value; 99999999999
// fails too, being too large for an int. Lines before the colour have been applied by then, and
// lines after it have not.
TEST_F(SuiteFiles, ColourThatIsNotAWholeNumberStopsReadingAtItsLine) {
    struct BadColour {
        QByteArray value;
        const char* shown;
    };
    const std::vector<BadColour> cases = {{"12a", "'12a' is not a valid integer value"},
                                          {"", "'' is not a valid integer value"},
                                          {"1 2", "'1 2' is not a valid integer value"},
                                          {"99999999999", "'99999999999' is not a valid integer value"}};
    for (const BadColour& c : cases) {
        configuracao() = Configuracao();
        writeFile(programFolder() + "/QUELVORA.INI",
                  line(ip, "1.1.1.1") + line(cor, c.value) + line(modo, "UI/G"));
        try {
            LeConfiguracao();
            // ADD_FAILURE is non-fatal, so the checks below still run for this case.
            ADD_FAILURE() << "no error for " << c.value.constData();
        } catch (const ConversionError& e) {
            EXPECT_STREQ(e.what(), c.shown);
        }
        EXPECT_EQ(configuracao().IPServidor, "1.1.1.1");
        EXPECT_EQ(configuracao().ModoConversao, "") << "the lines after the bad colour are not read";
    }
}

// Only the first line counts. A backslash is added unless the line already ends in one, then
// GDS32.DLL. Blanks are kept, and an empty first line or an empty file gives an empty result.
// hundred is 100 characters long, and of a longer first line only those first 100 stay.
TEST_F(SuiteFiles, ClientLibraryFileFromCaminhoGDS) {
    struct Case {
        QByteArray content;
        QString library;
    };
    const QByteArray hundred = "C:\\" + QByteArray(97, 'f');
    const std::vector<Case> cases = {
        {"C:\\Firebird\\bin\r\nsecond line\r\n", "C:\\Firebird\\bin\\GDS32.DLL"},
        {"C:\\Firebird\\bin\\\r\n", "C:\\Firebird\\bin\\GDS32.DLL"},
        {" C:\\with blanks \r\n", " C:\\with blanks \\GDS32.DLL"},
        {"", ""},
        {"\r\nC:\\second\r\n", ""},
        {hundred + "tail", QString::fromLatin1(hundred) + "GDS32.DLL"},
    };
    for (const Case& c : cases) {
        writeFile(driveC() + "/quelvora/CaminhoGDS.txt", c.content);
        EXPECT_EQ(LeCaminhoGDS(), c.library) << c.content.constData();
    }
    QFile::remove(driveC() + "/quelvora/CaminhoGDS.txt");
    // Once the file is removed, the result is empty.
    EXPECT_EQ(LeCaminhoGDS(), "");
}
