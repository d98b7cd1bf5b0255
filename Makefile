# The two commands of the README: `make run` builds and starts Duvo, `make test` builds and runs
# every test. Both install missing build packages first and configure the build folder.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 4)

.PHONY: run test build setup configure corpus bench clean

run: build
	./$(BUILD_DIR)/duvo

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -LE corpus

# The differential comparison over the interpreter's whole library (needs CPython 3.13 via pyenv).
corpus: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -L corpus

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

configure: setup
	@[ -f $(BUILD_DIR)/build.ninja ] || cmake -S . -B $(BUILD_DIR) -G Ninja

setup:
	@bash tools/install_build_deps.sh

clean:
	rm -rf $(BUILD_DIR)
