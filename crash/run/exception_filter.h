#pragma once

// The exception filters of the options: which one, if any, applies to an exception.
//   crash/run/exception_filter.h: FindExceptionFilter.

#include "crash/dispatch/exception_object.h"
#include "crash/options/module_options.h"

#include <vector>

// The first active filter whose class is the exception's class or one of its bases and
// whose exception kind fits; null when none.
const TDadeviExceptionFilter* FindExceptionFilter(const std::vector<TDadeviExceptionFilter>& filters,
                                                  const TDadeviExceptionObject& exception, bool handled);
