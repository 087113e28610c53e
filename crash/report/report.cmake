# The bug report and the log file of reports: sources of the dadevi library.
pkg_check_modules(CAPSTONE REQUIRED IMPORTED_TARGET capstone)

list(APPEND DADEVI_SOURCES
    report/assembler_section.cpp
    report/bug_report.cpp
    report/call_stack_table.cpp
    report/computer_items.cpp
    report/cpu_section.cpp
    report/general_section.cpp
    report/log_item.cpp
    report/modules_table.cpp
    report/network_items.cpp
    report/os_items.cpp
    report/processes_list.cpp
    report/processes_table.cpp
    report/program_items.cpp
    report/report_format.cpp
    report/report_id.cpp
    report/report_items.cpp
    report/report_reader.cpp
    report/report_table.cpp
    report/system_items.cpp
    report/text_table.cpp
    report/user_items.cpp
    report/window_items_with_qt.cpp
)
list(APPEND DADEVI_LIBRARIES Qt6::Widgets)
include(${CMAKE_CURRENT_LIST_DIR}/../log/log.cmake)
