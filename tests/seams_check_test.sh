#!/usr/bin/env bash
# The rules of the seams check ($1) on a small tree of its own: each rule's
# offender fails with its file and line unless listed; a listed offender that
# grew fails; a line better than its offender, or one that no longer holds,
# fails (the list only shrinks); comments, strings, tests/ and tools/ are not
# read; kEntityGuidNone, a record of module state, a named message kind and a
# 999 compared or assigned pass.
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
expect() {  # what, pattern, output
  if ! grep -qE -- "$2" <<<"$3"; then
    echo "FAIL: $1: no line matching: $2"
    echo "$3" | sed 's/^/  | /'
    fail=1
  fi
}
methods() { for i in $(seq 1 "$1"); do printf '  virtual void M%d() {}\n' "$i"; done; }

# A seam of 16 methods and one of 15; an installer of another type.
put lib/wide.h '#pragma once' 'class Wide {' ' public:' '  virtual ~Wide() = default;' "$(methods 16)" '};' \
  'void Wide_Install(Wide* service);'
put lib/narrow.h '#pragma once' 'class Narrow {' ' public:' "$(methods 15)" '};' 'void Narrow_Install(Narrow* s);' \
  'class Other {' "$(methods 20)" '};' 'void Helper_Install(Other* s);'
# Constants of 999: a second name, the one name, an enumerator; a comparison and an assignment.
put lib/ids.h '#pragma once' 'constexpr unsigned kEntityGuidNone = 999;' 'constexpr unsigned kNobody = 999;' \
  'enum Slot : unsigned { kSlotA = 1, kSlotNone = 999 };' 'inline bool F(unsigned x) { unsigned y = 999; return x == 999 || y; }' \
  '// constexpr unsigned kInAComment = 999;' 'const char* const kText = "kInAString = 999;";'
# Message kinds: a named one written bare in a case label and a comparison, and once by name.
put lib/kinds.h '#pragma once' 'constexpr unsigned kGameMsgPickup = 32880;' 'constexpr unsigned kFooClassId = 32790;'
put lib/kinds.cpp '#include "lib/kinds.h"' 'int G(unsigned t) {' '  switch (t) {' '    case 32880:' '      return 1;' \
  '    case kGameMsgPickup:' '      return 2;' '    case 32001:' '      return 3;' '  }' '  return t != 32790u ? 4 : 5;' '}'
# Module state: one record passes, two globals or a global array fail; constants and statics in functions pass.
put lib/record.cpp 'namespace {' 'struct ModuleState { int a = 0; };' 'ModuleState g_state;' '}  // namespace' \
  'int H() { static int g_inside = 0; return ++g_inside; }'
put lib/loose.cpp 'namespace {' 'int g_count = 0;' 'float g_values[4] = {};' 'const int g_fixed = 3;' \
  'constexpr int g_also = 4;' '}' 'int Count() { return g_count; }'
put lib/array.cpp 'static int g_table[8];'
# Not read: tests and tools.
put lib/tests/t.cpp 'int g_a, g_b;' 'constexpr int kX = 999;'
put tools/w.cpp 'int g_a; int g_b;'

run() { "$check" "$root" 2>&1; }
touch "$root/dummy"
mkdir -p "$root/tests"
: >"$root/tests/seams_allowed.txt"
out="$(run)"; status=$?
[ "$status" -eq 1 ] || { echo "FAIL: offenders gave exit $status"; fail=1; }
expect "the wide seam" '^lib/wide\.h:2: an interface holds at most 15 methods.*seam Wide 16' "$out"
expect "the second name of 999" '^lib/ids\.h:3: a constant defined as 999.*none lib/ids\.h kNobody' "$out"
expect "the enumerator of 999" 'none lib/ids\.h kSlotNone' "$out"
expect "the bare kinds" '^lib/kinds\.cpp:4: a bare message-kind or class number: write the constant.s name: kGameMsgPickup \(number lib/kinds\.cpp 32880 1\)' "$out"
expect "the bare class" 'number lib/kinds\.cpp 32790 1' "$out"
expect "the loose globals" '^lib/loose\.cpp:2: mutable file-level globals.*global lib/loose\.cpp 2' "$out"
expect "the global array" 'global lib/array\.cpp 1' "$out"
expect "the count" 'seams: .*7 faults$' "$out"
for not in 'Narrow' 'Other' 'ids\.h kEntityGuidNone' 'kInA' 'record\.cpp' '32001' 'tests/t\.cpp' 'tools/'; do
  if grep -qE "$not" <<<"$out"; then echo "FAIL: $not reported"; fail=1; fi
done

# --current prints the list; with it the tree passes.
"$check" --current "$root" >"$root/tests/seams_allowed.txt"
out="$(run)"; status=$?
[ "$status" -eq 0 ] || { echo "FAIL: the current list gave exit $status"; echo "$out"; fail=1; }
expect "a clean run" 'seams: .*7 listed exceptions, 0 faults$' "$out"

# Worse than listed fails; better than listed, or gone, asks for the line to come down.
sed -i 's/^seam Wide 16$/seam Wide 15/; s/^global lib\/loose\.cpp 2$/global lib\/loose.cpp 3/' "$root/tests/seams_allowed.txt"
echo 'global lib/gone.cpp 2' >>"$root/tests/seams_allowed.txt"
out="$(run)"; status=$?
[ "$status" -eq 1 ] || { echo "FAIL: a changed list gave exit $status"; fail=1; }
expect "a grown seam" '^lib/wide\.h:2: .*: 16, listed at 15' "$out"
expect "a better file" '"global lib/loose\.cpp 3" is now 2: lower the line' "$out"
expect "a gone file" '"global lib/gone\.cpp" holds no more: remove the line' "$out"

# No sources, no list.
out="$("$check" "$work/empty" 2>&1)"; status=$?
[ "$status" -eq 2 ] || { echo "FAIL: an empty root gave exit $status"; fail=1; }
rm "$root/tests/seams_allowed.txt"
out="$(run)"; status=$?
[ "$status" -eq 2 ] || { echo "FAIL: a missing list gave exit $status"; fail=1; }
expect "the missing list" 'cannot read .*seams_allowed\.txt' "$out"

[ "$fail" -eq 0 ] && echo "seams check rules: all held"
exit "$fail"
