#!/bin/sh
# Installs what is missing, builds in Release and runs the program with the given arguments.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release
exec build/release/shell/tindravel "$@"
