#!/usr/bin/env bash
# End-to-end checks of the program binary given as $1: a run of a few
# frames, -exec lines, bad headless options, -help, a paced run that
# sleeps and an unpaced fixed-step run, a second instance while the first
# holds the lock, SIGTERM and SIGINT, a bad game root and a lock that
# cannot be taken.
set -u
exe="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QUILLFEN_GAME_ROOT="$work/game" QUILLFEN_USER_ROOT="$work/user"
export QUILLFEN_INSTANCE="e2e-$$"
# The lock file lands in the work folder, which is removed at the end.
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$QUILLFEN_GAME_ROOT/bin" "$QUILLFEN_USER_ROOT" "$XDG_RUNTIME_DIR"
fail=0
check() { if [ "$1" -ne "$2" ]; then echo "FAIL: $3 (exit $1, expected $2)"; fail=1; else echo "ok: $3"; fi; }

"$exe" -frames=3 >"$work/out1" 2>&1
check $? 0 "-frames=3 exits 0"
grep -q "start-up complete" "$work/out1" || { echo "FAIL: no start-up line"; cat "$work/out1"; fail=1; }
# The window closes after 3 frames; quitting then waits for the queued
# profile saves, so a few more frames may run.
grep -Eq "after ([3-9]|[1-9][0-9]+) frames" "$work/out1" || { echo "FAIL: did not run 3 frames"; cat "$work/out1"; fail=1; }

printf 'NoSuchCommand\n\\\\ a comment\nListCmds\nNetwork.DLC.NewContentExists\n' >"$work/lines.txt"
"$exe" -frames=5 -exec="$work/lines.txt" >"$work/out5" 2>&1
check $? 0 "-exec run exits 0"
grep -q "Invalid command or variable 'NoSuchCommand'." "$work/out5" || { echo "FAIL: -exec line not executed"; cat "$work/out5"; fail=1; }
grep -q "ListVars" "$work/out5" || { echo "FAIL: ListCmds printed nothing"; cat "$work/out5"; fail=1; }
grep -q "^> ListCmds" "$work/out5" || { echo "FAIL: -exec lines are not echoed as typed"; cat "$work/out5"; fail=1; }
grep -qx "0" "$work/out5" || { echo "FAIL: Network.DLC.NewContentExists did not print 0"; cat "$work/out5"; fail=1; }

# "Exec.WaitFor FILE SECONDS" holds the -exec feed, and the frames -frames
# counts, until FILE exists: the run stays held until the gate is made, then
# runs the next line; a wait that times out says so and goes on; a wait
# without its seconds is refused.
# "Exec.SkipUnless FILE COUNT" skips the next COUNT lines unless FILE exists.
printf 'Exec.WaitFor %s 120\nNoSuchCommand\nExec.WaitFor %s 1\nNoSuchOther\nExec.WaitFor %s\nExec.SkipUnless %s 1\nNoSuchSkipped\nExec.SkipUnless %s 1\nNoSuchKept\n' \
  "$work/gate" "$work/never" "$work/gate" "$work/never" "$work/gate" >"$work/wait.txt"
"$exe" -frames=10 -exec="$work/wait.txt" >"$work/out_wait" 2>&1 &
waiter=$!
for _ in $(seq 1 600); do grep -q "start-up complete" "$work/out_wait" && break; sleep 0.1; done
sleep 1
kill -0 "$waiter" 2>/dev/null && ! grep -q "NoSuchCommand" "$work/out_wait" ||
  { echo "FAIL: the -exec wait did not hold the run"; cat "$work/out_wait"; fail=1; }
: >"$work/gate"
wait "$waiter"
check $? 0 "a run held by Exec.WaitFor exits 0"
grep -q "Invalid command or variable 'NoSuchCommand'." "$work/out_wait" || { echo "FAIL: the line after the wait did not run"; cat "$work/out_wait"; fail=1; }
grep -q "^Exec.WaitFor: $work/never did not appear in time; going on$" "$work/out_wait" || { echo "FAIL: the timed-out wait said nothing"; cat "$work/out_wait"; fail=1; }
grep -q "Invalid command or variable 'NoSuchOther'." "$work/out_wait" || { echo "FAIL: the line after a timed-out wait did not run"; cat "$work/out_wait"; fail=1; }
grep -q "^-exec line 5: Exec.WaitFor needs a file and 1 to 3600; not run$" "$work/out_wait" || { echo "FAIL: a wait without seconds was not refused"; cat "$work/out_wait"; fail=1; }
grep -q "NoSuchSkipped" "$work/out_wait" && { echo "FAIL: Exec.SkipUnless ran the line it should skip"; fail=1; }
grep -q "Invalid command or variable 'NoSuchKept'." "$work/out_wait" || { echo "FAIL: Exec.SkipUnless skipped though its file exists"; cat "$work/out_wait"; fail=1; }

