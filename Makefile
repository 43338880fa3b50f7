# The two commands: `make` builds everything into dist/, `make check` runs every test.
# Both install what they lack first (mingw-w64, Wine; see tools/bootstrap.sh).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# cmake --build runs make again below this one; without this, each of those prints its
# "Entering/Leaving directory" lines.
MAKEFLAGS += --no-print-directory

.PHONY: all check bootstrap configure clean

all: configure
	cmake --build --preset default -j $(JOBS)

check: all
	ctest --preset default -j $(JOBS)

configure: bootstrap
	@test -f build/CMakeCache.txt || cmake --preset default

bootstrap:
	@tools/bootstrap.sh

clean:
	rm -rf build dist

# 20 000 damaged copies of the modules through panelsim (some ten minutes); prints a summary.
.PHONY: fuzz
fuzz: all
	DAMAGE_COPIES=20000 DAMAGE_ROTATE=1 PANELSIM_EXE=$(CURDIR)/build/panel/panelsim/panelsim.exe \
	    cmake/wine-run $(CURDIR)/build/wineprefix build/tests/damage/damage_test.exe --gtest_filter=DamagedModules.*
