#!/bin/sh
# Installs what is missing, builds in Release and runs the program with the given arguments.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
exec build/release/bin/tindravel "$@"
