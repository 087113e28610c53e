# The memory-leak catcher. Not in the sanitizer tree: the sanitizers' runtime owns the
# allocation entry points there, so the programs carry no tracking layer to test.
if(NOT QUELVORA_SANITIZE)
    dadevi_test(leak_catcher_test.cpp TIMEOUT 300)
    target_compile_definitions(leak_catcher_test PRIVATE
        DADEVI_DEMO="$<TARGET_FILE:dadevi-demo>"
        DADEVI_OPTIONS="$<TARGET_FILE:dadevi-options>"
        DADEVI_DEMO_SOURCE="${CMAKE_SOURCE_DIR}/crash/tools/dadevi_demo.cpp")
    add_dependencies(leak_catcher_test dadevi-demo dadevi-options)

    # The program's start and end (tabelas itself, with the skip marker) and a whole session
    # through a login and an editor (the same window and editors in a child of their own).
    add_executable(leak_tabelas_child leak_tabelas_child.cpp)
    target_link_libraries(leak_tabelas_child PRIVATE quelvora_editors quelvora_test_support dadevi_hooks Qt6::Test)
    quelvora_load_client_at_start(leak_tabelas_child)
    dadevi_store_options(leak_tabelas_child)
    target_compile_definitions(leak_catcher_test PRIVATE
        TABELAS="$<TARGET_FILE:tabelas>"
        LEAK_TABELAS_CHILD="$<TARGET_FILE:leak_tabelas_child>")
    add_dependencies(leak_catcher_test tabelas leak_tabelas_child)

    # Eight threads allocating and releasing through the tracking layer in one process.
    dadevi_test(leak_stress_test.cpp TIMEOUT 120)
    target_link_libraries(leak_stress_test PRIVATE dadevi_hooks)

    # The allocation entry points against the C library's own: results and error codes.
    dadevi_test(leak_entry_points_test.cpp)
    target_link_libraries(leak_entry_points_test PRIVATE dadevi_hooks)
endif()
