#!/usr/bin/env bash
# Builds the address + undefined-behaviour sanitizer preset and soaks every shipped scene under
# it: MINUTES simulated minutes each (default 30) of seeded random input. Fails, naming the
# scene, on a sanitizer finding, a logged error or memory that keeps growing.
set -euo pipefail
cd "$(dirname "$0")/.."
minutes="${1:-30}"
cmake --preset asan
cmake --build --preset asan
export SDL_AUDIODRIVER=dummy
# A small quarantine: the default one (256 MB of freed blocks held back) fills over many
# minutes and would read as resident memory growing.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:quarantine_size_mb=16:intercept_tls_get_addr=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
./build-asan/gazehub soak --minutes "$minutes" --seed 1
