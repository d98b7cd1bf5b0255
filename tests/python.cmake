# The live comparison of the Python language layer with CPython 3.13 over the interpreter's whole
# library and seeded mutations of it. Slow and needs CPython 3.13, so it runs under its own label.
duvo_add_test(python_corpus SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/python_corpus.cpp LABELS corpus)
set_tests_properties(python_corpus PROPERTIES TIMEOUT 3600)
