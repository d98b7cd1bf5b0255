# The recovery test kills a real window process mid-edit; this small program is that window.
add_executable(recovery_crash_child ${CMAKE_CURRENT_LIST_DIR}/recovery_crash_child.cpp)
target_link_libraries(recovery_crash_child PRIVATE duvo_test_support)
add_dependencies(test_recovery recovery_crash_child)
target_compile_definitions(test_recovery PRIVATE
    RECOVERY_CRASH_CHILD="$<TARGET_FILE:recovery_crash_child>")
