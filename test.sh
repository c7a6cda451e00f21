#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
# Usage: ./test.sh [extra cmake options]
set -euo pipefail
cd "$(dirname "$0")"
source ./scripts/setup.sh
# The benchmark programs are built too (never run here), so that one that
# stops building or linking fails the run.
ORVEX_PACKAGES="$ORVEX_PACKAGES libbenchmark-dev"
# The bad-network run: namespaces, their rules and a filtered wire.
ORVEX_PACKAGES="$ORVEX_PACKAGES iproute2 nftables vde2"
orvex_install_deps
# The build and the tests print to the terminal (fd 3); only the timings that
# the time keyword writes are captured.
exec 3>&1
TIMEFORMAT='%R %U %S'
build_times=$( { time orvex_build -DORVEX_BENCH=ON "$@" >&3 2>&3; } 2>&1 )
test_status=0
# tests/resources.json bounds the tests that share what a test's slot does
# not count (the windowed GL runs' memory).
resources="$PWD/tests/resources.json"
run_tests() { cd "$ORVEX_BUILD_DIR" && ctest --output-on-failure -j"$(orvex_jobs)" --resource-spec-file "$resources"; }
test_times=$( { time run_tests >&3 2>&3; } 2>&1 ) || test_status=$?
orvex_report_times "$build_times" "$test_times"
exit "$test_status"
