# make run: install what is missing, build Release, run the program's main job.
# make test: install what is missing, build with sanitizers, run every test.
# make bench: also install the benchmark library, build Release, run tests/bench.
# make fuzz: also install clang and libFuzzer, build tests/fuzz, run each entry
# FUZZ_SECONDS (not part of CI).
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
TSAN_DIR := build/tsan
BENCH_DIR := build/bench
FUZZ_DIR := build/fuzz
FUZZ_SECONDS ?= 60
BENCH_ARGS ?= --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
  --benchmark_display_aggregates_only=true

.PHONY: deps run test tsan bench fuzz build clean

deps:
	./tools/install-deps.sh

build: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARMOLT_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# A real world map from the default world databases, in build/run/.
run: build
	./tools/run-world-map.sh $(RELEASE_DIR) build/run

# Strict initialisation order: a static initialiser that reads another file's
# globals fails, whatever the link order.
test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARMOLT_SANITIZE=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && UBSAN_OPTIONS=print_stacktrace=1 ASAN_OPTIONS=check_initialization_order=1:strict_init_order=1 \
	  ctest --output-on-failure -j $(JOBS)

tsan: deps
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARMOLT_TSAN=ON
	cmake --build $(TSAN_DIR) -j $(JOBS)
	cd $(TSAN_DIR) && TSAN_OPTIONS="suppressions=$(CURDIR)/tools/tsan.supp" \
	  ctest --output-on-failure -j $(JOBS) -R 'Thread|Pool|Dispatch|Notification|Resource|TileStore|SwappedTiledImage|PartialsMap|DistortionMap|RangeMap|Reprojection|CompressedStream|VrmDocumentFile|DocumentFileHandler|Progress|PlacedImage|CairoDrawing|MapPageItemRace|CroppingPreview|RangeState|ExportCommand|Script|EqualAreaEisenlohrTables|Animation|AppShell|RasterDatabase|PixelMap|RasterLayer|FailedMapCommand|VectorLayer|DocumentWindowDrawing|MapEdition|ErrorMessages'

bench:
	./tools/install-deps.sh bench
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARMOLT_TESTS=OFF -DVARMOLT_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS) --target varmolt_bench
	./tools/with-scratch-home.sh ./$(BENCH_DIR)/varmolt_bench $(BENCH_ARGS)

# Each entry runs for FUZZ_SECONDS, whatever the ones before it found. It keeps its
# corpus in build/fuzz/<entry>.corpus, starts from its seeds in tests/fuzz/seeds/<entry>
# too, and writes what it finds into build/fuzz/<entry>.findings/; standard output (the
# readers' notes on unknown words) is closed. The run fails at the end, naming the
# entries that found something.
fuzz:
	./tools/install-deps.sh fuzz
	cmake -S tests/fuzz -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DFUZZ_JOBS=$(JOBS)
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	@failed=; for entry in $(FUZZ_DIR)/*Fuzz; do \
	  name=$$(basename $$entry); seeds=tests/fuzz/seeds/$$name; [ -d $$seeds ] || seeds=; \
	  mkdir -p $$entry.corpus $$entry.findings; \
	  echo "make fuzz: $$name for $(FUZZ_SECONDS) s"; \
	  $$entry -max_total_time=$(FUZZ_SECONDS) -close_fd_mask=1 -artifact_prefix=$$entry.findings/ \
	    $$entry.corpus $$seeds || failed="$$failed $$name"; \
	done; \
	if [ -n "$$failed" ]; then echo "make fuzz: findings in$$failed (see $(FUZZ_DIR)/<entry>.findings/)"; exit 1; fi

clean:
	rm -rf build
