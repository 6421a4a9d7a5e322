# make run: install what is missing, build Release, run the program's main job.
# make test: install what is missing, build with sanitizers, run every test.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
TSAN_DIR := build/tsan

.PHONY: deps run test tsan build clean

deps:
	./tools/install-deps.sh

build: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARMOLT_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# The build's share folder first: it holds the default world databases.
run: build
	XDG_DATA_DIRS="$(CURDIR)/$(RELEASE_DIR)/share:$${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" \
	  ./$(RELEASE_DIR)/varmolt test

test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARMOLT_SANITIZE=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

tsan: deps
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARMOLT_TSAN=ON
	cmake --build $(TSAN_DIR) -j $(JOBS)
	cd $(TSAN_DIR) && TSAN_OPTIONS="suppressions=$(CURDIR)/tools/tsan.supp" \
	  ctest --output-on-failure -j $(JOBS) -R 'Thread|Pool|Dispatch|Notification|Resource|TileStore|SwappedTiledImage'

clean:
	rm -rf build
