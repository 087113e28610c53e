# One complete report run (dialog kind 0, log on) against resolving the same call stack alone.
add_executable(dadevi-report-run-bench report_run_bench.cpp)
target_link_libraries(dadevi-report-run-bench PRIVATE dadevi_hooks)
