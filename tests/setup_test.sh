#!/usr/bin/env bash
# Checks of the package step of scripts/setup.sh (given as $1), with
# stand-ins for dpkg, apt-get, id and sudo: it waits while another install
# holds the package manager's lock, says before installing that it needs
# root or sudo, goes through sudo when not root, and stops with a clear
# message when neither is there.
set -u
setup="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0
bin="$work/bin"
mkdir -p "$bin"
# Only the stand-ins and the few tools the step uses are on PATH.
for tool in env mktemp cat grep sleep rm; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
cat >"$bin/dpkg" <<'S'
#!/bin/sh
exit 1
S
# Holds "the lock" for its first two calls, as a running install would.
cat >"$bin/apt-get" <<'S'
#!/bin/sh
n=$(cat "$STUB/tries" 2>/dev/null || echo 0)
n=$((n + 1))
echo "$n" >"$STUB/tries"
echo "${SUDO_BY:-direct} $*" >>"$STUB/calls"
if [ "$n" -le 2 ]; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 1 (apt-get)" >&2
  exit 100
fi
exit 0
S
cat >"$bin/id" <<'S'
#!/bin/sh
echo "$STUB_UID"
S
chmod +x "$bin/dpkg" "$bin/apt-get" "$bin/id"

run() {  # uid, with sudo (1/0) -> output in $work/out, exit code in $code
  rm -f "$work/tries" "$work/calls"
  rm -f "$bin/sudo"
  if [ "$2" = 1 ]; then
    printf '#!/bin/sh\nSUDO_BY=sudo exec "$@"\n' >"$bin/sudo"
    chmod +x "$bin/sudo"
  fi
  (
    export PATH="$bin" STUB="$work" STUB_UID="$1" ORVEX_APT_RETRY_SECONDS=0
    source "$setup"
    ORVEX_PACKAGES="pkg-a pkg-b"
    orvex_install_deps
  ) >"$work/out" 2>&1
  code=$?
}
expect() {  # pattern, what
  if grep -q -- "$1" "$work/out" "$work/calls" 2>/dev/null; then echo "ok: $2"; else echo "FAIL: $2"; cat "$work/out"; fail=1; fi
}

run 0 0
[ "$code" -eq 0 ] && echo "ok: root installs" || { echo "FAIL: root install failed"; cat "$work/out"; fail=1; }
expect "needs root or sudo" "says it needs root or sudo before installing"
expect "waiting for it to finish" "waits while another install holds the lock"
expect "direct .*install -y -qq pkg-a pkg-b" "installs after the lock is free"

run 1000 1
[ "$code" -eq 0 ] && echo "ok: a user installs through sudo" || { echo "FAIL: sudo install failed"; cat "$work/out"; fail=1; }
expect "sudo .*install -y -qq pkg-a pkg-b" "apt-get runs through sudo"

run 1000 0
[ "$code" -ne 0 ] && echo "ok: without root or sudo the step fails" || { echo "FAIL: succeeded without root or sudo"; fail=1; }
expect "Installing them needs root or sudo" "says why it cannot install"
[ ! -e "$work/calls" ] && echo "ok: apt-get not run" || { echo "FAIL: apt-get ran without root"; fail=1; }

exit $fail
