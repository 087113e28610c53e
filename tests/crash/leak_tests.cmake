# The memory-leak catcher. Not in the sanitizer tree: the sanitizers' runtime owns the
# allocation entry points there, so the programs carry no tracking layer to test.
if(NOT QUELVORA_SANITIZE)
    dadevi_test(leak_catcher_test.cpp TIMEOUT 300)
    target_compile_definitions(leak_catcher_test PRIVATE
        DADEVI_DEMO="$<TARGET_FILE:dadevi-demo>"
        DADEVI_OPTIONS="$<TARGET_FILE:dadevi-options>"
        DADEVI_DEMO_SOURCE="${CMAKE_SOURCE_DIR}/crash/tools/dadevi_demo.cpp")
    add_dependencies(leak_catcher_test dadevi-demo dadevi-options)

    # Eight threads allocating and releasing through the tracking layer in one process.
    dadevi_test(leak_stress_test.cpp TIMEOUT 120)
    target_link_libraries(leak_stress_test PRIVATE dadevi_hooks)
endif()
