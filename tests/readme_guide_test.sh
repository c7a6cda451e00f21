#!/usr/bin/env bash
# The README ($1, the root's) as a newcomer's guide: its sections in their
# order (the two commands and the demo first, then Playing with a window,
# headless runs and a LAN, What you can inspect, How the tree is cut with
# the build, What it does not do here last), every link into docs/ naming
# a file that is there and, into docs/left-open.md, one of its sections;
# every item of the short list has its reason there.
set -u
readme="$1"
root="$(dirname "$readme")"
fail=0
grep -E '^## ' "$readme" >"${TMPDIR:-/tmp}/readme_guide_$$"
trap 'rm -f "${TMPDIR:-/tmp}/readme_guide_$$"' EXIT
want="## Playing
## What you can inspect
## How the tree is cut
## What it does not do here"
[ "$(cat "${TMPDIR:-/tmp}/readme_guide_$$")" = "$want" ] ||
  { echo "FAIL: the README's sections are not in their order:"; cat "${TMPDIR:-/tmp}/readme_guide_$$"; fail=1; }
first=$(grep -n -m1 '^## ' "$readme" | cut -d: -f1)
head -n "$first" "$readme" | grep -q '^\./run\.sh  *#' || { echo "FAIL: no ./run.sh before the first section"; fail=1; }
head -n "$first" "$readme" | grep -q '^<!-- output: \./run\.sh -->$' ||
  { echo "FAIL: the demo's lines are not before the first section"; fail=1; }
playing=$(sed -n '/^## Playing$/,/^## /p' "$readme")
for sub in "### In a window" "### Headless" "LAN"; do
  grep -q "^### .*${sub#\#\#\# }" <<<"$playing" || { echo "FAIL: Playing has no section \"$sub\""; fail=1; }
done
sed -n '/^## How the tree is cut$/,/^## /p' "$readme" | grep -q '^### The build$' ||
  { echo "FAIL: How the tree is cut has no build"; fail=1; }
# GitHub-style anchors of docs/left-open.md's sections.
anchors=$(grep '^## ' "$root/docs/left-open.md" | sed -E 's/^## //' | tr 'A-Z' 'a-z' | sed -E 's/[^a-z0-9 -]//g; s/ /-/g')
while read -r link; do
  file="${link%%#*}"
  [ -f "$root/$file" ] || { echo "FAIL: the README links $file, which is not there"; fail=1; continue; }
  if [ "$file" != "$link" ]; then
    anchor="${link#*#}"
    grep -qx -- "$anchor" <<<"$anchors" || { echo "FAIL: the README links $link, a section $file does not have"; fail=1; }
  fi
done < <(grep -oE '\]\(docs/[^)]+\)' "$readme" | sed -E 's/^\]\(//; s/\)$//')
items=$(sed -n '/^## What it does not do here$/,$p' "$readme" | grep -c '^- ')
reasons=$(sed -n '/^## What it does not do here$/,$p' "$readme" | grep -c '^- .*(\[why\](docs/left-open\.md#[a-z0-9-]*))\.$')
[ "$items" -gt 0 ] && [ "$items" -eq "$reasons" ] ||
  { echo "FAIL: $items items in What it does not do here, $reasons of them one line with their reason's link"; fail=1; }
[ $fail -eq 0 ] && echo "README: its sections in order, its links into docs/ found"
exit $fail
