#!/usr/bin/env bash
# Builds the libFuzzer targets (the asan preset: clang, ASan and UBSan, in build-asan/) and runs
# each for SECONDS (default 60), one after another, on a corpus seeded from the shipped files.
# A finding stops the script with the target's exit code; its reproducer is left in
# build-asan/findings/<target>/.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_scene fuzz_template fuzz_input_script fuzz_prefs_file fuzz_prefs_wal)

# The sanitizer build the suite runs under also carries the fuzz targets: after the suite has
# run, building them here costs nothing.
cmake --preset asan >/dev/null
cmake --build --preset asan --target "${targets[@]}"

seed() {  # seed TARGET DIR: copies the shipped files that target reads into DIR
  case "$1" in
    fuzz_scene) cp assets/scenes/*.json "$2" ;;
    fuzz_template) cp assets/templates/*.json "$2" ;;
    fuzz_input_script) cp assets/demo/*.json fuzz/seeds/every_verb.json "$2" ;;
    fuzz_prefs_file) ;;  # the target writes a real store of its own (GZ_FUZZ_SEED_DIR)
    fuzz_prefs_wal) ;;  # the target writes a real WAL of its own store (GZ_FUZZ_SEED_DIR)
  esac
}

# The store targets fsync at every flush: a memory-backed scratch directory runs them faster.
[ -w /dev/shm ] && export TMPDIR=/dev/shm
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for t in "${targets[@]}"; do
  corpus=build-asan/corpus/$t
  findings=build-asan/findings/$t
  mkdir -p "$corpus" "$findings"
  seed "$t" "$corpus"
  echo "fuzz: $t for ${seconds}s"
  log=build-asan/findings/$t.log
  dict=()
  case "$t" in fuzz_scene | fuzz_template | fuzz_input_script) dict=(-dict=fuzz/json.dict) ;; esac
  status=0
  GZ_FUZZ_SEED_DIR=$corpus ./build-asan/fuzz/$t "$corpus" -max_total_time="$seconds" \
    -timeout=10 -rss_limit_mb=2048 -max_len=65536 -artifact_prefix="$findings/" \
    -print_final_stats=1 "${dict[@]}" >"$log" 2>&1 || status=$?
  grep -E "^stat::number_of_executed_units|^SUMMARY|Test unit written|ERROR" "$log" || true
  if [ "$status" -ne 0 ]; then
    echo "fuzz: $t found a fault (exit $status); reproducer in $findings/" >&2
    exit "$status"
  fi
done