# The engine's start-up registers its own console names.
printf 'ListVars\nListCmds\n' >"$work/names.txt"
"$exe" -frames=5 -exec="$work/names.txt" >"$work/out11" 2>&1
check $? 0 "a run listing the engine's console names exits 0"
for name in Platform.IsUWP Containers.MaxPhysicsBlocks GUIMenu.FMV.PlayFullscreen Network.Stats.ShowSummmaryInConsole; do
  grep -qx "    $name" "$work/out11" || { echo "FAIL: $name is not listed"; cat "$work/out11"; fail=1; }
done

# An over-long -exec line is reported, not dropped silently; invalid UTF-8
# reaches the console as U+FFFD.
{ printf 'Help %0200d\n' 0; printf 'Bad\377Name\n'; printf 'Core.Quit\000NoSuchCommand\n'; } >"$work/long.txt"
"$exe" -frames=5 -exec="$work/long.txt" >"$work/out8" 2>&1
check $? 0 "-exec run with an over-long line exits 0"
grep -q "\-exec line 1 is longer than 127 characters; not run" "$work/out8" || { echo "FAIL: over-long -exec line not reported"; cat "$work/out8"; fail=1; }
grep -q "^> Bad$(printf '\357\277\275')Name" "$work/out8" || { echo "FAIL: invalid UTF-8 not replaced by U+FFFD"; cat "$work/out8"; fail=1; }
# A NUL byte refuses its whole line (no part of it runs).
grep -q "\-exec line 3 holds a NUL byte; not run" "$work/out8" || { echo "FAIL: -exec line with a NUL not refused"; cat "$work/out8"; fail=1; }
if grep -q "^> Core.Quit" "$work/out8"; then echo "FAIL: the start of a line with a NUL ran"; fail=1; fi

# Bad headless options stop the run before it starts: exit 2 and a reason.
mkfifo "$work/fifo"
for bad in -frames=0 -frames=-1 -frames=abc -frames= -frames -frames=4294967296 \
           -fixedstep=0 -fixedstep=0.5 -fixedstep=abc -seed=abc -seed= -seed=4294967296 \
           -exec="$work/none.txt" -exec="$work" -exec="$work/fifo" \
           -winsize=0,0 -winsize=640x360 -winsize=1280 -winsize=1280,720,5 -winsize= -winsize=-640,360 \
           -winpos=abc -winpos=100 -winpos=1,2,3; do
  timeout 10 "$exe" "$bad" >"$work/outb" 2>"$work/errb"
  check $? 2 "bad option $bad exits 2"
  [ -s "$work/errb" ] || { echo "FAIL: no reason for $bad on standard error"; fail=1; }
  if grep -q "start-up complete" "$work/outb"; then echo "FAIL: $bad started the run"; fail=1; fi
done

# A bad -winsize shows the option's form; a size the render device cannot
# make names the size and the device's largest.
"$exe" -winsize=640x360 >"$work/outb" 2>"$work/errb"
grep -q -- '-winsize needs a width and a height in pixels, -winsize=W,H .*not "640x360"' "$work/errb" ||
  { echo "FAIL: -winsize=640x360 does not show the option's form"; cat "$work/errb"; fail=1; }
"$exe" -winsize=99999,99999 >"$work/outb" 2>"$work/errb"
check $? 2 "-winsize=99999,99999 exits 2"
grep -q -- 'no 99999 x 99999 frame; its frames are at most 16384 x 16384' "$work/errb" ||
  { echo "FAIL: -winsize=99999,99999 does not name the size and the limit"; cat "$work/errb"; fail=1; }

