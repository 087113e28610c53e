#pragma once

// Calls into minizip, opened when an archive is first written (crash/ground/optional_library.h).
// Included after <minizip/zip.h>, in source files only.

#include "crash/ground/optional_library.h"
#define zipClose DADEVI_OPTIONAL(Minizip, zipClose)
#define zipCloseFileInZip DADEVI_OPTIONAL(Minizip, zipCloseFileInZip)
#define zipCloseFileInZipRaw64 DADEVI_OPTIONAL(Minizip, zipCloseFileInZipRaw64)
#define zipOpen64 DADEVI_OPTIONAL(Minizip, zipOpen64)
#define zipOpenNewFileInZip3_64 DADEVI_OPTIONAL(Minizip, zipOpenNewFileInZip3_64)
#define zipOpenNewFileInZip4_64 DADEVI_OPTIONAL(Minizip, zipOpenNewFileInZip4_64)
#define zipWriteInFileInZip DADEVI_OPTIONAL(Minizip, zipWriteInFileInZip)
