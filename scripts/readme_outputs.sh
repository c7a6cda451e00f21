#!/usr/bin/env bash
# Checks the sample outputs in README.md and in the reference files of docs/
# against today's runs. A block of output is marked by the line before its
# opening fence:
#
#   <!-- output: COMMAND -->
#
# COMMAND runs from the root of the tree under bash (the programs already
# built, see run.sh: ORVEX_RUN_PREBUILT=1, a sample folder of its own, a
# lock folder of its own); its standard output is compared with the block
# beyond times, dates and measured figures (numbers of ms, s and KiB). The
# tree's own path reads as /home/me/quillfen, as in the README.
#
#   scripts/readme_outputs.sh            # check; exit 1 on a difference
#   scripts/readme_outputs.sh --update   # write today's output into the blocks
#
# ORVEX_BUILD_DIR names the build (default build/main); README names one
# other file to check instead (tests).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ -n "${README:-}" ]; then
  files=("$README")
else
  files=("$root/README.md")
  for f in "$root"/docs/*.md; do grep -q '^<!-- output: ' "$f" && files+=("$f"); done
fi
update=0
case "${1:-}" in
  "") ;;
  --update) update=1 ;;
  *) echo "usage: scripts/readme_outputs.sh [--update]" >&2; exit 2 ;;
esac
for readme in "${files[@]}"; do
  [ -f "$readme" ] || { echo "readme_outputs: no README at $readme" >&2; exit 2; }
done
export ORVEX_BUILD_DIR="${ORVEX_BUILD_DIR:-$root/build/main}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
shown_root=/home/me/quillfen

# Times, dates and measured figures may differ from run to run.
normalise() {
  sed -E -e 's/[0-9]{4}-[0-9]{2}-[0-9]{2}/DATE/g' -e 's/__[0-9]{2}-[0-9]{2}\.txt/__TIME.txt/g' \
    -e 's/[0-9]{2}:[0-9]{2}(:[0-9]{2})?/TIME/g' -e 's/[0-9]+(\.[0-9]+)? ?(ms|s|KiB)\b/N \2/g'
}

# Runs one README command; its output with the tree's paths as the README
# shows them.
run_command() {
  local n="$1" cmd="$2"
  mkdir -p "$work/run$n" "$work/sample$n"
  (cd "$root" && ORVEX_RUN_PREBUILT=1 ORVEX_SAMPLE_DIR="$work/sample$n" XDG_RUNTIME_DIR="$work/run$n" \
    bash -c "$cmd" </dev/null) 2>"$work/err$n" |
    sed -e "s|$work/sample$n|$shown_root/build/main/sample|g" -e "s|$ORVEX_BUILD_DIR|$shown_root/build/main|g" \
      -e "s|$root|$shown_root|g"
}

# One file's blocks: for each marker, its command and the line numbers of
# its fences; each block checked, or written with --update.
check_file() {
  local readme="$1" name="${1#$root/}"
  # The blocks: for each marker, its command and the line numbers of its
  # fences.
  awk '
    /^<!-- output: .* -->$/ { cmd = $0; sub(/^<!-- output: /, "", cmd); sub(/ -->$/, "", cmd); want = NR + 1; next }
    want && NR == want { if ($0 != "```") { print "bad\t" NR; exit } open = NR; want = 0; next }
    open && $0 == "```" { print open "\t" NR "\t" cmd; open = 0 }
  ' "$readme" >"$work/blocks"
  if grep -q '^bad' "$work/blocks"; then
    echo "readme_outputs: the marker before line $(cut -f2 "$work/blocks" | head -1) of $name is not followed by a fence" >&2
    exit 2
  fi
  [ -s "$work/blocks" ] || { echo "readme_outputs: no marked output in $readme" >&2; exit 2; }

  cp "$readme" "$work/readme.new"
  # Blocks are replaced from the last one up, so earlier line numbers hold.
  tac "$work/blocks" >"$work/blocks.rev"
  while IFS=$'\t' read -r open close cmd; do
    n=$((n + 1))
    run_command "$n" "$cmd" >"$work/actual$n"
    sed -n "$((open + 1)),$((close - 1))p" "$readme" >"$work/shown$n"
    if [ "$update" = 1 ]; then
      { head -n "$open" "$work/readme.new"; cat "$work/actual$n"; tail -n "+$close" "$work/readme.new"; } >"$work/readme.tmp"
      mv "$work/readme.tmp" "$work/readme.new"
      echo "updated: $cmd ($(wc -l <"$work/actual$n") lines)"
    elif ! diff <(normalise <"$work/shown$n") <(normalise <"$work/actual$n") >"$work/diff$n"; then
      echo "FAIL: $name line $open: the output of \`$cmd\` differs (< README, > today's run):"
      cat "$work/diff$n"
      [ -s "$work/err$n" ] && { echo "standard error:"; cat "$work/err$n"; }
      fail=1
    else
      echo "ok: $cmd"
    fi
  done <"$work/blocks.rev"
  if [ "$update" = 1 ]; then
    cp "$work/readme.new" "$readme.tmp" && mv "$readme.tmp" "$readme"
    [ "$fail" = 0 ] || exit 1
    echo "$name updated; review the difference before committing"
  fi
}

fail=0
n=0
for readme in "${files[@]}"; do check_file "$readme"; done
exit $fail
