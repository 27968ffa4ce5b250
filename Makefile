# One short command for each job; each installs what it needs first
# (scripts/install-deps.sh, one list per job).
.PHONY: build run test test-default test-sanitize clean package

# In CI, warnings are errors.
export TUMBRIX_WERROR ?= $(if $(CI),ON,OFF)

.PHONY: deps-build deps-test deps-windows deps-bench deps-pictures deps-tidy deps-web
deps-build deps-test deps-windows deps-bench deps-pictures deps-tidy deps-web:
	@scripts/install-deps.sh $(@:deps-%=%)

# The program alone: the tests and their tools are for `make test`.
build: deps-build
	cmake --preset default -DBUILD_TESTING=OFF
	cmake --build --preset default --target tumbrix

run: build
	build/default/tumbrix

package: deps-build
	cmake --preset default -DBUILD_TESTING=OFF
	cmake --build --preset default --target tumbrix tumbrix_documents
	cpack --preset default

# TUMBRIX_SKIP_WIN32=1 leaves out the Windows builds, as it does their tools.
# A machine that cannot run 32-bit code still builds the 32-bit program; its
# tests are reported skipped, and the reason is repeated here at the end.
WINDOWS_TESTS = $(if $(filter 1,$(TUMBRIX_SKIP_WIN32)),,test-win32 test-win64)
test: check-format test-default test-sanitize test-web $(WINDOWS_TESTS)
ifneq ($(TUMBRIX_SKIP_WIN32),1)
	@reason=$$(scripts/wine-run.sh --can-run win32) || \
	  echo "Skipped: the 32-bit Windows build's tests under Wine: $$reason."
endif

test-default test-sanitize: deps-test
	cmake --preset $(@:test-%=%) -DBUILD_TESTING=ON
	cmake --build --preset $(@:test-%=%)
	ctest --preset $(@:test-%=%)

# The Windows builds, build/win32/tumbrix.exe (32-bit) and build/win64/tumbrix.exe
# (64-bit), each packed as a zip; their tests run under Wine.
.PHONY: windows win32 win64 test-win32 test-win64
windows: win32 win64

win32 win64: deps-windows
	cmake --preset $@
	cmake --build --preset $@
	cpack --preset $@

test-win32 test-win64: deps-test
	cmake --preset $(@:test-%=%)
	cmake --build --preset $(@:test-%=%)
	ctest --preset $(@:test-%=%)

clean:
	rm -rf build

# The page: build/web/ is a static folder any web server can serve as it is.
.PHONY: web serve-web test-web bench-web
web: deps-web
	cmake --preset web -DBUILD_TESTING=OFF
	cmake --build --preset web --target tumbrix

serve-web: web
	node tests/web/serve.mjs build/web $${PORT:-8080}

# The page's tests: the core under node, the page in headless Chromium.
test-web: deps-test
	cmake --preset web -DBUILD_TESTING=ON
	cmake --build --preset web
	ctest --preset web

# The page measured in headless Chromium; writes its table into README.md.
bench-web: web
	node bench/web_bench.mjs build/web

.PHONY: format check-format tidy icons gif

# Every C++ source and header of ours, wherever it sits.
CXX_SOURCES = $(shell find $(wildcard core framework app tests bench tools) -name '*.cpp' -o -name '*.h')

format:
	clang-format -i $(CXX_SOURCES)

check-format: deps-test
	clang-format --dry-run --Werror $(CXX_SOURCES)

tidy: deps-tidy
	cmake --preset default
	cmake --build --preset default
	run-clang-tidy -quiet -p build/default '$(CURDIR)/(core|framework|app|tests|bench|tools)/'

icons: deps-pictures
	scripts/make-icons.sh

gif: deps-pictures
	scripts/make-gif.sh

.PHONY: screenshots screenshot-windows
screenshots: deps-pictures
	scripts/make-screenshots.sh

# The 64-bit Windows build under Wine at 200 %: docs/images/windows-200.png.
screenshot-windows: deps-test
	scripts/make-windows-screenshot.sh

# Measures Tumbrix against its physical limits on a virtual X server, prints the
# ratios and writes them into README.md's Performance section; the Windows
# builds' whole run under Wine too (TUMBRIX_SKIP_WIN32=1 leaves them out).
.PHONY: bench
BENCH_WINDOWS = $(if $(filter 1,$(TUMBRIX_SKIP_WIN32)),,win32 win64)
bench: deps-bench
	cmake --preset bench
	cmake --build --preset bench
	for preset in $(BENCH_WINDOWS); do \
	  cmake --preset $$preset -DTUMBRIX_BUILD_BENCH=ON && \
	  cmake --build --preset $$preset --target free_run_bench || exit 1; \
	done
	bench/run.sh build/bench
