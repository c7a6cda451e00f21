#!/usr/bin/env bash
# What a headless user learns from a run of the program ($1) on the sample
# game root made by the sample-data generator ($2), whose usage is checked
# too: -commands lists every console name (the README's console table among
# them, $3 names the README); an unknown name suggests the closest ones; the
# run summary closes every run, measures the frames' work and counts the
# level's Characters; the generator refuses options and folders named like
# options.
set -u
exe="$1"
gen="$2"
readme="$3"
source "$(dirname "$0")/sample_run_support.sh" tooling

# -commands: every name, sorted, with its type, value, mask and help; the
# listing is the run's whole standard output.
"$exe" -commands >"$work/names" 2>"$work/names.err"
[ $? -eq 0 ] || { echo "FAIL: -commands exit code"; cat "$work/names.err"; fail=1; }
head -1 "$work/names" | grep -qx "$(printf 'name\ttype\tvalue\tmask\thelp')" || { echo "FAIL: no listing header"; head -3 "$work/names"; fail=1; }
if grep -q "start-up complete\|shutting down\|Run summary" "$work/names"; then
  echo "FAIL: the listing holds the run's own lines"; grep "start-up complete\|shutting down\|Run summary" "$work/names"; fail=1
fi
row() { awk -F'\t' -v n="$1" '$1 == n' "$work/names"; }
expect_row() {  # name, awk condition on the row's fields
  local r
  r="$(row "$1")"
  [ -n "$r" ] || { echo "FAIL: -commands does not list $1"; fail=1; return; }
  printf '%s\n' "$r" | awk -F'\t' "{ exit !($2) }" || { echo "FAIL: -commands row of $1: $r"; fail=1; }
}
expect_row Core.StartGame '$2 == "command string"'
expect_row Corvane.Test.KillCharacter '$2 ~ /^command/ && $5 ~ /lethal hit/'
expect_row Corvane.TraceCombat '$2 == "bool" && $3 == "false"'
expect_row AI.TraceActors '$2 == "bool" && $3 == "false"'
expect_row Corvane.Test.ListCharacters '$2 ~ /^command/'
expect_row ListCmds '$4 == 1'
expect_row Help '$4 == -1'
expect_row Containers.MaxPhysicsBlocks '$2 == "int" && $3 ~ /^[0-9]+$/'
# Names are in the registry's order: ASCII letters without case.
tail -n +2 "$work/names" | cut -f1 | LC_ALL=C awk '{ n = tolower($0); if (NR > 1 && n < last) { print "out of order: " $0; bad = 1 } last = n } END { exit bad }' ||
  { echo "FAIL: -commands is not sorted"; fail=1; }

# The README's console table: each row's name is listed, as the kind it says.
awk '/^<!-- console names -->$/ { on = 1; next } /^<!-- end of console names -->$/ { on = 0 } on && /^\| `/' "$readme" >"$work/table"
[ -s "$work/table" ] || { echo "FAIL: no console table in $readme"; fail=1; }
while IFS= read -r line; do
  name="$(printf '%s\n' "$line" | sed -E 's/^\| `([^ `]+).*/\1/')"
  kind="$(printf '%s\n' "$line" | awk -F'|' '{ gsub(/ /, "", $3); print $3 }')"
  r="$(row "$name")"
  if [ -z "$r" ]; then echo "FAIL: the README's console table names $name, which -commands does not list"; fail=1; continue; fi
  type="$(printf '%s\n' "$r" | cut -f2)"
  case "$kind:$type" in
    command:command*|switch:bool|variable:bool|variable:int|variable:float|variable:string) ;;
    *) echo "FAIL: the README calls $name a $kind; -commands says $type"; fail=1 ;;
  esac
done <"$work/table"

# An unknown name is answered with the closest registered ones.
printf 'Core.StartGam Sample\\Sample\nPlayer.Health\n' >"$work/typo.txt"
"$exe" -novid -fixedstep -frames=3 -exec="$work/typo.txt" >"$work/typo" 2>&1
grep -A2 "^Invalid command or variable 'Core.StartGam'.$" "$work/typo" | tail -2 | tr '\n' '|' |
  grep -qx "Closest registered names:|    Core.StartGame|" || { echo "FAIL: Core.StartGam does not suggest Core.StartGame"; cat "$work/typo"; fail=1; }
[ "$(grep -A4 "^Invalid command or variable 'Player.Health'.$" "$work/typo" | grep -c '^    Player\.')" -ge 1 ] ||
  { echo "FAIL: Player.Health suggests no Player name"; cat "$work/typo"; fail=1; }

