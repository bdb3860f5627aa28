#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; then builds the
# engines again with AddressSanitizer + UndefinedBehaviorSanitizer and reruns their tests.
set -uo pipefail
cd "$(dirname "$0")"
./scripts/ensure-deps.sh || exit 1

jobs=$(nproc)
status=0

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 1
cmake --build build -j"$jobs" || exit 1
(cd build && ctest --output-on-failure -j"$jobs" --timeout 900) | tee build/ctest-main.log
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_ENGINES_ONLY=ON \
      -DCORVANE_SANITIZE=ON -DCORVANE_BENCH=OFF >/dev/null || exit 1
cmake --build build-asan -j"$jobs" || exit 1
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest -L engine --output-on-failure -j"$jobs" --timeout 1800) | tee build-asan/ctest-asan.log
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1

echo
echo "== Summary: all tests (release build) =="
grep -E "tests passed|tests failed|Failed|\*\*\*" build/ctest-main.log | grep -v "^ *Start" || true
echo "== Summary: engine tests (address + undefined-behaviour sanitizers) =="
grep -E "tests passed|tests failed|Failed|\*\*\*" build-asan/ctest-asan.log | grep -v "^ *Start" || true
exit $status
