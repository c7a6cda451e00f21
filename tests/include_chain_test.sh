#!/usr/bin/env bash
# The rules of the include check ($1) on a small tree of its own: a library
# that includes a header of a later one fails (also through a relative name
# and from a folder that adds its files to an earlier library); includes down
# the chain, along a link the later library's CMakeLists makes back up, from
# tests/ folders and from folders outside the chain pass; --list prints the
# chain and its back link; a folder that adds to a library not yet listed is
# an error.
set -u
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0
root="$work/tree"
put() {  # file, lines...
  local file="$root/$1"
  shift
  mkdir -p "$(dirname "$file")"
  printf '%s\n' "$@" >"$file"
}
put CMakeLists.txt 'add_subdirectory(low)  # the first library' 'add_subdirectory(low/extra)' \
  '# add_subdirectory(high) in a comment is no place' 'add_subdirectory(mid)' 'add_subdirectory(high)' \
  'add_subdirectory(app)'
put low/CMakeLists.txt 'orvex_library(lib_low PUBLIC_DEPS orvex_platform)'
put low/low.h '#pragma once'
put low/low.cpp '#include "low/low.h"' '#include <vector>' '#include "high/high.h"' '#include "low/extra/extra.h"' \
  '  #  include "../high/high.h"' '#include "nowhere/missing.h"'
put low/extra/CMakeLists.txt 'target_sources(lib_low PRIVATE extra.cpp)'
put low/extra/extra.h '#pragma once'
put low/extra/extra.cpp '#include "mid/mid.h"'
put low/tests/low_test.cpp '#include "high/high.h"'
put low/tool/CMakeLists.txt 'add_executable(low_tool tool.cpp)'
put low/tool/tool.cpp '#include "high/high.h"'
put mid/CMakeLists.txt 'orvex_library(lib_mid PUBLIC_DEPS lib_low)' '# back up: the high answers' \
  'target_link_libraries(lib_mid PUBLIC lib_high)'
put mid/mid.h '#pragma once' '#include "low/low.h"'
put mid/mid.cpp '#include "mid/mid.h"' '#include "high/high.h"'
put high/CMakeLists.txt 'orvex_library(lib_high PUBLIC_DEPS lib_mid)'
put high/high.h '#pragma once' '#include "local.h"'
put high/local.h '#pragma once' '#include "mid/mid.h"'
put app/CMakeLists.txt 'add_executable(app main.cpp)'
put app/main.cpp '#include "high/high.h"'

"$check" "$root" >"$work/out" 2>&1
code=$?
cat >"$work/want" <<'WANT'
low/low.cpp:3: lib_low (place 1) includes high/high.h of lib_high (place 3), later in the link chain
low/low.cpp:5: lib_low (place 1) includes high/high.h of lib_high (place 3), later in the link chain
low/extra/extra.cpp:1: lib_low (place 1) includes mid/mid.h of lib_mid (place 2), later in the link chain
include_chain: 3 include(s) reach a library later in the chain
WANT
[ "$code" -eq 1 ] || { echo "FAIL: includes up the chain (exit $code, expected 1)"; fail=1; }
diff "$work/want" "$work/out" || { echo "FAIL: the faults named"; fail=1; }

"$check" --list "$root" >"$work/out" 2>&1
printf '%s\n' ' 1 lib_low                            low/ low/extra/' \
  ' 2 lib_mid                            mid/' ' 3 lib_high                           high/' \
  'back link: lib_mid -> lib_high' >"$work/want"
diff "$work/want" "$work/out" || { echo "FAIL: the chain listed"; fail=1; }

# The faults mended: the tree passes.
put low/low.cpp '#include "low/low.h"' '#include "low/extra/extra.h"'
put low/extra/extra.cpp '#include "low/low.h"'
"$check" "$root" >"$work/out" 2>&1 || { echo "FAIL: a tree without faults"; cat "$work/out"; fail=1; }
grep -qx 'include_chain: 3 libraries, no include reaches up the chain' "$work/out" ||
  { echo "FAIL: the pass line"; cat "$work/out"; fail=1; }

# A folder that adds to a library listed after it.
put CMakeLists.txt 'add_subdirectory(low/extra)' 'add_subdirectory(low)'
"$check" "$root" >"$work/out" 2>&1
code=$?
[ "$code" -eq 2 ] && grep -qx 'include_chain: low/extra adds sources to lib_low before the library is listed' "$work/out" ||
  { echo "FAIL: sources added before their library (exit $code)"; cat "$work/out"; fail=1; }
"$check" >/dev/null 2>&1
[ $? -eq 2 ] || { echo "FAIL: no root is a usage error"; fail=1; }

[ "$fail" -eq 0 ] && echo "include_chain_rules: all passed"
exit "$fail"
