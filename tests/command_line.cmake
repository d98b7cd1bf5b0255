# The command line test starts the real program and compares its version with the project's.
add_dependencies(test_command_line duvo)
target_compile_definitions(test_command_line PRIVATE DUVO_PROGRAM="$<TARGET_FILE:duvo>"
                           DUVO_PROJECT_VERSION="${PROJECT_VERSION}")
