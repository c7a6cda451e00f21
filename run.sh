#!/usr/bin/env bash
# The same set-up as test.sh, then runs the program headless on generated
# sample data. Extra arguments go to the program (default: -frames=5).
set -euo pipefail
cd "$(dirname "$0")"
source ./scripts/setup.sh
orvex_install_deps
orvex_build
SAMPLE="$ORVEX_BUILD_DIR/sample"
mkdir -p "$SAMPLE/bin" "$SAMPLE/user"
cp "$ORVEX_BUILD_DIR/bin/quillfen" "$SAMPLE/bin/quillfen"
if [ -x "$ORVEX_BUILD_DIR/bin/orvex_sample_data" ]; then
  "$ORVEX_BUILD_DIR/bin/orvex_sample_data" "$SAMPLE"
fi
if [ "$#" -eq 0 ]; then set -- -frames=5; fi
export QUILLFEN_USER_ROOT="$SAMPLE/user"
exec "$SAMPLE/bin/quillfen" "$@"
