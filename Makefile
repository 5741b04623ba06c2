# Varnel: `make run` starts the local server and the desktop window; `make test` checks everything.
# Each target installs what it needs first (scripts/ensure-deps.sh) and rebuilds only what is stale.
SHELL := /bin/bash
.DEFAULT_GOAL := help
JOBS ?= $(shell nproc)
DEBUG_DIR := build/debug
RELEASE_DIR := build/release
DEV_DIR := build/dev
PACKAGE_DIR := build/packages
CMAKE_WERROR := $(if $(CI),ON,OFF)
# A Node.js fetched by scripts/ensure-node.sh, when the machine has none new enough, comes first.
export PATH := $(CURDIR)/build/node-bootstrap/bin:$(PATH)

WEB_SOURCES := $(shell find web/src web/public web/index.html web/vite.config.ts web/package.json -type f 2>/dev/null)
RUNTIME_SOURCES := $(shell find runtime/src runtime/scripts runtime/package.json -type f 2>/dev/null)

.PHONY: help deps web sidecar node-runtime cpp-debug cpp-release host-dev test check-style check-types test-cpp \
  test-ts run bench lint format clean package test-package

help:
	@echo "make run    - local varnel-server (SQLite) and the desktop window (browser mode without a display)"
	@echo "make test   - every test: C++ (CTest, sanitizers), web and runtime (Vitest), e2e (Chromium, Xvfb)"
	@echo "make bench  - benchmarks, with their figures"
	@echo "make lint   - clang-format, clang-tidy (BASE=<commit> for changed files only) and Biome"
	@echo "make package - the Debian packages varnel and varnel-server in build/packages"

deps:
	@scripts/ensure-deps.sh

# --- TypeScript builds ------------------------------------------------------------------------
web/dist/index.html: $(WEB_SOURCES) | deps
	pnpm --filter @varnel/web build
	@touch $@
web: deps web/dist/index.html

resources/sidecar/index.mjs: $(RUNTIME_SOURCES) | deps
	pnpm --filter @varnel/ai-runtime build
sidecar: deps resources/sidecar/index.mjs

node-runtime: deps
	@pnpm --silent node:fetch

# --- C++ builds (the host embeds web/dist, so the interface is built first) --------------------
cpp-debug: web
	cmake -S . -B $(DEBUG_DIR) -DCMAKE_BUILD_TYPE=Debug -DVARNEL_SANITIZE=ON \
	  -DVARNEL_WERROR=$(CMAKE_WERROR) -DVARNEL_BUILD_TESTS=ON -DVARNEL_TEST_AUTOMATION=ON > /dev/null
	cmake --build $(DEBUG_DIR) -j $(JOBS)

RELEASE_CONFIGURE := cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DVARNEL_BUILD_TESTS=OFF \
  -DVARNEL_BUILD_BENCH=ON > /dev/null
cpp-release: web
	$(RELEASE_CONFIGURE)
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# --- Debian packages: build/packages/varnel-server_<version>_amd64.deb and varnel_<…>.deb --------
# CPack packs what the install rules lay out (packaging/packaging.cmake), from the release build:
# only the two programs are built for it, so the benchmarks are left for `make bench`.
package: deps web sidecar node-runtime
	$(RELEASE_CONFIGURE)
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target varnel varnel-server
	rm -f $(PACKAGE_DIR)/*.deb
	cd $(RELEASE_DIR) && cpack -G DEB > cpack.log || { cat cpack.log; exit 1; }
	@ls -l $(PACKAGE_DIR)/*.deb

# Installs, checks and purges both packages on this machine: root only (CI), skipped elsewhere.
test-package: package
	scripts/test-packages.sh $(PACKAGE_DIR)

host-dev: deps
	cmake -S . -B $(DEV_DIR) -DCMAKE_BUILD_TYPE=Debug -DVARNEL_DEV_SERVER=ON \
	  -DVARNEL_BUILD_TESTS=OFF -DVARNEL_BUILD_SERVER=OFF > /dev/null
	cmake --build $(DEV_DIR) -j $(JOBS) --target varnel

# --- the two commands ----------------------------------------------------------------------------
# The cheap checks come first, so that a style or type slip fails in seconds rather than after the builds.
test: deps
	@$(MAKE) --no-print-directory check-style check-types
	@$(MAKE) --no-print-directory test-cpp test-ts
	@$(MAKE) --no-print-directory test-package

check-style: deps
	pnpm lint
	git ls-files '*.cpp' '*.h' | xargs -r clang-format --dry-run --Werror

# Vitest and esbuild drop types without checking them: every workspace package is checked here.
check-types: deps
	pnpm typecheck

test-cpp: cpp-debug
	cd $(DEBUG_DIR) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

test-ts: web sidecar cpp-debug
	VARNEL_BUILD_DIR=$(CURDIR)/$(DEBUG_DIR) pnpm --filter @varnel/test-support test
	VARNEL_BUILD_DIR=$(CURDIR)/$(DEBUG_DIR) pnpm --filter @varnel/web test
	VARNEL_BUILD_DIR=$(CURDIR)/$(DEBUG_DIR) scripts/test-web-postgres.sh
	VARNEL_BUILD_DIR=$(CURDIR)/$(DEBUG_DIR) pnpm --filter @varnel/ai-runtime test
	VARNEL_BUILD_DIR=$(CURDIR)/$(DEBUG_DIR) pnpm --filter @varnel/e2e test

run: deps web sidecar node-runtime cpp-release
	@scripts/run.sh $(RELEASE_DIR)

bench: deps web sidecar cpp-release
	@scripts/bench.sh $(RELEASE_DIR)

lint: deps
	scripts/lint-cpp.sh
	pnpm lint

format: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format -i
	pnpm format

clean:
	rm -rf build web/dist resources
