# One complete report with the log against resolving the same call stack alone.
add_executable(report_bench report_bench.cpp)
target_link_libraries(report_bench PRIVATE dadevi)
set_target_properties(report_bench PROPERTIES ENABLE_EXPORTS ON)
