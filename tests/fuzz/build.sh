#!/bin/sh
# Builds the fuzz harnesses with libFuzzer and the address and undefined-behaviour sanitizers:
#   tests/fuzz/build.sh [output folder, default /tmp/vantric-fuzz]
# then, for example: /tmp/vantric-fuzz/fuzz_newick -jobs=1 -max_len=4096 -timeout=10 corpus/
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:-/tmp/vantric-fuzz}
mkdir -p "$out/obj"
CXX=${CXX:-clang++-14}
flags="-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined -I$root/src -I/usr/include/eigen3"
sources="text/format text/number_text text/text text/english_table
  data/table data/whitespace data/number_parse data/import data/text_file data/file_write
  report/output_block
  phylogeny/newick phylogeny/node phylogeny/phylogeny_import phylogeny/tree_layout phylogeny/correlation
  settings/config settings/color_names settings/constants
  calculator/catalogue calculator/do_calculation calculator/input_validation
  stats/distributions"
objects=""
for s in $sources; do
  o="$out/obj/$(echo "$s" | tr / _).o"
  if [ ! -f "$o" ] || [ "$root/src/core/$s.cpp" -nt "$o" ]; then
    $CXX $flags -fsanitize=fuzzer-no-link -c "$root/src/core/$s.cpp" -o "$o"
  fi
  objects="$objects $o"
done
for h in import newick settings calculator text; do
  $CXX $flags -fsanitize=fuzzer "$here/fuzz_$h.cpp" $objects -o "$out/fuzz_$h"
done
