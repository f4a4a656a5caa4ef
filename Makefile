# Quick start: `make run` plays, `make test` builds and runs every test, `make fuzz` fuzzes the loaders.
# The sanitizer build uses clang: it compiles it in two thirds of gcc's time, and the tests run
# as fast; the game itself keeps gcc, whose code draws the busiest frames faster.
# The fuzz targets' runtime comes with the clang that is installed; before there is one, the
# distribution's default clang and its runtime.
CLANG_MAJOR := $(shell clang --version 2>/dev/null | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1)
CLANG_RT := $(if $(CLANG_MAJOR),libclang-rt-$(CLANG_MAJOR)-dev,libclang-rt-dev)
PACKAGES := cmake ninja-build g++ lld libsdl2-dev libpng-dev libgtest-dev libbenchmark-dev imagemagick clang $(CLANG_RT)
BUILD := build
ASAN_BUILD := build-asan
FUZZ_BUILD := build-fuzz
# Seconds each fuzz target runs; empty shares ten minutes among them.
FUZZ_SECONDS ?=
JOBS ?= $(shell nproc)
# A stage's start with the time of day, so that CI's log tells where its time went.
STAGE = @echo "--- $$(date -u +%T) $(1)"
ASAN_CONFIGURE := @[ -f $(ASAN_BUILD)/build.ninja ] || CC=clang CXX=clang++ cmake -S . -B $(ASAN_BUILD) -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DVD_SANITIZE=ON

.PHONY: all deps configure data run test bench fuzz fuzz-brief layers clean

# The game and the data builder; `make test` builds the rest.
all: configure
	ninja -C $(BUILD) -j $(JOBS) vandrake vdbuild

deps:
	@missing=""; for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing:$$missing"; apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q $$missing; \
	  else \
	    echo "missing packages; run:"; echo "  sudo apt-get install -y$$missing"; exit 1; \
	  fi; \
	fi

configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

# The starter data is rebuilt when it is missing or older than its builder.
data: all
	@if [ ! -f $(BUILD)/data/.built ] || [ $(BUILD)/vdbuild -nt $(BUILD)/data/.built ]; then \
	  rm -rf $(BUILD)/data && $(BUILD)/vdbuild $(BUILD)/data && touch $(BUILD)/data/.built; \
	fi

run: data
	cd $(BUILD)/data && VD_CD=disc ../vandrake

test: deps
	$(call STAGE,normal build)
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	ninja -C $(BUILD) -j $(JOBS)
	$(call STAGE,normal suite)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(call STAGE,sanitizer build)
	$(ASAN_CONFIGURE)
	ninja -C $(ASAN_BUILD) -j $(JOBS)
	$(call STAGE,sanitizer suite)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

bench: configure
	ninja -C $(BUILD) -j $(JOBS) vd_bench
	$(BUILD)/bench/vd_bench

# The layer check: no library uses a symbol that only a library it does not link defines, so a
# call into a layer above fails. It reads the normal build's libraries.
layers: configure
	$(call STAGE,layer check)
	ninja -C $(BUILD) -j $(JOBS) vd_layers

# The fuzz targets are built with clang in their own build; the normal build's vdbuild seeds them.
fuzz: all
	@[ -f $(FUZZ_BUILD)/build.ninja ] || CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVD_FUZZ=ON
	ninja -C $(FUZZ_BUILD) -j $(JOBS) vd_fuzz
	fuzz/run.sh $(FUZZ_BUILD) $(BUILD)/vdbuild $(FUZZ_SECONDS)

# The same targets built in the sanitizer build, for CI's brief runs: that build's code carries
# the edge counters libFuzzer steers by, not the comparison tracing of the fuzz build, so it
# finds less in a long run but spares building the game a third time.
fuzz-brief: all
	$(call STAGE,fuzz targets)
	$(ASAN_CONFIGURE)
	ninja -C $(ASAN_BUILD) -j $(JOBS) vd_fuzz
	fuzz/run.sh $(ASAN_BUILD) $(BUILD)/vdbuild $(FUZZ_SECONDS)
	$(call STAGE,done)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
