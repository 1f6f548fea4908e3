#!/usr/bin/env bash
# Sets up the machine, builds with warnings as errors, and runs every test (the GL ones under
# Xvfb and offscreen EGL), then again under the address and undefined-behaviour sanitizers,
# then prints the benchmark figures.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
# Compiler cache hits across clones: paths inside the checkout are hashed relative to it.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# Three builds (plain, sanitizers, fuzzers) of a growing tree outgrow ccache's default 5 GB.
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
# Code follows .clang-format before anything is built.
./scripts/check-format.sh
cmake --preset ci
cmake --build --preset ci
export SDL_AUDIODRIVER=dummy
# Tests that need a display run under a private Xvfb server.
xvfb-run -a -s "-screen 0 1280x720x24" ctest --preset ci
# The whole suite again under AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/):
# the first finding fails the run.
cmake --preset asan
cmake --build --preset asan
xvfb-run -a -s "-screen 0 1280x720x24" ctest --preset asan
# Benchmarks are not tests, but their figures belong in every CI log.
xvfb-run -a -s "-screen 0 1280x720x24" ./build/gazehub bench
# Each fuzz target (clang, ASan + UBSan) for a few seconds on the shipped files as seeds.
./scripts/fuzz.sh 8
