#!/bin/sh
# Installs what is missing, checks the formatting, builds and runs every test: once in a normal
# build (unit, widget and end-to-end tests) and once with AddressSanitizer and
# UndefinedBehaviorSanitizer (unit and widget tests). The presets are in CMakePresets.json.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

# The code is formatted by the committed .clang-format; a difference fails the run.
find launcher platform config core shell tests bench \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) \
    -print0 | xargs -0 clang-format --dry-run --Werror

cmake --preset test
cmake --build --preset test -j "$jobs"
ctest --preset test -j "$jobs"

cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"
