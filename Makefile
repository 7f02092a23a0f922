# The two commands of the README. Both install what is missing first.
#   make demo  - build and run the plug-in inside the substitute host on the sample X-Plane folder
#   make test  - build the release and the sanitizer builds, run every test of both, then
#                the bounded fuzz step (fuzz-step)

JOBS ?= $(shell nproc)
DEMO_DIR := build/demo

.PHONY: demo test deps release asan test-release test-asan fuzz-build fuzz-step fuzz fuzz-seeds clean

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

# ---- Fuzzing (README: "Fuzzing") ----------------------------------------------------------
# One line per libFuzzer target <name>: built from xplane-parse/fuzz/<name>_fuzz.cpp into
# build/fuzz/fuzzers/<name>_fuzz, run on xplane-parse/fuzz/seeds/<name>/ (scripts/fuzz).
FUZZ_TARGETS += obj8
FUZZ_TARGETS += pss
FUZZ_TARGETS += snd

# The step's fixed seed, and the seconds per target of the step (make test) and of the
# exploration (make fuzz).
FUZZ_SEED ?= 1
FUZZ_STEP_SECONDS ?= 40
FUZZ_EXPLORE_SECONDS ?= 600

fuzz-build: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

# The bounded, reproducible run of make test, one target after another (or side by side
# under make -j).
fuzz-step: $(addprefix fuzz-step-,$(FUZZ_TARGETS))
fuzz-step-%: fuzz-build
	FUZZ_SEED=$(FUZZ_SEED) FUZZ_SECONDS=$(FUZZ_STEP_SECONDS) scripts/fuzz step $*

# The longer exploration from a random seed; keeps its corpus under build/fuzz/explore/.
fuzz: $(addprefix fuzz-explore-,$(FUZZ_TARGETS))
fuzz-explore-%: fuzz-build
	FUZZ_SECONDS=$(FUZZ_EXPLORE_SECONDS) scripts/fuzz explore $*

# Adds what the exploration reached to the committed seeds (then commit them).
fuzz-seeds: $(addprefix fuzz-seeds-,$(FUZZ_TARGETS))
fuzz-seeds-%: fuzz-build
	scripts/fuzz seeds $*

test: test-release test-asan fuzz-step

demo: release
	scripts/run-demo build/release $(DEMO_DIR)

clean:
	rm -rf build
