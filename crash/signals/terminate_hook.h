#pragma once

// The replacement of the runtime's unhandled-exception handler (std::terminate's handler).
//   crash/signals/terminate_hook.h: InstallTerminateHook.

void InstallTerminateHook();
