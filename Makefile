# The commands of the README: `make run`, `make test`, `make install` and
# `make uninstall`. They install the packages that are missing first, so a
# fresh Debian 12 machine needs nothing else.
.PHONY: deps build run test unit asan fuzz fuzz-long bench clean install uninstall

# Where `make install` puts Quelmar: the writer's own by default, no root
# needed. DESTDIR, when set, is prepended for packagers.
PREFIX ?= $(HOME)/.local
INSTALL_PREFIX = $(abspath $(PREFIX))
INSTALLED = quelmar quelmar-doc quelmar-pic

FUZZ_SECONDS ?= 10
FUZZ_LONG_SECONDS ?= 60
CORPUS ?= ../shared/corpus
# ON makes every compiler warning an error; CI builds with it.
WERROR ?= OFF

deps:
	scripts/install-deps

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWERROR=$(WERROR)
	cmake --build build

run: build
	scripts/run

test: build
	ctest --test-dir build --output-on-failure
	$(MAKE) --no-print-directory asan fuzz

# The whole suite once more under AddressSanitizer and UndefinedBehaviorSanitizer,
# but for the end-to-end flows and the sound heard in real time through a sound
# server: a debug build with sanitizers is too slow to keep real time, and the
# plain build's run has already measured those.
asan: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DWERROR=$(WERROR)
	cmake --build build-asan
	ctest --test-dir build-asan --output-on-failure -LE "e2e|heard"

# Each libFuzzer target for a bounded time, from its seed corpus.
fuzz: deps
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZ=ON -DWERROR=$(WERROR) \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build build-fuzz --target fuzzers
	scripts/run-fuzzers build-fuzz $(FUZZ_SECONDS)

install: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX="$(INSTALL_PREFIX)"
	cmake --build build --target $(INSTALLED)
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(INSTALL_PREFIX)"

uninstall:
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build --target $(INSTALLED)
	DESTDIR="$(DESTDIR)" scripts/uninstall build "$(INSTALL_PREFIX)"

# Each libFuzzer target for a minute from its seeds and the real files of the
# shared conformance corpus; outside `make test`'s budget.
fuzz-long: deps
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZ=ON -DWERROR=$(WERROR) \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build build-fuzz --target fuzzers
	scripts/run-fuzzers build-fuzz $(FUZZ_LONG_SECONDS) $(CORPUS)

bench: build
	scripts/run-benchmarks build

clean:
	rm -rf build build-asan build-fuzz
