#pragma once

// The dialogs' pictures, painted here rather than taken from anywhere.
//   crash/dialogs/dialog_pictures.h: TDialogPicture, DialogPicture.

#include <QPixmap>

enum class TDialogPicture {
    Error, // DL_ERROR, 32 x 32
    Send,  // DL_SEND, 32 x 32
    Minus, // DL_MINUS: a row that can be collapsed
    Plus,  // DL_PLUS: a row that can be expanded
    Bpl,   // DL_BPL: a package module
    Dll,   // DL_DLL: a shared library
    Vcl,   // DL_VCL: a module of the window toolkit
    Pas,   // DL_PAS: the program's own code
};

QPixmap DialogPicture(TDialogPicture picture);