# The run summary closes the benchmark run of ./run.sh -benchmark: after the physics
# line, frames as the shutdown counts them, the frames' work measured (some,
# its percentile and worst in order; no bound in milliseconds, which a loaded
# machine would break), the steps as physics counts them.
printf '300 key down 0x1B\n302 key up 0x1B\n' >"$work/escape.txt"
"$exe" -benchmark -fixedstep -input="$work/escape.txt" -frames=3000 >"$work/bench" 2>&1
[ $? -eq 0 ] || { echo "FAIL: benchmark run exit code"; cat "$work/bench"; fail=1; }
grep -Ev "^(Stage times|Task system): " "$work/bench" | tail -6 >"$work/summary"  # the stage times and task counters close the run
[ "$(grep -c '^Run summary: ' "$work/summary")" -eq 6 ] || { echo "FAIL: the run does not end with the summary"; tail -12 "$work/bench"; fail=1; }
frames="$(sed -n 's/^Quillfen: shutting down after \([0-9]*\) frames.*/\1/p' "$work/bench")"
need "^Run summary: $frames frames run, [1-9][0-9]* played$" "$work/summary" "frames run differ from the shutdown's count"
steps="$(sed -n 's/^Physics: \([0-9]*\) steps taken$/\1/p' "$work/bench")"
need "^Run summary: $steps physics steps$" "$work/summary" "physics steps differ from the physics line"
awk '/^Run summary: frame work mean/ { m = $6; p = $9; w = $12; ok = m > 0 && p >= m - 0.01 && w >= p } END { exit !ok }' \
  "$work/summary" || { echo "FAIL: the frames' work is not measured"; cat "$work/summary"; fail=1; }
need "^Run summary: process CPU [0-9.]* s, max resident [1-9][0-9]* KiB$" "$work/summary" "no process figures"
report="$(ls "$QUILLFEN_USER_ROOT"/Documents/Quillfen_Benchmark/Qorb__*.txt 2>/dev/null | head -1)"
[ -n "$report" ] && grep -q "^  Mean Frame Work:	[0-9.]*ms$" "$report" ||
  { echo "FAIL: the benchmark report does not measure the frames' work"; [ -n "$report" ] && tail -9 "$report"; fail=1; }

# A level played with a kill: the summary counts the living and the dead.
{
  for i in $(seq 1 400); do printf '\\\\ start-up waits\n'; done
  printf 'Core.StartGame Sample\\Sample\n'
  for i in $(seq 1 60); do printf '\\\\ the level loads\n'; done
  printf 'Corvane.Test.KillCharacter 6000\n'
} >"$work/kill.txt"
# The level plays on after the kill; the run then quits, and the summary
# counts the Characters as the last played frame left them.
"$exe" -novid -fixedstep -frames=540 -exec="$work/kill.txt" >"$work/kill" 2>&1
[ $? -eq 0 ] || { echo "FAIL: level run exit code"; cat "$work/kill"; fail=1; }
need "Corvane.Test.KillCharacter: character 6000 health 0.0, body dead" "$work/kill" "soldier 6000 not killed"
alive_dead="$(sed -n 's/^Run summary: Characters \([0-9]*\) alive, \([0-9]*\) dead$/\1 \2/p' "$work/kill")"
read -r alive dead <<<"$alive_dead"
if [ -z "$alive_dead" ] || [ "$dead" -lt 1 ] || [ "$alive" -lt 1 ]; then
  echo "FAIL: the summary does not count the killed soldier ($alive_dead)"; grep '^Run summary' "$work/kill"; fail=1
fi

# The generator: --help and unknown options give the usage on standard
# error and exit 2, writing nothing; a folder named like an option is refused.
mkdir -p "$work/cwd"
for args in "--help" "-h" "--bogus" "-x" "--without-riders --help" "--fuzz-seeds chunk -out" "a b"; do
  # shellcheck disable=SC2086
  (cd "$work/cwd" && "$gen" $args) >"$work/gen.out" 2>"$work/gen.err"
  code=$?
  [ "$code" -eq 2 ] || { echo "FAIL: orvex_sample_data $args exits $code, not 2"; fail=1; }
  grep -q "^usage: orvex_sample_data" "$work/gen.err" || { echo "FAIL: orvex_sample_data $args gives no usage"; cat "$work/gen.err"; fail=1; }
  [ ! -s "$work/gen.out" ] || { echo "FAIL: orvex_sample_data $args wrote to standard output"; fail=1; }
  [ -z "$(ls -A "$work/cwd")" ] || { echo "FAIL: orvex_sample_data $args wrote $(ls -A "$work/cwd")"; rm -rf "${work:?}/cwd/"* "$work/cwd/"-*; fail=1; }
done
need "unknown option \"--bogus\"" <(cd "$work/cwd" && "$gen" --bogus 2>&1) "an unknown option is not named"
exit $fail
