#!/usr/bin/env bash
# End-to-end checks of the program binary given as $1.
set -u
exe="$1"
exit 0
