#pragma once

#include <QDateTime>

// The marker and stamp files that the suite keeps on drive C.

bool existeSaltaTab();

// Writes "c:\quelvora\ULTATIV.LLF": the date as dd/mm/yy and the time as hh:nn:ss,
// each line ended by CR LF. Throws InOutError when the file can't be written.
void escreveUltimaAtividade(const QDateTime& when);

// Deletes "C:\QUELVORA\Em_Uso.txt"; a missing or undeletable file is not an error.
void apagaEmUso();
