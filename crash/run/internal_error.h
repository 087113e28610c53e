#pragma once

// Failures of the report run itself: the number of the failing step is recorded and the
// failure is swallowed, so that the program goes on as if the run had ended normally.
//   crash/run/internal_error.h: RecordInternalError, InternalErrorLine, LastInternalErrorStep.

#include <cstdint>
#include <string>
#include <string_view>

// "[ERROR] - Step: 9 - Address: 00000000004011A2 - Message: \"...\"" on the diagnostic
// output (standard error), the same channel as the failure codes.
void RecordInternalError(int step, std::uintptr_t exceptionAddress, std::string_view message);
std::string InternalErrorLine(int step, std::uintptr_t exceptionAddress, std::string_view message);

// The step of the last failed run in this process, 0 when none failed.
int LastInternalErrorStep();
