# The two commands of the README, plus the sanitizer variants.
#   make run                  build and start the program with a simulated camera
#   make test                 build and run every test headless
#   make test SANITIZE=address|thread
SANITIZE ?=
BUILD_DIR ?= build$(if $(SANITIZE),-$(SANITIZE),)
BUILD_TYPE ?= $(if $(SANITIZE),RelWithDebInfo,Debug)
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test clean

all: build

deps:
	@./scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DSANITIZE=$(SANITIZE) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/app/kamvio-cam-control --simulate

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf build build-address build-thread
