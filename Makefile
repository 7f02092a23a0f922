# The two commands of the README. Both install what is missing first.
#   make demo  - build and run the plug-in inside the substitute host on the sample X-Plane folder
#   make test  - build the release and the sanitizer builds and run every test of both

JOBS ?= $(shell nproc)
DEMO_DIR := build/demo

.PHONY: demo test deps release asan test-release test-asan fuzz clean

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

# The text parsers' libFuzzer target, about a minute from its seeds; fails on any finding.
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	mkdir -p build/fuzz/corpus
	build/fuzz/xplane-parse/obj8_fuzz -max_total_time=60 -max_len=8192 -timeout=10 \
		-dict=xplane-parse/fuzz/obj8.dict build/fuzz/corpus xplane-parse/fuzz/seeds \
		> build/fuzz/fuzz.log 2>&1 || { tail -n 60 build/fuzz/fuzz.log; exit 1; }
	tail -n 2 build/fuzz/fuzz.log

test: test-release test-asan fuzz

demo: release
	scripts/run-demo build/release $(DEMO_DIR)

clean:
	rm -rf build
