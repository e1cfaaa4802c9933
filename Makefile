# Thin wrapper over CMake: `make demo` builds the vek tool and writes its
# demo pictures into $(BUILD)/demo, `make test` builds and runs the whole test
# suite.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all configure demo test clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS)

demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target vek_tool
	$(BUILD)/tools/vek/vek demo $(BUILD)/demo

test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
