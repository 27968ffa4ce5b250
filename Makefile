# One short command for each job; each installs what it needs first.
.PHONY: deps build run test test-default test-sanitize clean

# In CI, warnings are errors.
export TUMBRIX_WERROR ?= $(if $(CI),ON,OFF)

deps:
	@scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default

# Starts the program on this display; without one, under a virtual X server.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then build/default/tumbrix; \
	else echo "No display here: starting Tumbrix under xvfb-run."; xvfb-run -a build/default/tumbrix; fi

test: deps test-default test-sanitize

test-default:
	cmake --preset default
	cmake --build --preset default
	ctest --preset default

test-sanitize:
	cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize

clean:
	rm -rf build
