#pragma once

#include <QString>

// Maps a Windows path of the suite ("c:\quelvora\SaltaTab.db") to a local one. Drive
// C is the folder in $QUELVORA_DRIVE_C (default $HOME/.quelvora/c); other drives
// are its siblings named after the letter. Every component is matched without regard
// to case against what exists, so "C:\QUELVORA" and "c:\quelvora" are one folder;
// components that don't exist yet keep the spelling given.
QString mapWindowsPath(const QString& windowsPath);

// The folder that stands for drive C.
QString driveCRoot();
