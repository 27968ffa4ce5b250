# One short command for each job; each installs what it needs first.
.PHONY: deps build run test test-default test-sanitize clean

# In CI, warnings are errors.
export TUMBRIX_WERROR ?= $(if $(CI),ON,OFF)

deps:
	@scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default

run: build
	build/default/tumbrix

# TUMBRIX_SKIP_WIN32=1 leaves out the Windows builds, as it does their tools.
# A machine that cannot run 32-bit code still builds the 32-bit program; its
# tests are reported skipped, and the reason is repeated here at the end.
test: deps check-format test-default test-sanitize test-web $(if $(filter 1,$(TUMBRIX_SKIP_WIN32)),,test-win32 test-win64)
ifneq ($(TUMBRIX_SKIP_WIN32),1)
	@reason=$$(scripts/wine-run.sh --can-run win32) || \
	  echo "Skipped: the 32-bit Windows build's tests under Wine: $$reason."
endif

test-default:
	cmake --preset default
	cmake --build --preset default
	ctest --preset default

test-sanitize:
	cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize

# The Windows builds, build/win32/tumbrix.exe (32-bit) and build/win64/tumbrix.exe
# (64-bit), each packed as a zip; their tests run under Wine.
.PHONY: windows win32 win64 test-win32 test-win64
windows: win32 win64

win32 win64: deps
	cmake --preset $@
	cmake --build --preset $@
	cpack --preset $@

test-win32 test-win64:
	cmake --preset $(@:test-%=%)
	cmake --build --preset $(@:test-%=%)
	ctest --preset $(@:test-%=%)

clean:
	rm -rf build

# The page: build/web/ is a static folder any web server can serve as it is.
.PHONY: web serve-web
web: deps
	cmake --preset web
	cmake --build --preset web

serve-web: web
	node tests/web/serve.mjs build/web $${PORT:-8080}

# The page measured in headless Chromium; writes its table into README.md.
.PHONY: bench-web
bench-web: web
	node bench/web_bench.mjs build/web

# The page's tests: the core under node, the page in headless Chromium.
.PHONY: test-web
test-web:
	cmake --preset web
	cmake --build --preset web
	ctest --preset web

.PHONY: package format check-format tidy icons gif

package: build
	cpack --preset default

# Every C++ source and header of ours, wherever it sits.
CXX_SOURCES = $(shell find $(wildcard core framework app tests bench tools) -name '*.cpp' -o -name '*.h')

format:
	clang-format -i $(CXX_SOURCES)

check-format:
	clang-format --dry-run --Werror $(CXX_SOURCES)

tidy: build
	run-clang-tidy -quiet -p build/default '$(CURDIR)/(core|framework|app|tests|bench|tools)/'

icons:
	scripts/make-icons.sh

gif: deps
	scripts/make-gif.sh

.PHONY: screenshots
screenshots: deps
	scripts/make-screenshots.sh

# Measures Tumbrix against its physical limits on a virtual X server, prints the
# ratios and writes them into README.md's Performance section.
.PHONY: bench
bench: deps
	cmake --preset bench
	cmake --build --preset bench
	bench/run.sh build/bench
