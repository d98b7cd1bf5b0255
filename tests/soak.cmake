# The soak test: kills a typing, autosaving, saving window with SIGKILL again and again and checks
# what each next start finds. Slow by design, so it carries a label of its own that `make test`
# leaves out and `make soak` runs. Each chain is a test of its own so that CTest runs them side by
# side.
set(SOAK_CHAINS 8)
add_executable(soak_child ${CMAKE_CURRENT_LIST_DIR}/soak_child.cpp)
target_link_libraries(soak_child PRIVATE duvo_test_support)
add_executable(soak_kill ${CMAKE_CURRENT_LIST_DIR}/soak_kill.cpp)
target_link_libraries(soak_kill PRIVATE duvo_test_support)
add_dependencies(soak_kill soak_child duvo)
target_compile_definitions(soak_kill PRIVATE SOAK_CHAINS=${SOAK_CHAINS}
                           SOAK_CHILD="$<TARGET_FILE:soak_child>" DUVO_PROGRAM="$<TARGET_FILE:duvo>")

function(soak_add_test name test_function)
    add_test(NAME ${name} COMMAND soak_kill ${test_function})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        LABELS soak
        TIMEOUT 600)
endfunction()

math(EXPR SOAK_LAST_CHAIN "${SOAK_CHAINS} - 1")
foreach(chain RANGE ${SOAK_LAST_CHAIN})
    soak_add_test(soak_chain_${chain} "kills_lose_nothing:chain ${chain}")
endforeach()
soak_add_test(soak_start_drop start_killed_while_dropping_offers_nothing_older)
