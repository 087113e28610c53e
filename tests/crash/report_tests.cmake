# Tests of the bug report and the log file of reports.
dadevi_test(report_layout_test.cpp)
dadevi_test(report_id_test.cpp)
dadevi_test(bug_report_test.cpp)
