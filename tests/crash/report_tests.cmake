# Tests of the bug report and the log file of reports.
dadevi_test(report_layout_test.cpp)
