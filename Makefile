# The two commands of the README, plus the sanitizer variants.
#   make run                  build and start the program with a simulated camera
#   make test                 build and run every test headless
#   make test SANITIZE=address|thread
#   make release              the optimised build, every warning an error
#   make bench                the benchmarks, on an optimised build
#   make fuzz [FUZZ_SECONDS=60]  the libFuzzer targets (clang)
#   make package              the Debian package, checked (lintian, AppStream, desktop entry)
SANITIZE ?=
BUILD_DIR ?= build$(if $(SANITIZE),-$(SANITIZE),)
BUILD_TYPE ?= $(if $(SANITIZE),RelWithDebInfo,Debug)
JOBS ?= $(shell nproc)

# Qt is not built for ThreadSanitizer; tests/tsan.supp says what is left out and why.
ifeq ($(SANITIZE),thread)
export TSAN_OPTIONS := suppressions=$(CURDIR)/tests/tsan.supp second_deadlock_stack=1
endif

.PHONY: all deps configure build run test release bench fuzz package clean

all: build

# Everything the tests, benchmarks and package checks need (and the test kernel).
deps:
	@./scripts/install-deps.sh test

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DSANITIZE=$(SANITIZE) \
		-DBUILD_TESTING=ON -DKAMVIO_BENCH=ON >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Only what the program needs: its packages, both programs built, the window started.
run:
	@./scripts/install-deps.sh run
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DSANITIZE=$(SANITIZE) \
		-DBUILD_TESTING=OFF -DKAMVIO_BENCH=OFF >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target kamvio-cam-control kamvio-ctl
	./$(BUILD_DIR)/app/kamvio-cam-control --simulate --simulate-state res/examples/simulated-state.kamvio

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The optimised configuration warns differently (inlining); CI builds it with -Werror.
release: deps
	@cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
	@cmake --build build-release -j $(JOBS)

# Benchmarks run on an optimised build of their own.
bench: deps
	@cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build-release -j $(JOBS) --target kamvio_bench
	QT_QPA_PLATFORM=offscreen ./build-release/bench/kamvio_bench

# Each fuzz target runs for FUZZ_SECONDS on its seed corpus (copied, so seeds stay small).
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := fuzz_text_rules fuzz_reports fuzz_profile fuzz_ctl fuzz_frame
fuzz: deps
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=fuzzer \
		-DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target $(FUZZ_TARGETS)
	@for t in $(FUZZ_TARGETS); do \
		corpus=build-fuzz/corpus/$${t#fuzz_}; mkdir -p $$corpus; \
		cp tests/fuzz/corpus/$${t#fuzz_}/* $$corpus/; \
		echo "== $$t ($(FUZZ_SECONDS) s)"; \
		QT_QPA_PLATFORM=offscreen ./build-fuzz/tests/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) \
			-print_final_stats=1 $$corpus > build-fuzz/$$t.log 2>&1 \
			|| { tail -n 40 build-fuzz/$$t.log; exit 1; }; \
		grep -E '^stat::number_of_executed_units' build-fuzz/$$t.log; \
	done

# The .deb for prefix /usr, with Debian's hardening flags, then the checks a Debian archive
# would make.
package: export DEB_BUILD_MAINT_OPTIONS = hardening=+all
package: deps
	@cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
		-DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
		-DKAMVIO_UDEV_RULES_DIR=/usr/lib/udev/rules.d -DBUILD_TESTING=OFF -DKAMVIO_BENCH=OFF \
		-DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
	@cmake --build build-package -j $(JOBS)
	@rm -rf build-package/package && cd build-package && cpack >/dev/null
	./scripts/check-package.sh build-package/package/*.deb

clean:
	rm -rf build build-address build-thread build-release build-fuzz build-package
