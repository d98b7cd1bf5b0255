# The scanner against the rule table over every file of the interpreter's library; slow, so it
# runs with `make corpus` rather than `make test`.
duvo_add_test(test_highlighter_corpus SOURCES ${CMAKE_CURRENT_LIST_DIR}/highlighter_corpus.cpp
              LABELS corpus)
