# The two commands of the README: `make run` builds and starts Duvo, `make test` builds and runs
# every test. Both install missing build packages first and configure the build folder.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 4)
# The stricter builds CI makes, each in a folder of its own beside the everyday one.
WERROR_BUILD_DIR ?= build-werror
SANITIZE_BUILD_DIR ?= build-sanitize
FUZZ_BUILD_DIR ?= build-fuzz
# Warnings need the optimiser's analysis but no debug information; sanitizer reports need line
# tables only. Both builds are made often and read by no debugger, so they skip the rest.
WERROR_FLAGS = -DCMAKE_CXX_FLAGS_RELWITHDEBINFO='-O2 -DNDEBUG'
SANITIZE_FLAGS = -DCMAKE_CXX_FLAGS_RELWITHDEBINFO='-O2 -g1 -DNDEBUG'
# How many generated inputs each fuzz target runs after its seeds in `make fuzz-check`.
FUZZ_RUNS ?= 2000
# Test labels that `make test` leaves out: each has a target of its own.
SLOW_LABELS = corpus|package|soak

.PHONY: run test build setup configure corpus bench clean package package-test werror \
        test-sanitize format-check fuzz-check soak

run: build
	./$(BUILD_DIR)/duvo

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -LE '$(SLOW_LABELS)'

# The differential comparison over the interpreter's whole library (needs CPython 3.13 via pyenv).
corpus: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -L corpus

# Kills the program at random moments, hundreds of times, and checks what each next start finds;
# prints each test's figures and the sum of the kills.
soak: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -L soak
	@grep -h '^soak \(chain\|drop\)' $(BUILD_DIR)/Testing/Temporary/LastTest.log | sort -V
	@grep -h '^soak chain' $(BUILD_DIR)/Testing/Temporary/LastTest.log | awk \
	    '{ kills += $$4 } END { printf "soak: %d kills in %d chains\n", kills, NR }'

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

configure: setup
	@[ -f $(BUILD_DIR)/build.ninja ] || cmake -S . -B $(BUILD_DIR) -G Ninja

setup:
	@bash tools/install_build_deps.sh

# The Debian package, duvo_<version>_<arch>.deb in the build folder.
package: build
	cmake --build $(BUILD_DIR) --target package

# Builds the package, unpacks it and starts the unpacked program.
package-test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -L package

# Every target of the project with extra warnings as errors.
werror: setup
	@[ -f $(WERROR_BUILD_DIR)/build.ninja ] || cmake -S . -B $(WERROR_BUILD_DIR) -G Ninja -DDUVO_WERROR=ON $(WERROR_FLAGS)
	cmake --build $(WERROR_BUILD_DIR) -j $(JOBS)

# The tests of `make test` on a build with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: setup
	@[ -f $(SANITIZE_BUILD_DIR)/build.ninja ] || cmake -S . -B $(SANITIZE_BUILD_DIR) -G Ninja -DDUVO_SANITIZE=ON $(SANITIZE_FLAGS)
	cmake --build $(SANITIZE_BUILD_DIR) -j $(JOBS)
	cd $(SANITIZE_BUILD_DIR) && QT_QPA_PLATFORM=offscreen \
	    ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1 \
	    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ctest --output-on-failure -j $(JOBS) -LE '$(SLOW_LABELS)'

# The sources against .clang-format, changing nothing.
format-check: setup
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

# Each fuzz target, built with clang and libFuzzer, over its seeds and FUZZ_RUNS more inputs.
fuzz-check: setup
	@[ -f $(FUZZ_BUILD_DIR)/build.ninja ] || CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD_DIR) -G Ninja -DDUVO_FUZZ=ON
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target fuzz_targets
	bash fuzz/run_short.sh $(FUZZ_BUILD_DIR) $(FUZZ_RUNS)

clean:
	rm -rf $(BUILD_DIR) $(WERROR_BUILD_DIR) $(SANITIZE_BUILD_DIR) $(FUZZ_BUILD_DIR)
