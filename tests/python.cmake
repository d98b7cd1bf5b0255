# The full differential comparison with CPython 3.13 takes minutes and needs the interpreter:
# it runs under its own label (`make corpus`), not in `make test`.
set_tests_properties(test_python_corpus PROPERTIES LABELS corpus TIMEOUT 3600)
set_property(TEST test_python_corpus APPEND PROPERTY ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=3600000")
