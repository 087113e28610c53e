#pragma once

#include <QString>

// The name of the account that runs the program, at most 49 characters; empty when
// it can't be read.
QString NomeUsuarioWindows();
