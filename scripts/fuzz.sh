#!/usr/bin/env bash
# Builds the fuzz tree (clang, libFuzzer; every library instrumented for coverage and
# checked by ASan/UBSan) and runs each fuzz target on its seed corpus for SECONDS.
#
#   scripts/fuzz.sh [SECONDS] [TARGET-REGEX]
#
# SECONDS defaults to 60. Environment: FUZZ_BUILD (build directory, default build-fuzz),
# FUZZ_JOBS (targets run at once, default 1). Each target works in
# FUZZ_BUILD/fuzz-runs/NAME/: "corpus" (inputs found, outside the source tree),
# "log", and crash-*/leak-*/timeout-*/oom-* files for anything found.
# Prints per target the executions, the edges covered and any crash; exits 1 on a crash.
set -u -o pipefail

seconds=${1:-60}
pattern=${2:-.}
here=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$here/build-fuzz}
jobs=${FUZZ_JOBS:-1}
case $seconds in ''|*[!0-9]*) echo "usage: $0 [SECONDS] [TARGET-REGEX]" >&2; exit 2;; esac

command -v clang++ >/dev/null || { echo "the fuzz build needs clang (apt-get install clang)" >&2; exit 2; }
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$here")}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCORVANE_FUZZ=ON -DCORVANE_ENGINES_ONLY=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCORVANE_BENCH=OFF >/dev/null || exit 2
fi
cmake --build "$build" -j2 --target fuzz_all || exit 2

# One target: fresh crash files, the seed corpus read, new inputs kept in the work corpus.
run_target() {
  local name=$1 seeds=$2 dir=$build/fuzz-runs/$1
  mkdir -p "$dir/corpus"
  rm -f "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-*
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
    nice -n 19 "$build/bin/$name" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$dir/" "$dir/corpus" ${seeds:+"$seeds"} >"$dir/log" 2>&1
  echo $? >"$dir/status"
}

report() {
  local name=$1 dir=$build/fuzz-runs/$1 execs cov found
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$dir/log" | tail -1 | cut -d' ' -f2)
  found=$(ls "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-* 2>/dev/null | head -1)
  if [ -n "$found" ] || [ "$(cat "$dir/status")" != 0 ]; then
    printf '%-30s %12s %8s  CRASH %s\n' "$name" "${execs:-?}" "${cov:-?}" "${found:-(see $dir/log)}"
    grep -m1 -E 'SUMMARY|ERROR: libFuzzer|runtime error' "$dir/log" | sed 's/^/    /'
    return 1
  fi
  printf '%-30s %12s %8s  ok\n' "$name" "${execs:-?}" "${cov:-?}"
}

mapfile -t targets < <(cut -f1 "$build/fuzz_targets.txt" | grep -E -- "$pattern")
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz target matches $pattern" >&2; exit 2; }
echo "fuzzing ${#targets[@]} targets for ${seconds}s each, $jobs at a time"
running=0
for name in "${targets[@]}"; do
  seeds=$(awk -F'\t' -v n="$name" '$1 == n { print $2 }' "$build/fuzz_targets.txt")
  run_target "$name" "$seeds" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
done
wait

printf '%-30s %12s %8s  %s\n' target executions edges result
status=0
for name in "${targets[@]}"; do report "$name" || status=1; done
exit $status
