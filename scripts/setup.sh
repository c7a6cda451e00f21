# Shared set-up of test.sh and run.sh: installs missing Debian packages and
# builds the tree. Sourced, not run.
ORVEX_PACKAGES="cmake ninja-build g++ libgtest-dev libgmock-dev zlib1g-dev liblzma-dev libvpx-dev ccache pkg-config libsdl2-dev xvfb xauth"
ORVEX_BUILD_DIR="${ORVEX_BUILD_DIR:-$PWD/build/main}"
# How long to wait between tries while another install holds the package
# manager's lock, and how many tries (default: 5 s, for up to 20 minutes).
ORVEX_APT_RETRY_SECONDS="${ORVEX_APT_RETRY_SECONDS:-5}"
ORVEX_APT_RETRIES="${ORVEX_APT_RETRIES:-240}"

# Parallel jobs of builds and test runs: $ORVEX_JOBS when set (a shared
# machine), else one per processor.
orvex_jobs() {
  if [ -n "${ORVEX_JOBS:-}" ]; then echo "$ORVEX_JOBS"; return; fi
  nproc 2>/dev/null || echo 2
}

# apt-get with the given arguments, as root (through sudo when needed). While
# another install holds the package manager's lock it waits and tries again
# instead of failing.
orvex_apt() {
  local sudo="$1"
  shift
  local err tries=0
  err="$(mktemp)"
  while :; do
    if $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=60 "$@" 2>"$err"; then
      cat "$err" >&2
      rm -f "$err"
      return 0
    fi
    if grep -qiE "could not get lock|unable to lock|unable to acquire the dpkg frontend lock" "$err" &&
      [ "$tries" -lt "$ORVEX_APT_RETRIES" ]; then
      if [ "$tries" -eq 0 ]; then echo "Another package install is running; waiting for it to finish..."; fi
      tries=$((tries + 1))
      sleep "$ORVEX_APT_RETRY_SECONDS"
      continue
    fi
    cat "$err" >&2
    rm -f "$err"
    return 1
  done
}

orvex_install_deps() {
  local missing=""
  for p in $ORVEX_PACKAGES; do
    if ! dpkg -s "$p" >/dev/null 2>&1; then missing="$missing $p"; fi
  done
  if [ -n "$missing" ]; then
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
      if ! command -v sudo >/dev/null 2>&1; then
        echo "Missing Debian packages:$missing" >&2
        echo "Installing them needs root or sudo: run this script as root, or install them yourself." >&2
        return 1
      fi
      sudo="sudo"
    fi
    echo "Installing the missing Debian packages with apt-get (this needs root or sudo):$missing"
    orvex_apt "$sudo" update -qq || return 1
    # shellcheck disable=SC2086
    orvex_apt "$sudo" install -y -qq $missing || return 1
  fi
}

orvex_build() {
  local gen=()
  if command -v ninja >/dev/null 2>&1; then gen=(-G Ninja); fi
  if [ ! -f "$ORVEX_BUILD_DIR/CMakeCache.txt" ]; then
    cmake -S . -B "$ORVEX_BUILD_DIR" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  elif [ "$#" -gt 0 ]; then
    cmake -S . -B "$ORVEX_BUILD_DIR" "$@"
  fi
  cmake --build "$ORVEX_BUILD_DIR" -j"$(orvex_jobs)"
}

# Prints the build's wall and CPU time, its CPU seconds per 1,000 lines of
# C++ and the test time. Arguments: "wall user sys" of the build and of the
# test run, as bash's time keyword gives them with TIMEFORMAT='%R %U %S'.
orvex_report_times() {
  local lines
  lines=$(git ls-files '*.cpp' '*.h' 2>/dev/null | xargs cat 2>/dev/null | wc -l)
  read -r bw bu bs <<<"$1"
  read -r tw _ _ <<<"$2"
  awk -v bw="$bw" -v bu="$bu" -v bs="$bs" -v tw="$tw" -v lines="$lines" 'BEGIN {
    cpu = bu + bs
    printf "build: %.1f s wall, %.1f s CPU (%.1f user + %.1f sys) for %d lines of C++", bw, cpu, bu, bs, lines
    if (lines > 0) printf ", %.2f CPU-s per 1,000 lines", cpu * 1000 / lines
    printf "\ntests: %.1f s wall\n", tw
  }'
}
