# The helpers of the LAN runs that read what a client's player sees,
# sourced after sample_run_support.sh with $exe, $probe and $base set: gates
# that the -exec files wait on (hold GATE, poll GATE LINES) and the driver
# opens once a test holds (await GATE SECONDS WHAT TEST...), the processes'
# launch and end (launch NAME IP FILE [OPTION...], finish), and the screen
# point of a world point in a client's last frame with the mean colour there.
gate() { printf '%s/gate-%s' "$work" "$1"; }
hold() { printf 'Exec.WaitFor %s 150\n' "$(gate "$1")"; }
poll() { local i; for i in $(seq 1 90); do printf '%b\nExec.WaitFor %s 1\n' "$2" "$(gate "$1")"; done; }
await() {  # await GATE SECONDS WHAT TEST...
  local g="$1" secs="$2" what="$3" end
  shift 3
  end=$((SECONDS + secs))
  until "$@"; do
    [ "$SECONDS" -ge "$end" ] && { echo "FAIL: $what (not seen in $secs s)"; fail=1; break; }
    sleep 0.2
  done
  : >"$(gate "$g")"
}
seen() { grep -q -- "$1" "$2" 2>/dev/null; }
pids=()
names=()
launch() {  # launch NAME IP FILE [OPTION...]
  local name="$1" ip="$2" file="$3"
  shift 3
  : >"$work/$name"
  { QUILLFEN_INSTANCE="$base-$name" timeout -k 10 500 "$exe" -novid -ip="$ip" -exec="$file" \
      -frames="$(wc -l <"$file")" -winsize=640,360 "$@" >"$work/$name" 2>&1; echo $? >"$work/rc-$name"; } &
  pids+=($!)
  names+=("$name")
}
finish() {  # waits for every launched process; a failure for each that did not exit 0
  for i in "${pids[@]}"; do wait "$i" 2>/dev/null; done
  for i in "${names[@]}"; do
    rc="$(cat "$work/rc-$i" 2>/dev/null)"
    [ "$rc" = 0 ] || { echo "FAIL: $i exited ${rc:-without a code}"; last_words "$work/$i"; fail=1; }
  done
}
source "$(dirname "${BASH_SOURCE[0]}")/view_probe_support.sh"
