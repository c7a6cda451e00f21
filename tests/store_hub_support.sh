# The set-up the end-to-end runs between processes through the store hub
# share, sourced after sample_run_support.sh with the program's path as its
# argument: the hub beside the program started on a free port (stopped and
# the run's folder removed on exit), the store settings file of the run
# ($settings, one persona: each process signs in as Wren-N by its
# QUILLFEN_INSTANCE), this run's loopback net ($net.x: 127.A.B by the
# process id, so the game's sockets meet no other run's), and the gates by
# which the script steps the processes on what their output shows:
# - gate NAME: the gate's file; hold NAME [SECONDS]: the -exec line that
#   waits for it, 150 s at most by default;
# - await GATE SECONDS WHAT TEST...: opens GATE once TEST holds; after
#   SECONDS it fails the run with WHAT and opens the gate anyway, so that
#   the processes go on to their end;
# - seen PATTERN FILE: PATTERN in FILE (a file not there yet has none);
# - answers COMMAND FILE: the last answer FILE printed to COMMAND.
hubexe="$(dirname "$1")/storehub"
"$hubexe" -port=0 -portfile="$work/hub.port" >"$work/hub.log" 2>&1 &
hub=$!
trap 'kill "$hub" 2>/dev/null; wait "$hub" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do [ -s "$work/hub.port" ] && break; sleep 0.05; done
[ -s "$work/hub.port" ] || { echo "FAIL: the hub did not start"; cat "$work/hub.log"; exit 1; }
settings="$work/store_settings.txt"
printf 'client_id=10000000000000017\nclient_secret=%s\npersona=Wren\nuser_id=4200\nhub=%s\n' \
  "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef" "$(cat "$work/hub.port")" >"$settings"
net="127.$(( $$ % 200 + 20 )).$(( $$ / 200 % 250 + 1 ))"
hold() { printf 'Exec.WaitFor %s %s\n' "$(gate "$1")" "${2:-150}"; }
seen() { grep -qs -- "$1" "$2"; }
answers() { grep --no-group-separator -A1 -x -- "> $1" "$2" | sed -n '2~2p' | tail -1; }
