#!/usr/bin/env bash
# End-to-end run of a level load whose GUI files hold a refused page: the
# program ($1) on the sample game root made by the sample-data generator
# ($2), with the first page of "GUIMenu/in_game.gui" and of
# "GUIMenu/Loadout.gui" raised to a record version this build does not read
# (16). The load's count of refused chunks names the file each came from,
# not the level file; the level still plays (exit 0).
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" refusals
for f in in_game Loadout; do
  file="$QUILLFEN_GAME_ROOT/GUIMenu/$f.gui"
  at=$(grep -obUa 'UIMP' "$file" | head -1 | cut -d: -f1)
  [ -n "$at" ] || { echo "FAIL: no page in $f.gui"; exit 1; }
  # The page record's version word follows the chunk's 16-byte header.
  printf '\x10' | dd of="$file" bs=1 seek=$((at + 16)) conv=notrunc 2>/dev/null
done
{
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 100 "the level loads"
} >"$work/play.txt"
"$exe" -novid -fixedstep -frames=520 -exec="$work/play.txt" >"$work/out" 2>&1
[ $? -eq 0 ] || { echo "FAIL: exit code"; tail -20 "$work/out"; fail=1; }
[ "$(grep -c '^GUIMenu: page record version 16 is newer than this build reads (15)$' "$work/out")" = 2 ] ||
  { echo "FAIL: the two pages were not refused"; grep GUIMenu "$work/out"; fail=1; }
need '^Level Envs/Sample\\Sample.pc: chunks refused: GUIMenu\\Loadout.gui "UIMP" 1; GUIMenu\\in_game.gui "UIMP" 1$' \
  "$work/out" "the refused pages named by their files"
need '^Game flow: mode 1 (in game)$' "$work/out" "the level"
exit "$fail"
