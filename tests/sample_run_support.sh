# The set-up the end-to-end runs on the sample data share, sourced with the
# instance name's prefix as its argument: a temporary game and user root
# filled by the sample-data generator ($gen), removed on exit; need PATTERN
# FILE WHAT (a failure naming WHAT, with FILE printed, when PATTERN is not
# in it); the -exec file's wait lines (wait_lines COUNT TEXT: COUNT
# comment lines, a frame each); and the gates of runs of several processes
# (gate NAME: its file, which "Exec.WaitFor" lines wait on; await GATE
# SECONDS WHAT TEST...: runs TEST until it holds, a failure naming WHAT
# after SECONDS, then opens the gate either way; hold GATE [SECONDS]: the
# -exec line that holds a process's feed at GATE, 150 s at most by default;
# poll GATE LINES: the -exec lines that run LINES again and again, each
# round waiting up to a second for GATE, 60 rounds at most, the rounds left
# skipped once GATE is open (poll GATE LINES all: run; poll GATE LINES ""
# ROUNDS: that many rounds); even GATE LINES ROUNDS SECONDS: rounds of
# LINES, each waiting up to SECONDS for GATE, that take the same frames
# whether GATE is open or not (for a process whose -input keys count its
# -exec frames: a round of N LINES is 2 N + 2 lines, N + 2 frames) but run
# LINES only while it is closed; has PATTERN FILE:
# PATTERN in FILE, which may
# not be there yet; members N FILE...: each FILE's lobby trace ("Network.
# TraceLobby 1") counts N members, those added less those removed;
# decline: the lines of a quick-match member that should join, not host;
# fronts FILE...: each FILE shows the front end).
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QUILLFEN_GAME_ROOT="$work/game" QUILLFEN_USER_ROOT="$work/user"
export QUILLFEN_INSTANCE="$1-$$"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$QUILLFEN_GAME_ROOT/bin" "$QUILLFEN_USER_ROOT" "$XDG_RUNTIME_DIR"
"$gen" "$QUILLFEN_GAME_ROOT" || { echo "FAIL: sample data"; exit 1; }
fail=0
need() { grep -q -- "$1" "$2" || { echo "FAIL: $3"; cat "$2"; fail=1; }; }
wait_lines() { for i in $(seq 1 "$1"); do printf '\\\\ %s\n' "$2"; done; }
gate() { printf '%s/gate-%s' "$work" "$1"; }
await() {
  local g="$1" secs="$2" what="$3" end
  shift 3
  end=$((SECONDS + secs))
  until "$@"; do
    [ "$SECONDS" -ge "$end" ] && { echo "FAIL: $what (not seen in $secs s)"; fail=1; break; }
    sleep 0.2
  done
  : >"$(gate "$g")"
  rm -f "$(gate "$g").shut"
}
hold() { printf 'Exec.WaitFor %s %s\n' "$(gate "$1")" "${2:-150}"; }
# A poll's rounds run while GATE.shut is there: await removes it once the
# gate is open, so that a slow process leaves its poll at once rather than
# a frame a round later (a vote or a notice it waits on may not last). A
# third argument "all" runs every round instead: skipped lines take no
# frame, so a process whose -input file counts on its -exec lines' frames
# runs them all.
poll() {
  local n i rounds="${4:-60}"
  n=$(printf '%s\n' "$2" | wc -l)
  [ "${3:-}" = all ] || : >"$(gate "$1").shut"
  for i in $(seq 1 "$rounds"); do
    [ "${3:-}" = all ] || printf 'Exec.SkipUnless %s %d\n' "$(gate "$1").shut" $((n + 1 + (rounds - i) * (n + 2)))
    printf '%s\nExec.WaitFor %s 1\n' "$2" "$(gate "$1")"
  done
}
# One look at GATE a round decides it: open, the round runs N - 1 wait
# lines and a skip over LINES; closed, it skips those and runs LINES (N
# lines either way, then the wait). "$work/never" is never made.
even() {
  local n i
  n=$(printf '%s\n' "$2" | wc -l)
  for i in $(seq 1 "$3"); do
    printf 'Exec.SkipUnless %s %d\n' "$(gate "$1")" "$n"
    wait_lines $((n - 1)) "the gate is open"
    printf 'Exec.SkipUnless %s %d\n%s\nExec.WaitFor %s %d\n' "$work/never" "$n" "$2" "$(gate "$1")" "$4"
  done
}
# A quick-match member asked to host while a lobby it should join is up
# (its measured ping, on a loaded machine, scored that lobby below the
# quality asked for) says No and, on the popup that then waits to search
# again, Yes: it searches again at once with its demands lowered, until
# it joins. Neither line changes anything in another state (the popup's
# Yes acts only while the search waits).
decline=$'Network.Matchmaking.DeclineCreateGame\nGUIMenu.Messagebox.AcceptXButtonYes'
has() { grep -qs -- "$1" "$2"; }
members() {
  local n="$1" f
  shift
  for f; do
    awk -v n="$n" '/^Lobby: member added / { m++ } /^Lobby: member removed / { m-- } END { exit m != n }' "$f" 2>/dev/null ||
      return 1
  done
}
# A game is hosted or joined only from the front end: a process still in
# its start-up loading refuses its join ("a game starts only from the front
# end") and waits for a soldier that never comes. A run of several
# processes hosts once each of them shows the front end, not on the
# host's output alone (every process prints its modes).
fronts() {
  local f
  for f; do grep -qs '^Game flow: mode 4 (front end)$' "$f" || return 1; done
}
# last_words FILE: what a failed process left: a sanitizer's report whole
# (its two accesses and stacks are above any tail), else its last 30 lines.
last_words() {
  local at
  at="$(grep -n -m1 -E '^(WARNING: ThreadSanitizer|==[0-9]+==ERROR: |.*: runtime error: )' "$1" 2>/dev/null | cut -d: -f1)"
  if [ -n "$at" ]; then sed -n "$at,$((at + 120))p" "$1"; else tail -30 "$1"; fi
}
