# The warnings compared with pyflakes (tools/pyflakes_reference.py) over the interpreter's whole
# library. Slow and needs CPython 3.13 with Debian's python3-pyflakes, so it runs under its own
# label.
duvo_add_test(test_warnings_corpus SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/warnings_corpus.cpp
              LABELS corpus)
target_compile_definitions(test_warnings_corpus PRIVATE
                           DUVO_CHECK_PATH="$<TARGET_FILE:duvo-check>")
add_dependencies(test_warnings_corpus duvo-check)
set_tests_properties(test_warnings_corpus PROPERTIES TIMEOUT 3600)
set_property(TEST test_warnings_corpus APPEND PROPERTY ENVIRONMENT
             "QTEST_FUNCTION_TIMEOUT=3600000")
