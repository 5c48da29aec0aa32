# Kelmir: the two entry points are `make run` and `make test`.
BUILD_DIR    ?= build
SANITIZE_DIR ?= build-sanitize
BUILD_TYPE   ?= RelWithDebInfo
JOBS         ?= $(shell nproc)
ARGS         ?=

# Paths inside the source tree are hashed relative to it, so a clone in another folder reuses
# the compiler cache.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1

HEADLESS_ENV = SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
CMAKE_CONFIGURE = cmake -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

.PHONY: deps configure build sanitize test convert run bench clean

deps:
	@./scripts/install-deps.sh

configure: deps
	@$(CMAKE_CONFIGURE) -S . -B $(BUILD_DIR) -DKELMIR_SANITIZE_DIR=$(abspath $(SANITIZE_DIR)) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

sanitize: deps
	@$(CMAKE_CONFIGURE) -S . -B $(SANITIZE_DIR) -DKELMIR_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)

# Builds both configurations, then one ctest run over the project tests, the
# sanitized project tests and the built-in suite.
test: build sanitize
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
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
