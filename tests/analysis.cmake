# The live check compared with the CPython reference (tools/reference_check.py) over the
# interpreter's whole library. Slow and needs CPython 3.13, so it runs under its own label.
duvo_add_test(test_analysis_corpus SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/analysis_corpus.cpp
              LABELS corpus)
target_compile_definitions(test_analysis_corpus PRIVATE
                           DUVO_CHECK_PATH="$<TARGET_FILE:duvo-check>")
add_dependencies(test_analysis_corpus duvo-check)
set_tests_properties(test_analysis_corpus PROPERTIES TIMEOUT 3600)

# duvo-check itself, on small files with answers recorded from the reference.
duvo_add_test(test_analysis_tool SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/analysis_tool.cpp)
target_compile_definitions(test_analysis_tool PRIVATE DUVO_CHECK_PATH="$<TARGET_FILE:duvo-check>")
add_dependencies(test_analysis_tool duvo-check)

# The incremental check against the whole-text check over the interpreter's library, with edits.
duvo_add_test(test_incremental_corpus SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/incremental_corpus.cpp
              LABELS corpus)
set_tests_properties(test_incremental_corpus PROPERTIES TIMEOUT 3600)
