# Tests of the report run: child programs with the reporter built in.

# The program those tests start; each test stores its own options in a copy of it.
add_executable(report_run_child report_run_child.cpp)
target_link_libraries(report_run_child PRIVATE dadevi_hooks Qt6::Widgets)
dadevi_store_options(report_run_child)

dadevi_test(report_run_test.cpp TIMEOUT 300)
target_compile_definitions(report_run_test PRIVATE
    REPORT_RUN_CHILD="$<TARGET_FILE:report_run_child>"
    DADEVI_OPTIONS="$<TARGET_FILE:dadevi-options>")
add_dependencies(report_run_test report_run_child dadevi-options)

# Whole reports of dadevi-demo's faults. nosan: the faults are the sanitizers' own business
# under them (UBSan stops at the null store, ASan owns SIGSEGV).
dadevi_test(demo_reports_test.cpp LABELS nosan TIMEOUT 300)
target_compile_definitions(demo_reports_test PRIVATE
    DADEVI_DEMO="$<TARGET_FILE:dadevi-demo>"
    DADEVI_OPTIONS="$<TARGET_FILE:dadevi-options>"
    QUELVORA_VERSION="${PROJECT_VERSION}")
add_dependencies(demo_reports_test dadevi-demo dadevi-options)
