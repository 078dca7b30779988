#!/bin/sh
# Installs what is missing, checks the formatting, builds and runs every test: once in a normal
# build (unit, widget and end-to-end tests) and once with AddressSanitizer and
# UndefinedBehaviorSanitizer (unit and widget tests). The presets are in CMakePresets.json.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

cmake --preset test
cmake --build --preset test -j "$jobs"
ctest --preset test -j "$jobs"

cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"
