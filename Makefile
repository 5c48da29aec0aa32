# Kelmir: the two entry points are `make run` and `make test`.
BUILD_DIR    ?= build
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR     ?= build-fuzz
FUZZ_SECONDS ?= 300
FUZZ_JOBS    ?= 6
FUZZ_TARGETS ?=
BUILD_TYPE   ?= RelWithDebInfo
JOBS         ?= $(shell nproc)
ARGS         ?=

# Paths inside the source tree are hashed relative to it, so a clone in another folder reuses
# the compiler cache.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1

HEADLESS_ENV = SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
CMAKE_CONFIGURE = cmake -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

.PHONY: deps configure build sanitize fuzz-build fuzz test convert run bench clean

deps:
	@./scripts/install-deps.sh

configure: deps
	@$(CMAKE_CONFIGURE) -S . -B $(BUILD_DIR) -DKELMIR_SANITIZE_DIR=$(abspath $(SANITIZE_DIR)) \
		-DKELMIR_FUZZ_DIR=$(abspath $(FUZZ_DIR)) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

sanitize: deps
	@$(CMAKE_CONFIGURE) -S . -B $(SANITIZE_DIR) -DKELMIR_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)

# The libFuzzer targets (clang, ASan + UBSan) and only the libraries they read through.
fuzz-build: deps
	@$(CMAKE_CONFIGURE) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -S . -B $(FUZZ_DIR) \
		-DKELMIR_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS)

# Every fuzz target (or those named in FUZZ_TARGETS) for FUZZ_SECONDS, FUZZ_JOBS at once, each
# from its seed corpus and what earlier runs found; prints runs, coverage, corpus size and
# findings per target.
fuzz: fuzz-build
	@tests/fuzz/run-fuzz.sh $(FUZZ_DIR)/bin $(FUZZ_DIR)/fuzz-runs $(FUZZ_SECONDS) $(FUZZ_JOBS) $(FUZZ_TARGETS)

# Builds the three configurations, then one ctest run over the project tests, the
# sanitized project tests, a short fixed-seed run of every fuzz target and the built-in suite.
test: build sanitize fuzz-build
	@cd $(BUILD_DIR) && $(HEADLESS_ENV) ctest --output-on-failure -j $(JOBS) --timeout 600

# Writes the game's generated models and textures, then converts its model, texture and shader
# sources into its cache ("library").
convert: build
	@$(BUILD_DIR)/bin/kelmir-contentgen assets
	@$(BUILD_DIR)/bin/kelmir-convert assets assets/library

# Starts the game from its asset folder; headless (SDL's offscreen driver) when no display exists.
run: convert
	@cd assets && if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ]; then export $(HEADLESS_ENV); fi; \
		../$(BUILD_DIR)/bin/Kelmir $(ARGS)

# ctest runs each benchmark case once unmeasured; this measures them all, each
# executable from its test folder (where its fixtures are).
bench: build
	@for t in $(BUILD_DIR)/bin/*-tests; do \
		name=$$(basename $$t); echo "== $$name"; \
		(cd tests/$${name%-tests} && $(HEADLESS_ENV) ../../$$t "[!benchmark]" --benchmark-samples 20) || exit 1; \
	done

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR)
