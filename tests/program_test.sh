#!/usr/bin/env bash
# End-to-end checks of the program binary given as $1: a run of a few
# frames, -exec lines, a second instance while the first holds the lock,
# SIGTERM and SIGINT, and a lock that cannot be taken.
set -u
exe="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QUILLFEN_GAME_ROOT="$work/game" QUILLFEN_USER_ROOT="$work/user"
export QUILLFEN_INSTANCE="e2e-$$"
mkdir -p "$QUILLFEN_GAME_ROOT/bin" "$QUILLFEN_USER_ROOT"
fail=0
check() { if [ "$1" -ne "$2" ]; then echo "FAIL: $3 (exit $1, expected $2)"; fail=1; else echo "ok: $3"; fi; }

"$exe" -frames=3 >"$work/out1" 2>&1
check $? 0 "-frames=3 exits 0"
grep -q "start-up complete" "$work/out1" || { echo "FAIL: no start-up line"; cat "$work/out1"; fail=1; }
grep -q "after 3 frames" "$work/out1" || { echo "FAIL: did not run 3 frames"; cat "$work/out1"; fail=1; }

printf 'NoSuchCommand\n\\\\ a comment\nListCmds\nNetwork.DLC.NewContentExists\n' >"$work/lines.txt"
"$exe" -frames=5 -exec="$work/lines.txt" >"$work/out5" 2>&1
check $? 0 "-exec run exits 0"
grep -q "Invalid command or variable 'NoSuchCommand'." "$work/out5" || { echo "FAIL: -exec line not executed"; cat "$work/out5"; fail=1; }
grep -q "ListVars" "$work/out5" || { echo "FAIL: ListCmds printed nothing"; cat "$work/out5"; fail=1; }
grep -q "^> ListCmds" "$work/out5" || { echo "FAIL: -exec lines are not echoed as typed"; cat "$work/out5"; fail=1; }
grep -qx "0" "$work/out5" || { echo "FAIL: Network.DLC.NewContentExists did not print 0"; cat "$work/out5"; fail=1; }

# Display settings: defaults in a borderless window without a file, the file
# from the user folder when it exists; the renderer-mode variable is listed.
printf 'ListVars\n' >"$work/vars.txt"
"$exe" -frames=3 -exec="$work/vars.txt" >"$work/out8" 2>&1
grep -q "^    Render.VAR.DX11Mode$" "$work/out8" || { echo "FAIL: ListVars does not list Render.VAR.DX11Mode"; cat "$work/out8"; fail=1; }
grep -q "no Quillfen/Settings_DAZ.ini, defaults in a borderless window" "$work/out8" || { echo "FAIL: no default display settings"; cat "$work/out8"; fail=1; }
settings="$QUILLFEN_USER_ROOT/LocalAppData/instance_$QUILLFEN_INSTANCE/Quillfen"
mkdir -p "$settings" && printf '[Display Settings]\r\nDisplayMode = 2\r\n' >"$settings/Settings_DAZ.ini"
"$exe" -frames=3 >"$work/out9" 2>&1
grep -q "Display settings read from Quillfen/Settings_DAZ.ini" "$work/out9" || { echo "FAIL: settings file not read"; cat "$work/out9"; fail=1; }

"$exe" >"$work/out2" 2>&1 &
first=$!
for _ in $(seq 1 50); do grep -q "start-up complete" "$work/out2" 2>/dev/null && break; sleep 0.1; done
timeout 10 "$exe" -frames=1 >"$work/out3" 2>&1
check $? 0 "second instance exits 0 at once"
if grep -q "start-up complete" "$work/out3"; then echo "FAIL: second instance started"; fail=1; fi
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

# A lock that cannot be taken for any reason but another instance is an error.
XDG_RUNTIME_DIR="$work/no-such-folder" "$exe" -frames=1 >"$work/out7" 2>"$work/err7"
code=$?
if [ "$code" -eq 0 ]; then echo "FAIL: lock error exited 0"; fail=1; else echo "ok: lock error exits non-zero"; fi
grep -q "single-instance lock failed: .*no-such-folder" "$work/err7" || { echo "FAIL: no lock error reason"; cat "$work/err7"; fail=1; }
if grep -q "start-up complete" "$work/out7"; then echo "FAIL: started without the lock"; fail=1; fi

exit $fail
