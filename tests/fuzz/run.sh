#!/usr/bin/env bash
# Runs every fuzz harness built by build.sh for a fixed time, two at a time:
#   tests/fuzz/run.sh [seconds per harness, default 60] [build folder, default /tmp/vantric-fuzz]
# Each harness first runs its kept corpus (tests/fuzz/corpus/NAME/, the regression cases) and then
# mutates it; new inputs go to a scratch folder, never into the kept corpus. A crash, time-out,
# leak or memory blow-up fails the run: its input is copied into the kept corpus (to be committed
# as a regression case) and printed in base64, so a CI log keeps it even when the clone is gone.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-60}
out=${2:-/tmp/vantric-fuzz}
parallel=${FUZZ_PARALLEL:-2}

# name, longest input and the time-out of one input in seconds: inputs as large as real files of
# each kind, and far more time than any real input needs. The engine harnesses run a whole command
# on a table of up to a few dozen rows (their sources cap it) and draw its figure twice.
harnesses=(
  "analysis 4096 20"
  "pubbias 4096 20"
  "chart_render 4096 20"
  "import 65536 10"
  "newick 16384 10"
  "settings 4096 10"
  "calculator 4096 10"
  "text 1024 10"
  "cli_args 4096 10"
  "json_writer 4096 10"
)

export ASAN_OPTIONS=${FUZZ_ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# The engine harnesses draw with Qt's fonts, on no display.
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS=suppressions=$here/lsan.supp:print_suppressions=0

run_one() {
  local name=$1 max_len=$2 timeout=$3
  local kept="$here/corpus/$name" scratch="$out/scratch/$name" artifacts="$out/artifacts/$name/"
  rm -rf "$scratch" "$artifacts"
  mkdir -p "$scratch" "$artifacts" "$kept"
  local extra=()
  if [ -f "$here/$name.dict" ]; then
    extra+=("-dict=$here/$name.dict")
  else
    # The engine harnesses read a table.
    case "$name" in analysis | pubbias | chart_render) extra+=("-dict=$here/table.dict") ;; esac
  fi
  "$out/fuzz_$name" -max_total_time="$seconds" -max_len="$max_len" -timeout="$timeout" -rss_limit_mb=2048 \
    -detect_leaks=1 -print_final_stats=1 -artifact_prefix="$artifacts" "${extra[@]}" "$scratch" "$kept" \
    >"$out/logs/$name.log" 2>&1
  echo $? >"$out/logs/$name.status"
}

mkdir -p "$out/logs"
for entry in "${harnesses[@]}"; do
  read -r name _ _ <<<"$entry"
  if [ ! -x "$out/fuzz_$name" ]; then
    echo "fuzz: $out/fuzz_$name is missing; run tests/fuzz/build.sh $out first" >&2
    exit 1
  fi
  rm -f "$out/logs/$name.status"
done

running=0
for entry in "${harnesses[@]}"; do
  # shellcheck disable=SC2086
  run_one $entry &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=0
for entry in "${harnesses[@]}"; do
  read -r name _ _ <<<"$entry"
  status=$(cat "$out/logs/$name.status" 2>/dev/null || echo "none")
  stats=$(grep -E '^stat::number_of_executed_units' "$out/logs/$name.log" | awk '{print $2}')
  corpus=$(grep -E 'INITED' "$out/logs/$name.log" | head -1 | sed -E 's/.*corp: ([0-9]+).*/\1/')
  if [ "$status" = "0" ]; then
    echo "fuzz $name: no finding (${stats:-?} inputs run, ${corpus:-?} corpus inputs replayed first)"
    continue
  fi
  failed=1
  echo "fuzz $name: FAILED with status $status; the end of its log:"
  tail -n 60 "$out/logs/$name.log" | sed 's/^/    /'
  for f in "$out/artifacts/$name"/crash-* "$out/artifacts/$name"/timeout-* "$out/artifacts/$name"/leak-* \
    "$out/artifacts/$name"/oom-*; do
    [ -f "$f" ] || continue
    cp "$f" "$here/corpus/$name/"
    echo "fuzz $name: input kept as tests/fuzz/corpus/$name/$(basename "$f"); base64:"
    base64 "$f" | head -c 100000 | sed 's/^/    /'
    echo
  done
done
exit "$failed"
