#pragma once

// The replacement of the runtime's unhandled-exception handler (std::terminate's handler).
//   crash/capture/terminate_hook.h: InstallTerminateHook.

void InstallTerminateHook();