for help in -help --help -?; do
  "$exe" "$help" -frames=0 >"$work/outh" 2>&1
  check $? 0 "$help exits 0"
  # Every option the README's players and tests use.
  for word in -frames -exec -input -fixedstep -seed -workers -frametimes -shot -wav -window -gpu -commands \
              -benchmark -novid -nosound -mute -language -winsize -winpos -subwindow -fullscreen -stereocapable \
              -ip=ADDRESS +connect_ QUILLFEN_GAME_ROOT QUILLFEN_USER_ROOT QUILLFEN_INSTANCE; do
    grep -q -- "$word" "$work/outh" || { echo "FAIL: $help does not mention $word"; cat "$work/outh"; fail=1; }
  done
  if grep -q "start-up complete" "$work/outh"; then echo "FAIL: $help started the run"; fail=1; fi
done

# A run without -fixedstep is paced to the 60 Hz screen stand-in: 130
# frames cannot pass in less than 130 / 60 s, 120 frames more last about two
# seconds more, and the process sleeps through most of them. Two paced runs
# are compared so that start-up and shutdown (slow in a sanitized build) do
# not count; as a loaded machine can slow the short run's start-up more than
# the long one's, the difference is held loosely and the long run's own
# lower bound closely. A fixed-step run is not paced.
TIMEFORMAT="%R %U %S"
# A start-up slowed by the machine's load only lengthens a run, so the pair
# is taken again, up to three times, before the pacing is called missing.
paced=1
for try in 1 2 3; do
  paced_short=$( { time "$exe" -frames=10 >/dev/null 2>&1; } 2>&1 )
  paced_long=$( { time "$exe" -frames=130 >"$work/out_paced" 2>&1; } 2>&1 )
  if awk -v s="$paced_short" -v l="$paced_long" 'BEGIN { split(s, a, " "); split(l, b, " ")
       wall = b[1] - a[1]; cpu = (b[2] + b[3]) - (a[2] + a[3]); exit !(b[1] >= 2.1 && wall >= 1.5 && cpu < wall / 2) }'; then
    paced=0; break
  fi
  echo "note: pair $try of paced runs (wall, user, system of 10 and 130 frames: $paced_short; $paced_long)"
done
# Every frame of a paced run ends on a refresh; a fixed-step run's none.
need "^Screen: 130 frames waited for the refresh$" "$work/out_paced" "the paced run's frames did not wait for the screen"
if [ "$paced" = 0 ]; then
  echo "ok: a paced run sleeps (wall, user, system of 10 and 130 frames: $paced_short; $paced_long)"
else
  echo "FAIL: a paced run does not sleep (wall, user, system of 10 and 130 frames: $paced_short; $paced_long)"; fail=1
fi
# A fixed-step run does not wait for the screen: none of its frames waits
# for a refresh, and it ends well before the 10 s that 600 paced frames
# last at the least, or (in a slow sanitized build, where a frame's work
# outlasts the refresh either way) is busy for most of its wall time rather
# than asleep. A loaded machine may keep a process waiting for a processor
# most of that time, so the times alone only make a note.
unpaced=$( { time "$exe" -frames=600 -fixedstep >"$work/out_unpaced" 2>&1; } 2>&1 )
need "^Screen: 0 frames waited for the refresh$" "$work/out_unpaced" "a fixed-step run's frames waited for the screen"
if awk -v t="$unpaced" 'BEGIN { split(t, a, " "); exit !(a[1] < 8 || a[2] + a[3] >= a[1] / 2) }'; then
  echo "ok: a fixed-step run is not paced ($unpaced)"
else
  echo "note: 600 fixed-step frames took as long as a paced run ($unpaced), none waiting for the screen"
fi
# The remote console's password: listed, answered only as set or not set.
printf 'ListVars\nRcon.Password\nRcon.Password s3cr3tpw\nRcon.Password\n' >"$work/rcon.txt"
"$exe" -frames=5 -exec="$work/rcon.txt" >"$work/out_rcon" 2>&1
check $? 0 "-exec with Rcon.Password exits 0"
grep -q "^ *Rcon.Password$" "$work/out_rcon" || { echo "FAIL: ListVars did not list Rcon.Password"; cat "$work/out_rcon"; fail=1; }
grep -q "Rcon.Password: (not set)" "$work/out_rcon" && grep -q "Rcon.Password: (set)" "$work/out_rcon" || { echo "FAIL: Rcon.Password query"; cat "$work/out_rcon"; fail=1; }
if grep -q "s3cr3tpw" "$work/out_rcon"; then echo "FAIL: the password text was printed"; fail=1; fi

