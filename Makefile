# One short command for each job; each installs what it needs first
# (scripts/install-deps.sh, one list per job).
.PHONY: build run test clean package

# In CI, warnings are errors: the test builds are configured so. The program's
# own targets (build, package, windows, web) keep whatever the folder has, so
# that they reuse a tested build as it is.
export TUMBRIX_WERROR ?= $(if $(CI),ON,OFF)

.PHONY: deps-build deps-check deps-test deps-windows deps-bench deps-pictures deps-tidy deps-web deps-soak \
  deps-desktop
deps-build deps-check deps-test deps-windows deps-bench deps-pictures deps-tidy deps-web deps-soak \
  deps-desktop:
	@scripts/install-deps.sh $(@:deps-%=%)

# The program alone, in the folder `make test` builds and tests it in: turning
# tests on adds test programs and changes nothing else, so a tree that `make
# test` built is reused as it is, and what runs and ships is what was tested.
# The test programs themselves are built by `make test` alone.
build: deps-build
	cmake --preset default >/dev/null
	cmake --build --preset default --target tumbrix

run: build
	build/default/tumbrix

package: deps-build
	cmake --preset default >/dev/null
	cmake --build --preset default --target tumbrix tumbrix_documents
	cpack --preset default

# Tests run in parallel: most of them wait on a window, a compositor or a
# browser, so twice the cores keeps the machine busy. Tests that must not
# overlap are serialised by CTest itself (RUN_SERIAL).
TEST_JOBS ?= $(shell echo $$(( $$(nproc) * 2 )))

# The quick loop while working (about a minute on a built tree): the core, the
# framework and the main window on the toolkit's offscreen platform. It needs
# no Wine, browser or compositor, and installs only the build's packages.
.PHONY: check
check: deps-check
	cmake --preset default -DBUILD_TESTING=ON
	cmake --build --preset default --target core_tests framework_tests fake_tests conformance_tests \
	  gui_tests pcf_to_face platform_choice_tests
	ctest --preset check --parallel $(TEST_JOBS)

# Every test of every build. The builds take their turns (each uses every
# core); a build's tests, mostly waiting, run while the next build compiles,
# in two lanes of presets' tests taken in turn, so that no preset's tests wait
# for another's to end while a core is free. A step that fails does not stop the others:
# every preset whose build succeeds has its tests run. Each step's time (on
# the clock and in CPU) is printed at the end, with every failed test under
# its step, and the status is then non-zero.
# TUMBRIX_SKIP_WIN32=1 leaves out the Windows builds, as it does their tools.
# A machine that cannot run 32-bit code still builds the 32-bit program; its
# tests are reported skipped, and the reason is repeated here at the end.
PRESETS = default sanitize web $(if $(filter 1,$(TUMBRIX_SKIP_WIN32)),,win64 win32)
TIMES = build/times
test:
	@rm -rf $(TIMES) && mkdir -p $(TIMES) && date +%s >$(TIMES)/start && head -n 1 /proc/stat >$(TIMES)/start-cpu
	@scripts/timed.sh $(TIMES) "install build" scripts/install-deps.sh check
	@status=0; run=$$(date +%s)-$$$$; \
	  $(MAKE) --no-print-directory -j3 --output-sync=target PIPELINE=1 TEST_RUN=$$run pipeline-install \
	  pipeline-format $(PRESETS:%=tested-%) || status=$$?; scripts/timed.sh --report $(TIMES) || status=1; \
	  scripts/leftovers.sh $$run || status=1; exit $$status
ifneq ($(TUMBRIX_SKIP_WIN32),1)
	@reason=$$(scripts/wine-run.sh --can-run win32) || \
	  echo "Skipped: the 32-bit Windows build's tests under Wine, whose test programs were not built: $$reason."
endif

# One preset's build and tests alone. public-qt is the Linux build through
# Qt's public interface alone (TUMBRIX_QT_PRIVATE=OFF), which make test leaves
# out: only its Wayland picture and the waits around the toolkit's faults
# differ from the default build's.
.PHONY: test-default test-sanitize test-web test-win32 test-win64 test-public-qt
test-default test-sanitize test-web test-win32 test-win64 test-public-qt: deps-test
	@$(MAKE) --no-print-directory tested-$(@:test-%=%)

# The 32-bit Windows build's tests in an emulated Debian 12 (QEMU), whose
# kernel runs 32-bit code where this machine's refuses it: the guest's disk is
# made once from Debian's archive and kept, then one boot runs the win32
# preset's tests there (scripts/win32-guest.sh). As root; not part of make test.
.PHONY: test-win32-emulated
test-win32-emulated:
	@scripts/install-deps.sh guest
	scripts/win32-guest.sh

