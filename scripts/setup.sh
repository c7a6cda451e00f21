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
