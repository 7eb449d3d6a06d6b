#!/usr/bin/env bash
# Runs the whole CTest suite of a sanitizer build (the `asan` preset, build-asan/) with every
# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer finding fatal:
#   scripts/check_sanitizers.sh [build folder, default build-asan] [ctest jobs, default nproc]
# AddressSanitizer and LeakSanitizer write every report, also one from a vantric-cli child that a
# test runs and whose exit status the test does not look at, to a file in a fresh log folder; any
# such file fails the run and is printed. UBSan (a runtime of its own in a GCC build) ignores
# log_path and reports on standard error, so it aborts the process: no exit status that a test
# expects (0, 1 or 2) can hide a report. The preset adds float-cast-overflow to UBSan's default
# checks (a NaN or an out-of-range double converted to an integer); float-divide-by-zero stays
# off, because the engine relies on IEEE division (x / 0 giving inf or NaN that is then tested or
# reported as null, as in the regression and heterogeneity formulas). Leak suppressions (tests/sanitizers/lsan.supp) name system
# libraries only.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Absolute: the tests run in folders of their own, where a relative log path would not exist.
build=$(cd "${1:-$root/build-asan}" && pwd) || exit 1
jobs=${2:-$(nproc)}
logs="$build/sanitizer-logs"
rm -rf "$logs"
mkdir -p "$logs"

common="log_path=$logs/report:log_exe_name=1"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:$common"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0:$common"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:$common"
export QT_QPA_PLATFORM=offscreen

# The cases that run vantric-cli under an address-space limit (`ulimit -v`: out of memory, threads
# that cannot start, an endless tree) cannot run here: AddressSanitizer reserves terabytes of
# address space for its shadow memory, so the program cannot even start, and the attempt leaves a
# report. They run in the plain suite (make test), where the limit means what it says.
exclude='^cli[.](CliTest[.](OutOfMemoryIsOneClearLine|ResamplingWithThreadsThatCannotStartGivesTheSameNumbers)|CliInput[.]EndlessTreeStopsAtItsLimit)$'

cd "$build" || exit 1
ctest --output-on-failure -j "$jobs" -E "$exclude"
status=$?

reports=$(find "$logs" -type f | sort)
if [ -n "$reports" ]; then
  echo "sanitizers: $(echo "$reports" | wc -l) report file(s) in $logs:"
  # One fault in vantric-cli shows in every test that runs it: the first few reports in full.
  shown=0
  for f in $reports; do
    echo "==== $f"
    if [ "$shown" -lt 5 ]; then
      head -n 80 "$f"
      shown=$((shown + 1))
    fi
  done
  status=1
else
  echo "sanitizers: no report from any test or child process"
fi
exit "$status"
