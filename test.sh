#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
# Usage: ./test.sh [extra cmake options]
set -euo pipefail
cd "$(dirname "$0")"
source ./scripts/setup.sh
orvex_install_deps
orvex_build "$@"
cd "$ORVEX_BUILD_DIR"
ctest --output-on-failure -j"$(orvex_jobs)"