# The steps: built-P configures and builds preset P, tested-P runs its tests.
# In `make test` each build comes after the build before it, and each preset's
# tests after those of the preset two before it: one build and two presets'
# tests at a time (-j3).
ALL_PRESETS = default sanitize web win64 win32 public-qt
.PHONY: $(ALL_PRESETS:%=built-%) $(ALL_PRESETS:%=tested-%)
# In `make test` (PIPELINE=1) a step's failure is kept for the end, and the
# steps after it run; the tests of a preset whose build failed are not run,
# and said so.
KEEP_GOING = $(if $(filter 1,$(PIPELINE)),--keep-going)
$(ALL_PRESETS:%=built-%): built-%:
	@scripts/timed.sh $(KEEP_GOING) $(TIMES) "build $*" sh -c \
	  'cmake --preset $* -DBUILD_TESTING=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=$(TUMBRIX_WERROR) >/dev/null && \
	   cmake --build --preset $*'
$(ALL_PRESETS:%=tested-%): tested-%: built-%
	@if grep -q '^build $*	.*FAILED' $(TIMES)/steps 2>/dev/null; then \
	  printf 'tests %s\t0\t0\tnot run: its build failed\n' $* >>$(TIMES)/steps; \
	else TUMBRIX_TEST_RUN=$(TEST_RUN) scripts/timed.sh $(KEEP_GOING) $(TIMES) "tests $*" \
	  ctest --preset $* --parallel $(TEST_JOBS); fi
.PHONY: pipeline-install pipeline-format
# The first build needs only the compiler, Qt and GoogleTest, installed before
# it; everything the tests and the other builds need installs beside it.
pipeline-install:
	@scripts/timed.sh $(TIMES) "install tests" scripts/install-deps.sh test
pipeline-format: $(if $(filter 1,$(PIPELINE)),pipeline-install,deps-test)
	@scripts/timed.sh --keep-going $(TIMES) format $(MAKE) --no-print-directory check-format
ifeq ($(PIPELINE),1)
tested-$(firstword $(PRESETS)): pipeline-install
$(filter-out built-default built-sanitize,$(PRESETS:%=built-%)): pipeline-install
$(foreach i,$(wordlist 2,$(words $(PRESETS)),1 2 3 4 5),$(eval built-$(word $(i),$(PRESETS)): \
  built-$(word $(shell expr $(i) - 1),$(PRESETS))))
$(foreach i,$(wordlist 3,$(words $(PRESETS)),1 2 3 4 5),$(eval tested-$(word $(i),$(PRESETS)): \
  tested-$(word $(shell expr $(i) - 2),$(PRESETS))))
endif

# One preset's tests RUNS times (10) beside a load like a fresh make test's,
# from cold caches with COLD=1; lists every test that failed even once, with
# its output (scripts/soak.sh). make soak PRESET=sanitize RUNS=10 COLD=1, say.
# DESKTOP=1 first installs what a desktop has beside the project's packages
# (a session bus that X autolaunches, the accessibility bus, fonts, themes),
# which then stays on the machine: the tests must pass there too.
.PHONY: soak
soak: deps-test deps-soak $(if $(filter 1,$(DESKTOP)),deps-desktop)
	scripts/soak.sh --runs $(or $(RUNS),10) $(if $(filter 1,$(COLD)),--cold) $(or $(PRESET),default)

# The Windows builds, build/win32/tumbrix.exe (32-bit) and build/win64/tumbrix.exe
# (64-bit), each packed as a zip and an installer; their tests run under Wine.
.PHONY: windows win32 win64
windows: win32 win64

win32 win64: deps-windows
	cmake --preset $@ >/dev/null
	cmake --build --preset $@ --target tumbrix
	cpack --preset $@

clean:
	rm -rf build

# The page: build/web/ is a static folder any web server can serve as it is.
.PHONY: web serve-web bench-web
web: deps-web
	cmake --preset web >/dev/null
	cmake --build --preset web --target tumbrix

serve-web: web
	node tests/web/serve.mjs build/web $${PORT:-8080}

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
	cmake --preset win64 >/dev/null
	cmake --build --preset win64 --target tumbrix picture_check
	TUMBRIX_WINE_DPI=192 scripts/with-xvfb.sh -screen 0 1280x1024x24 -- \
	  scripts/wine-run.sh --env build/win64/tumbrix.exe scripts/make-windows-screenshot.sh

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

# The present and whole-run measures of the default build beside the build
# through Qt's public interface alone, on X and on Wayland; writes their
# table into README.md.
.PHONY: bench-public
bench-public: deps-bench
	cmake --preset bench
	cmake --build --preset bench
	cmake --preset bench-public
	cmake --build --preset bench-public
	bench/run.sh --qt-interface build/bench build/bench-public

# A release: the .deb, the Windows zips and installers and the page (as a
# tarball) in build/release, with their SHA256SUMS. Each is built in its
# preset's own folder, the one make test tests, and dated from the last
# commit, so that every build of one commit gives the same bytes.
.PHONY: release reproducible
release:
	@scripts/install-deps.sh check windows web
	scripts/release.sh build/release

# The release built twice, in two fresh copies of the commit under /tmp, one
# after the other, and compared; diffoscope shows where they differ.
reproducible:
	@scripts/install-deps.sh check windows web release
	scripts/reproducible.sh
