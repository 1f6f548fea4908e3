#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, ASan and UBSan (in build-fuzz/) and runs each for
# SECONDS (default 60), one after another, on a corpus seeded from the shipped files.
# A finding stops the script with the target's exit code; its reproducer is left in
# build-fuzz/findings/<target>/.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_scene fuzz_template fuzz_input_script fuzz_prefs_file fuzz_prefs_wal)

flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
if [ ! -f build-fuzz/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGAZEHUB_TESTS=OFF -DGAZEHUB_FUZZ=ON -DCMAKE_CXX_FLAGS="$flags" >/dev/null
fi
cmake --build build-fuzz --target "${targets[@]}"

seed() {  # seed TARGET DIR: copies the shipped files that target reads into DIR
  case "$1" in
    fuzz_scene) cp assets/scenes/*.json tests/data/fuzz/scene/* "$2" 2>/dev/null || true ;;
    fuzz_template) cp assets/templates/*.json "$2" ;;
    fuzz_input_script) cp assets/demo/*.json tests/data/fuzz/input/* "$2" 2>/dev/null || true ;;
    fuzz_prefs_file) ;;  # the target writes a real store of its own (GZ_FUZZ_SEED_DIR)
    fuzz_prefs_wal) ;;  # the target writes a real WAL of its own store (GZ_FUZZ_SEED_DIR)
  esac
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for t in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$t
  findings=build-fuzz/findings/$t
  mkdir -p "$corpus" "$findings"
  seed "$t" "$corpus"
  echo "fuzz: $t for ${seconds}s"
  log=build-fuzz/findings/$t.log
  status=0
  GZ_FUZZ_SEED_DIR=$corpus ./build-fuzz/fuzz/$t "$corpus" -max_total_time="$seconds" \
    -timeout=10 -rss_limit_mb=2048 -max_len=65536 -artifact_prefix="$findings/" \
    -print_final_stats=1 >"$log" 2>&1 || status=$?
  grep -E "^stat::number_of_executed_units|^SUMMARY|Test unit written|ERROR" "$log" || true
  if [ "$status" -ne 0 ]; then
    echo "fuzz: $t found a fault (exit $status); reproducer in $findings/" >&2
    exit "$status"
  fi
done
