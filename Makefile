# The two commands: `make` builds everything into dist/, `make check` runs every test.
# Both install what they lack first (mingw-w64, Wine; see tools/bootstrap.sh).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Tests run two per core: much of a test's time is Wine starting programs and programs waiting
# on each other, and on two cores the suite ends in 64 s this way instead of 74.
TEST_JOBS ?= $(shell echo $$(($(JOBS) * 2)))
# cmake --build runs make again below this one; without this, each of those prints its
# "Entering/Leaving directory" lines.
MAKEFLAGS += --no-print-directory

.PHONY: all check bootstrap configure clean

all: configure
	cmake --build --preset default -j $(JOBS)

check: all replay
	ctest --preset default -j $(TEST_JOBS)

configure: bootstrap
	@test -f build/CMakeCache.txt || cmake --preset default

bootstrap:
	@tools/bootstrap.sh

clean:
	rm -rf build build-native build-replay dist

# 20 000 damaged copies of the modules through panelsim (some ten minutes); prints a summary.
.PHONY: fuzz
fuzz: all
	DAMAGE_COPIES=20000 DAMAGE_ROTATE=1 PANELSIM_EXE=$(CURDIR)/build/panel/panelsim/panelsim.exe \
	    cmake/wine-run $(CURDIR)/build/wineprefix build/tests/damage/damage_test.exe --gtest_filter=DamagedModules.*

# The readers' fuzz targets, built natively by clang with sanitizers into build-native/fuzz/
# for fuzzing, and unoptimised into build-replay/fuzz/, where `make check` replays the
# regression corpus (tests/corpus/) through them.
.PHONY: native replay fuzz-native
native: bootstrap
	@test -f build-native/CMakeCache.txt || CXX=clang++ cmake -S fuzz -B build-native >/dev/null
	cmake --build build-native -j $(JOBS)

replay: bootstrap
	@test -f build-replay/CMakeCache.txt || CXX=clang++ cmake -S fuzz -B build-replay -DFUZZ_OPTIMISE=-O0 >/dev/null
	cmake --build build-replay -j $(JOBS)

# Each fuzz target for SECONDS from its seeds, at most 4 at once; one line per target.
SECONDS ?= 60
fuzz-native: all native
	fuzz/seeds.sh build-native/seeds
	fuzz/run.sh $(SECONDS)
