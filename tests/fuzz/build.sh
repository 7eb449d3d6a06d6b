#!/usr/bin/env bash
# Builds every fuzz harness (tests/fuzz/fuzz_*.cpp) with libFuzzer and the address and
# undefined-behaviour sanitizers, every finding fatal:
#   tests/fuzz/build.sh [output folder, default /tmp/vantric-fuzz]
# The sources the harnesses need are compiled once into objects in the output folder (again when a
# source or any header is newer), FUZZ_JOBS at a time (default 2). Every harness links the same set:
# all of core and render (found, not listed, so a new source needs nothing here), the command line's
# argument reader, and Qt. Needs clang++ with its libFuzzer runtime and Qt's development files
# (`scripts/setup.sh test` installs them).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:-/tmp/vantric-fuzz}
mkdir -p "$out/obj"
CXX=${CXX:-$(command -v clang++ || command -v clang++-14)}
jobs=${FUZZ_JOBS:-2}
flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all
       -fPIC -I"$root/src" -I/usr/include/eigen3)
# The render layer uses Qt Gui and Qt Svg, so every harness links them.
read -r -a qt_flags <<<"$(pkg-config --cflags Qt6Gui Qt6Svg)"
read -r -a qt_libs <<<"$(pkg-config --libs Qt6Gui Qt6Svg)"
# Paths under src/: every source of core and render, and the one source of the command line that a
# harness reads (cli_args, the argument parser).
sources=$(cd "$root/src" && { find core render -name '*.cpp'; echo cli/cli_args.cpp; } | sed 's/\.cpp$//' | sort)

newest_header=$(find "$root/src" -name '*.h' -newer "$out/obj" -print -quit 2>/dev/null || true)
objects=()
pids=()
status=0
compile() {
  local s=$1 o=$2
  shift 2
  if [ ! -f "$o" ] || [ "$root/src/$s.cpp" -nt "$o" ] || [ -n "$newest_header" ]; then
    "$CXX" "${flags[@]}" "$@" -fsanitize=fuzzer-no-link -c "$root/src/$s.cpp" -o "$o" &
    pids+=($!)
    if [ ${#pids[@]} -ge "$jobs" ]; then
      wait "${pids[0]}" || status=1
      pids=("${pids[@]:1}")
    fi
  fi
}
for s in $sources; do
  o="$out/obj/$(echo "$s" | tr / _).o"
  objects+=("$o")
  case "$s" in render/*) compile "$s" "$o" "${qt_flags[@]}" ;; *) compile "$s" "$o" ;; esac
done
for p in "${pids[@]}"; do wait "$p" || status=1; done
if [ "$status" -ne 0 ]; then
  echo "fuzz: a source did not compile" >&2
  exit 1
fi
# The colour tables that the settings' colour names read are generated, as the build generates them
# (the script leaves an unchanged file's time alone).
cmake -DDATA_DIR="$root/resources/data" -DOUTPUT="$out/color_tables_data.cpp" \
      -P "$root/src/core/charts/generate_color_tables.cmake"
tables="$out/obj/color_tables_data.o"
objects+=("$tables")
if [ ! -f "$tables" ] || [ "$out/color_tables_data.cpp" -nt "$tables" ] || [ -n "$newest_header" ]; then
  "$CXX" "${flags[@]}" -fsanitize=fuzzer-no-link -c "$out/color_tables_data.cpp" -o "$tables"
fi
# The help index's topics, from the help page's anchors, likewise.
cmake -DHELP_PAGE="$root/resources/vantric_help.html" -DOUTPUT="$out/help_topics_data.cpp" \
      -P "$root/src/core/settings/generate_help_topics.cmake"
topics="$out/obj/help_topics_data.o"
objects+=("$topics")
if [ ! -f "$topics" ] || [ "$out/help_topics_data.cpp" -nt "$topics" ]; then
  "$CXX" "${flags[@]}" -fsanitize=fuzzer-no-link -c "$out/help_topics_data.cpp" -o "$topics"
fi
touch "$out/obj"

for harness in "$here"/fuzz_*.cpp; do
  name=$(basename "$harness" .cpp)
  "$CXX" "${flags[@]}" "${qt_flags[@]}" -fsanitize=fuzzer "$harness" "${objects[@]}" "${qt_libs[@]}" -lpthread \
    -o "$out/$name"
done
echo "fuzz harnesses built in $out"
