#!/usr/bin/env bash
# Sets up the machine, builds with warnings as errors, and runs every test (the GL ones under
# Xvfb and offscreen EGL), then again under the address and undefined-behaviour sanitizers with
# a short soak of every scene, then prints the benchmark figures, then builds the browser page
# and tests it in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
# Compiler cache hits across clones: paths inside the checkout are hashed relative to it.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# Two builds (plain; sanitizers with the fuzz targets) of a growing tree outgrow ccache's default 5 GB.
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
# Code follows .clang-format before anything is built.
./scripts/check-format.sh
cmake --preset ci
cmake --build --preset ci
export SDL_AUDIODRIVER=dummy
# Tests that need a display run under a private Xvfb server.
xvfb-run -a -s "-screen 0 1280x720x24" ctest --preset ci
# The whole suite again under AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/):
# the first finding fails the run. Every sanitizer run sets intercept_tls_get_addr=0: this
# runtime's __tls_get_addr hook can take a GL driver's dynamic TLS block for an old glibc header
# and crash LeakSanitizer's tracer at exit, failing a test that passed with no leak reported.
cmake --preset asan
cmake --build --preset asan
xvfb-run -a -s "-screen 0 1280x720x24" ctest --preset asan
# A simulated minute of random play in every shipped scene under the sanitizers (the long form
# is scripts/soak.sh).
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:quarantine_size_mb=16:intercept_tls_get_addr=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ./build-asan/gazehub soak --minutes 1
# Benchmarks are not tests, but their figures belong in every CI log.
xvfb-run -a -s "-screen 0 1280x720x24" ./build/gazehub bench
# Each fuzz target (built with the sanitizer run above) for a few seconds on the shipped files.
./scripts/fuzz.sh 8
# The browser build (its libraries are cached in ~/.cache/gazehub-web), played in headless
# Chromium as a phone: touch, device orientation, a reload, every scene, and the same demos'
# dumps as the desktop build's above.
start=$(date +%s)
./scripts/web.sh
python3 tests/web/browser_test.py
echo "test: browser build and test took $(($(date +%s) - start)) s"
