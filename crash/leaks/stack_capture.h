#pragma once

// The two call stacks of a tracked block, captured without allocating and without any lock.
//   crash/leaks/stack_capture.h: CaptureLeakStacks.

#include "crash/leaks/leak_block.h"

// frame: the allocation entry point's frame. Stack A: the words above it (its return address
// first); stack B: the return addresses along the frame-pointer chain, 0 after the last.
void CaptureLeakStacks(TLeakBlock& block, void* frame);
