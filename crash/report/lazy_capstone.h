#pragma once

// Calls into the disassembler, opened when first needed (crash/ground/optional_library.h).
// Included after <capstone/capstone.h>, in source files only.

#include "crash/ground/optional_library.h"
#define cs_close DADEVI_OPTIONAL(Capstone, cs_close)
#define cs_disasm_iter DADEVI_OPTIONAL(Capstone, cs_disasm_iter)
#define cs_free DADEVI_OPTIONAL(Capstone, cs_free)
#define cs_malloc DADEVI_OPTIONAL(Capstone, cs_malloc)
#define cs_open DADEVI_OPTIONAL(Capstone, cs_open)
#define cs_option DADEVI_OPTIONAL(Capstone, cs_option)