# Display settings: defaults in a borderless window without a file, the file
# from the user folder when it exists; the renderer-mode variable is listed.
printf 'ListVars\n' >"$work/vars.txt"
"$exe" -frames=3 -exec="$work/vars.txt" >"$work/out_vars" 2>&1
grep -q "^    Render.VAR.DX11Mode$" "$work/out_vars" || { echo "FAIL: ListVars does not list Render.VAR.DX11Mode"; cat "$work/out_vars"; fail=1; }
grep -q "no Quillfen/Settings_DAZ.ini, defaults in a borderless window" "$work/out_vars" || { echo "FAIL: no default display settings"; cat "$work/out_vars"; fail=1; }
settings="$QUILLFEN_USER_ROOT/LocalAppData/instance_$QUILLFEN_INSTANCE/Quillfen"
mkdir -p "$settings" && printf '[Display Settings]\r\nDisplayMode = 2\r\n' >"$settings/Settings_DAZ.ini"
"$exe" -frames=3 >"$work/out_settings" 2>&1
grep -q "Display settings read from Quillfen/Settings_DAZ.ini" "$work/out_settings" || { echo "FAIL: settings file not read"; cat "$work/out_settings"; fail=1; }

"$exe" >"$work/out2" 2>&1 &
first=$!
for _ in $(seq 1 50); do grep -q "start-up complete" "$work/out2" 2>/dev/null && break; sleep 0.1; done
timeout 10 "$exe" -frames=1 >"$work/out3" 2>&1
check $? 0 "second instance exits 0 at once"
if grep -q "start-up complete" "$work/out3"; then echo "FAIL: second instance started"; fail=1; fi
grep -q "another instance holds the lock $XDG_RUNTIME_DIR/.*e2e-$$.lock" "$work/out3" || { echo "FAIL: second instance does not name the lock"; cat "$work/out3"; fail=1; }
kill -TERM "$first"
wait "$first"
check $? 0 "SIGTERM closes through the quit path"
grep -q "shutting down" "$work/out2" || { echo "FAIL: no shutdown line after SIGTERM"; cat "$work/out2"; fail=1; }

"$exe" >"$work/out6" 2>&1 &
first=$!
for _ in $(seq 1 50); do grep -q "start-up complete" "$work/out6" 2>/dev/null && break; sleep 0.1; done
kill -INT "$first"
wait "$first"
check $? 0 "SIGINT closes through the quit path"
grep -q "shutting down" "$work/out6" || { echo "FAIL: no shutdown line after SIGINT"; cat "$work/out6"; fail=1; }

# A data file that is a FIFO is refused at once instead of blocking the start-up.
mkdir -p "$QUILLFEN_GAME_ROOT/Misc"
mkfifo "$QUILLFEN_GAME_ROOT/Misc/Shared.ovx"
# The guard only stops a start-up that blocks for good; a sanitizer build on a
# loaded machine takes far longer than a plain one to start.
timeout 300 "$exe" -frames=1 >"$work/out10" 2>&1
check $? 0 "a FIFO among the data files does not block the start-up"
grep -q "Resource Misc.Shared.ovx is a FIFO; not opened" "$work/out10" || { echo "FAIL: the FIFO is not reported"; cat "$work/out10"; fail=1; }
rm -f "$QUILLFEN_GAME_ROOT/Misc/Shared.ovx"

# A start-up that fails names its real reason.
QUILLFEN_GAME_ROOT="$work/no-such-root" "$exe" -frames=1 >"$work/out9" 2>"$work/err9"
code=$?
if [ "$code" -eq 0 ]; then echo "FAIL: a bad game root exited 0"; fail=1; else echo "ok: a bad game root exits non-zero"; fi
grep -q "start-up failed: QUILLFEN_GAME_ROOT .*no-such-root" "$work/err9" || { echo "FAIL: bad game root not named"; cat "$work/err9"; fail=1; }

# A lock that cannot be taken for any reason but another instance is an error.
XDG_RUNTIME_DIR="$work/no-such-folder" "$exe" -frames=1 >"$work/out7" 2>"$work/err7"
code=$?
if [ "$code" -eq 0 ]; then echo "FAIL: lock error exited 0"; fail=1; else echo "ok: lock error exits non-zero"; fi
grep -q "single-instance lock failed: .*no-such-folder" "$work/err7" || { echo "FAIL: no lock error reason"; cat "$work/err7"; fail=1; }
if grep -q "start-up complete" "$work/out7"; then echo "FAIL: started without the lock"; fail=1; fi

exit $fail
