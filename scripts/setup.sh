# Shared set-up of test.sh and run.sh: installs missing Debian packages and
# builds the tree. Sourced, not run.
ORVEX_PACKAGES="cmake ninja-build g++ libgtest-dev libgmock-dev zlib1g-dev liblzma-dev libvpx-dev ccache pkg-config"
ORVEX_BUILD_DIR="${ORVEX_BUILD_DIR:-$PWD/build/main}"

orvex_jobs() {
  nproc 2>/dev/null || echo 2
}

orvex_install_deps() {
  local missing=""
  for p in $ORVEX_PACKAGES; do
    if ! dpkg -s "$p" >/dev/null 2>&1; then missing="$missing $p"; fi
  done
  if [ -n "$missing" ]; then
    echo "Installing:$missing"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing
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
