# The log file of reports and the files that accompany a delivery: sources of the dadevi library.
list(APPEND DADEVI_SOURCES
    log/atomic_file.cpp
    log/delivery_files.cpp
    log/log_file.cpp
    log/log_file_name.cpp
    log/log_lock.cpp
    log/log_rules.cpp
    log/screenshot_with_qt.cpp
    log/unresolved_reports.cpp
    log/xml_copy.cpp
)
