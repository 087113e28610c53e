#pragma once

#include <QString>
#include <cstdint>

// Settings of this installation, read once at start from QUELVORA.INI and never
// changed afterwards.
struct Configuracao {
    QString PastaPrograma;     // folder of the program's file, with a trailing "/"
    QString IPServidor;        // up to 50 characters
    std::int32_t CorFundo = 0; // colour number: 0x00BBGGRR, or 0xFF0000nn for a system colour
    QString TituloColunaPreco; // up to 20 characters
    QString ModoConversao;     // up to 30 characters; "UI/G" in any case selects gram mode
};

// The process-wide values.
Configuracao& configuracao();

// Folder of the program's own file, with a trailing "/".
QString pastaDoPrograma();

// Reads PastaPrograma + "QUELVORA.INI" into configuracao(). A missing file shows
// its message box and leaves the values as they are. A colour that is not a whole
// number throws ConversionError and leaves the rest of the file unread; a read
// failure throws InOutError.
void LeConfiguracao();

// Reads "c:\quelvora\CaminhoGDS.txt": the folder it names with "\" and "GDS32.DLL"
// added, as a Windows path; empty when the file is missing or its first line is.
QString LeCaminhoGDS();

// True when the conversion mode selects the per-gram table.
bool modoGrama();
