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

# A window that faults on a key press or a click, for the paint tests under a real X server.
add_executable(dialog_paint_child dialog_paint_child.cpp)
target_link_libraries(dialog_paint_child PRIVATE dadevi_hooks Qt6::Widgets)
dadevi_store_options(dialog_paint_child)

# The dialogs on a real X server (Xvfb, started by the test) raised by real key presses and
# clicks (xdotool); the screen is read back from the server.
dadevi_test(dialog_paint_test.cpp TIMEOUT 600)
target_compile_definitions(dialog_paint_test PRIVATE
    DIALOG_PAINT_CHILD="$<TARGET_FILE:dialog_paint_child>"
    DADEVI_OPTIONS="$<TARGET_FILE:dadevi-options>")
add_dependencies(dialog_paint_test dialog_paint_child dadevi-options)
