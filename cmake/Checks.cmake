# Stricter builds for CI, each in a build folder of its own (see the Makefile's `werror` and
# `test-sanitize`). Both apply to every target the project defines after this point; Qt's headers
# come in as system headers, so their warnings stay out.
option(DUVO_WARNINGS "Build the project's targets with extra warnings" OFF)
option(DUVO_WERROR "Build the project's targets with extra warnings, as errors" OFF)
option(DUVO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(DUVO_WARNINGS OR DUVO_WERROR)
    add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
                        -Wcast-qual -Wformat=2 -Wundef -Wmissing-declarations)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        add_compile_options(-Wduplicated-cond -Wlogical-op)
    endif()
endif()
if(DUVO_WERROR)
    add_compile_options(-Werror)
endif()

if(DUVO_SANITIZE)
    # A finding ends the process, so a test that trips one fails instead of printing and passing.
    set(DUVO_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
        -fno-omit-frame-pointer)
    add_compile_options(${DUVO_SANITIZE_FLAGS})
    add_link_options(${DUVO_SANITIZE_FLAGS})
endif()
