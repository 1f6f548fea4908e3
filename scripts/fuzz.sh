#!/usr/bin/env bash
# Builds the libFuzzer targets (the asan preset: clang, ASan and UBSan, in build-asan/, with
# SQLite compiled from Debian's source) and runs each for SECONDS (default 60), one after
# another, on a corpus seeded from the shipped files and fuzz/seeds/. Leaks are checked once at
# the end of each run, over the corpus it grew (a leak check after every input costs most of a
# fast target's time). A finding stops the script with the target's exit code; its reproducer
# is left in build-asan/findings/<target>/. Each target's result is one line:
#   fuzz: <target> execs=<n> execs_per_s=<n> edges=<n> features=<n> corpus=<n> peak_rss_mb=<n>
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# GZ_FUZZ_JOBS=N runs N targets at once (one core each); GZ_FUZZ_NO_BUILD=1 skips the build;
# GZ_FUZZ_MAX_LEN=N sets the longest input (default 65536: longer seeds are cut to it).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
all=(fuzz_scene fuzz_template fuzz_input_script fuzz_prefs_file fuzz_prefs_wal fuzz_gltf fuzz_glb
  fuzz_headset fuzz_heightmap fuzz_wav fuzz_ogg fuzz_text_table)
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")
jobs=${GZ_FUZZ_JOBS:-1}

# The sanitizer build the suite runs under also carries the fuzz targets: after the suite has
# run, building them here costs little.
if [ -z "${GZ_FUZZ_NO_BUILD:-}" ]; then
  cmake --preset asan >/dev/null
  cmake --build --preset asan --target "${targets[@]}"
fi

seed() {  # seed TARGET DIR: copies the shipped files that target reads into DIR
  case "$1" in
    fuzz_scene) cp assets/scenes/*.json "$2" ;;
    fuzz_template) cp assets/templates/*.json "$2" ;;
    fuzz_input_script) cp assets/demo/*.json fuzz/seeds/every_verb.json "$2" ;;
    fuzz_prefs_file) cp fuzz/seeds/prefs/base.sqlite "$2" ;;
    fuzz_prefs_wal) cp fuzz/seeds/prefs/base.wal "$2" ;;
    fuzz_gltf) cp assets/models/*.gltf tests/data/render/models/*.gltf "$2" ;;
    fuzz_glb) cp tests/data/render/models/*.glb fuzz/seeds/glb/*.glb "$2" ;;
    fuzz_headset) cp fuzz/seeds/headset/* "$2" ;;
    fuzz_heightmap) cp assets/terrain/*.png tests/data/render/*.png "$2" ;;
    fuzz_wav) cp assets/audio/*.wav "$2" ;;
    fuzz_ogg) cp tests/data/audio/*.ogg "$2" ;;
    fuzz_text_table) cp assets/text/texts.txt "$2" ;;
    *) echo "fuzz: no target $1" >&2 && return 1 ;;
  esac
}

# The store targets fsync at every flush: a memory-backed scratch directory runs them faster.
[ -w /dev/shm ] && export TMPDIR=/dev/shm
export ASAN_OPTIONS=abort_on_error=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/checks/lsan.supp

run() {  # run TARGET: fuzzes it, then checks its corpus for leaks; prints its result line
  local t=$1 corpus=build-asan/corpus/$1 findings=build-asan/findings/$1
  local log=build-asan/findings/$1.log
  mkdir -p "$corpus" "$findings"
  seed "$t" "$corpus"
  local opts=(-timeout=25 -rss_limit_mb=2048 -max_len="${GZ_FUZZ_MAX_LEN:-65536}"
    -artifact_prefix="$findings/" -print_final_stats=1)
  case "$t" in
    fuzz_scene | fuzz_template | fuzz_input_script | fuzz_gltf | fuzz_headset)
      opts+=(-dict=fuzz/json.dict) ;;
  esac
  local status=0
  ./build-asan/fuzz/"$t" "$corpus" -max_total_time="$seconds" -detect_leaks=0 "${opts[@]}" \
    >"$log" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    ./build-asan/fuzz/"$t" "$corpus" -runs=0 -detect_leaks=1 "${opts[@]}" >"$log.leaks" 2>&1 ||
      status=$?
    cat "$log.leaks" >>"$log"
  fi
  local last
  last=$(grep -E '^#[0-9]+' "$log" | grep -E ' cov: ' | tail -1 || true)
  figure() { grep -E "^stat::$1:" "$log" | head -1 | awk '{print $2}'; }
  echo "fuzz: $t execs=$(figure number_of_executed_units) execs_per_s=$(figure average_exec_per_sec)" \
    "edges=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$last")" \
    "features=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$last")" \
    "corpus=$(ls "$corpus" | wc -l) peak_rss_mb=$(figure peak_rss_mb)"
  if [ "$status" -ne 0 ]; then
    grep -E "^SUMMARY|Test unit written|ERROR" "$log" >&2 || true
    echo "fuzz: $t found a fault (exit $status); reproducer in $findings/, log $log" >&2
  fi
  return "$status"
}

echo "fuzz: ${#targets[@]} target(s), ${seconds}s each, $jobs at a time"
# Parallel runs name their target here when they fail: `jobs -rp` forgets finished jobs, so
# waiting on their ids afterwards says "not a child" instead of their status.
failures=$(mktemp)
trap 'rm -f "$failures"' EXIT
for t in "${targets[@]}"; do
  if [ "$jobs" -le 1 ]; then
    run "$t" || exit $?
    continue
  fi
  { run "$t" || echo "$t" >>"$failures"; } &
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
done
wait
if [ -s "$failures" ]; then
  echo "fuzz: failed:" $(cat "$failures") >&2
  exit 1
fi
