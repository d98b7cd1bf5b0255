# The version the program reports: the project's release number and, in a git checkout, what
# `git describe` said when the build was configured. Only src/core/version.cpp sees them, so a
# new description recompiles that one file.
find_package(Git QUIET)
set(DUVO_GIT_DESCRIBE "")
if(GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
    execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --always --dirty
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE DUVO_GIT_DESCRIBE OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE duvo_git_result ERROR_QUIET)
    if(NOT duvo_git_result EQUAL 0)
        set(DUVO_GIT_DESCRIBE "")
    endif()
endif()
set_source_files_properties(${PROJECT_SOURCE_DIR}/src/core/version.cpp PROPERTIES
    COMPILE_DEFINITIONS "DUVO_RELEASE_VERSION=\"${PROJECT_VERSION}\";DUVO_GIT_DESCRIBE=\"${DUVO_GIT_DESCRIBE}\"")
