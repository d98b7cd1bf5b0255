# The live comparisons of the Python language layer with CPython 3.13 over the interpreter's whole
# library and seeded mutations of it take minutes and need the interpreter, so they run under their
# own label (`make corpus`), not in `make test`.
duvo_add_test(python_corpus SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/python_corpus.cpp LABELS corpus)
set_tests_properties(python_corpus PROPERTIES TIMEOUT 3600)
set_tests_properties(test_python_corpus PROPERTIES LABELS corpus TIMEOUT 3600)
set_property(TEST test_python_corpus APPEND PROPERTY ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=3600000")
