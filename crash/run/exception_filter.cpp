/*
 * Returns the first filter in list order that is active, whose kind admits the handled or
 * unhandled case, and whose class matches. The match uses ClassMatches when the exception carries
 * a Type and an exact name comparison otherwise, so an earlier filter wins over a later one.
 */
#include "crash/run/exception_filter.h"

const TDadeviExceptionFilter* FindExceptionFilter(const std::vector<TDadeviExceptionFilter>& filters,
                                                  const TDadeviExceptionObject& exception, bool handled) {
    for (const TDadeviExceptionFilter& filter : filters) {
        if (!filter.Active) continue;
        // Filters of any other kind admit both cases.
        if (filter.ExceptionKind == fkHandled && !handled) continue;
        if (filter.ExceptionKind == fkUnhandled && handled) continue;
        const bool matches = exception.Type ? ClassMatches(*exception.Type, filter.ExceptionClassName)
                                            : exception.ClassName == filter.ExceptionClassName;
        if (matches) return &filter;
    }
    return nullptr;
}
