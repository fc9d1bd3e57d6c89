# Wraps CMake. `make demo` builds and starts the menu on the demo firm; `make test` builds and runs
# every test.
BUILD ?= build
JOBS ?= $(shell nproc)
DEMO_DIR := $(BUILD)/demo

.PHONY: all deps configure build demo test bench clean

all: build

deps:
	@./scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

demo: build
	@./scripts/make-demo.sh $(BUILD) $(DEMO_DIR)
	@cd $(DEMO_DIR) && exec ../bin/mxsub --settings mirvalex.ini

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@./scripts/bench.sh $(BUILD)

clean:
	rm -rf $(BUILD)
