/*
 * Holds the process-wide settings and fills them from the fixed-column QUELVORA.INI beside the
 * program. It also builds the path of GDS32.DLL from a file on drive C. Both readers load the
 * whole file, split it on CR, LF or CR LF, and decode each line from code page 1252. modoGrama and
 * other readers of configuracao() see only defaults until LeConfiguracao has run.
 */
#include "configuration.h"

#include "ascii_case.h"
#include "cp1252.h"
#include "errors.h"
#include "message_box.h"
#include "windows_path.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <climits>

Configuracao& configuracao() {
    // A function-local static is built on first use, so the order of static initialisation across
    // files does not matter.
    static Configuracao values;
    return values;
}

QString pastaDoPrograma() {
    // Tests point the program at a folder of their own.
    QString folder = qEnvironmentVariable("QUELVORA_PROGRAM_DIR");
    // The link target of /proc/self/exe is the running binary itself, so the folder is where the
    // binary lies, not where a symlink to it sits.
    if (folder.isEmpty()) folder = QFileInfo(QFile::symLinkTarget("/proc/self/exe")).absolutePath();
    if (!folder.endsWith('/')) folder += '/';
    return folder;
}

bool modoGrama() {
    return upperCaseAscii(configuracao().ModoConversao) == "UI/G";
}

namespace {

// Lines end with CR LF in the suite's files; a lone CR or LF ends one as well.
QList<QByteArray> splitLines(const QByteArray& bytes) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n') continue;
        lines.append(bytes.mid(start, i - start));
        // CR LF is one break: "a\r\n\nb" gives "a", an empty line and "b".
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // A last line without a break is kept, and a trailing break adds no empty line.
    if (start < bytes.size()) lines.append(bytes.mid(start));
    return lines;
}

QString trimBlanks(const QString& text) {
    qsizetype first = 0, last = text.size();
    while (first < last && text[first] == ' ')
        ++first;
    while (last > first && text[last - 1] == ' ')
        --last;
    return text.mid(first, last - first);
}

std::int32_t toInteger(const QString& value) {
    // A sign and decimal digits, nothing else.
    qsizetype digitsFrom = (value.startsWith('-') || value.startsWith('+')) ? 1 : 0;
    // With at most ten digits toLongLong cannot overflow, and "9999999999" then fails the range
    // check below. An empty value, one with only a sign, blanks or hex fails here.
    bool plainDigits = value.size() > digitsFrom && value.size() - digitsFrom <= 10;
    for (qsizetype i = digitsFrom; plainDigits && i < value.size(); ++i)
        plainDigits = value[i] >= '0' && value[i] <= '9';
    bool ok = false;
    const qlonglong number = plainDigits ? value.toLongLong(&ok, 10) : 0;
    if (!ok || number < INT_MIN || number > INT_MAX)
        throw ConversionError(QString("'%1' is not a valid integer value").arg(value).toStdString());
    return static_cast<std::int32_t>(number);
}

QByteArray readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw InOutError(QString("%1: %2").arg(path, file.errorString()).toStdString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw InOutError(QString("%1: %2").arg(path, file.errorString()).toStdString());
    return bytes;
}

} // namespace

void LeConfiguracao() {
    Configuracao& cfg = configuracao();
    cfg.PastaPrograma = pastaDoPrograma();
    const QString path = cfg.PastaPrograma + "QUELVORA.INI";
    if (!QFileInfo::exists(path)) {
        mostraMensagem("Arquivo de configuração inicial QUELVORA.INI não encontrado. Execute o programa "
                       "QUELVORA.EXE para criá-lo.");
        return;
    }
    for (const QByteArray& raw : splitLines(readWholeFile(path))) {
        const QString line = fromCp1252(raw);
        const QString label = line.left(48);
        // A 48-character label, one column skipped at index 48, then up to 50 characters of value.
        const QString value = trimBlanks(line.mid(49, 50));
        // Labels match exactly, dots and case included. Lines too short or unknown are skipped.
        if (label == "IP DO SERVIDOR CENTRAL.........................:")
            cfg.IPServidor = value.left(50);
        else if (label == "COR DE FUNDO DAS TELAS.........................:")
            cfg.CorFundo = toInteger(value);
        else if (label == "TIT.COL 4 F.FARMACEUTICA..(Preco Min./% Lucro).:" ||
                 label == "TIT.COL 6 F.FARMACEUTICA..(Preco Min./% Lucro).:")
            cfg.TituloColunaPreco = value.left(20);
        else if (label == "USAR TABELA CONVERSAO DE UI PARA G OU PARA MG..:")
            cfg.ModoConversao = value.left(30);
        // The station, backup and area labels are the suite's, not this program's.
    }
}

QString LeCaminhoGDS() {
    const QString path = mapWindowsPath("c:\\quelvora\\CaminhoGDS.txt");
    if (!QFileInfo::exists(path)) return {};
    const QList<QByteArray> lines = splitLines(readWholeFile(path));
    QString folder = lines.isEmpty() ? QString() : fromCp1252(lines.first()).left(100);
    if (folder.isEmpty()) return {};
    // The backslash is added only below 100 characters, so a 100-character folder gets "GDS32.DLL"
    // right after its last character.
    if (!folder.endsWith('\\') && folder.size() < 100) folder += '\\';
    return folder + "GDS32.DLL";
}
