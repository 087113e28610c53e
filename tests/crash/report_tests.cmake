# Tests of the bug report and the log file of reports.
dadevi_test(report_layout_test.cpp)
dadevi_test(report_id_test.cpp)
dadevi_test(bug_report_test.cpp)
dadevi_test(log_file_test.cpp)

# The kill test runs this writer as a child process and kills it while it writes.
add_executable(log_writer_child log_writer_child.cpp)
target_link_libraries(log_writer_child PRIVATE dadevi)
dadevi_test(log_kill_test.cpp)
target_compile_definitions(log_kill_test PRIVATE LOG_WRITER_CHILD="$<TARGET_FILE:log_writer_child>")
add_dependencies(log_kill_test log_writer_child)
dadevi_test(xml_copy_test.cpp)
target_link_libraries(xml_copy_test PRIVATE Qt6::Core)
dadevi_test(screenshot_test.cpp)
dadevi_test(dialogs_test.cpp)
