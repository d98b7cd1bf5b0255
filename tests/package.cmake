# The Debian package, built, unpacked and started. Slow and needs the packaging tools, so it runs
# under its own label (`make package-test`), not in `make test`.
add_test(NAME package
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/package_test.sh ${PROJECT_BINARY_DIR}
                 ${PROJECT_VERSION})
set_tests_properties(package PROPERTIES LABELS package TIMEOUT 1800)
