# The two commands of the README. Both install what is missing first.
#   make demo  - build and run the plug-in inside the substitute host on the sample X-Plane folder
#   make test  - build the release and the sanitizer builds and run every test of both

JOBS ?= $(shell nproc)
DEMO_DIR := build/demo

.PHONY: demo test deps release asan test-release test-asan clean

deps:
	@scripts/install-deps

release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)

test-release: release
	ctest --preset release

test-asan: asan
	ctest --preset asan

test: test-release test-asan

demo: release
	scripts/run-demo build/release $(DEMO_DIR)

clean:
	rm -rf build
