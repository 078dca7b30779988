#!/bin/sh
# Builds Tindravel in Release, the bare Qt window and mapwatch, then compares the program with
# them and with yad (and kteatime where installed) under a private Xvfb. Arguments go to
# bench/bench.py: --reps N (7), --seconds S (20), --settle S (1), --output FILE (Markdown).
#   bench/run.sh --output bench/RESULTS.md
set -eu
cd "$(dirname "$0")/.."
command="bench/run.sh $*"
niceness=$(nice)
[ "$niceness" = 0 ] || command="nice -n $niceness $command"
# On top of the project's own packages: the peer program, Xlib headers for mapwatch, strace for
# the second-start check and readelf. kteatime is left out on purpose: it pulls in KDE.
scripts/install-deps.sh yad libx11-dev strace binutils

jobs=$(nproc)
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/bench -j "$jobs"
cmake -S bench/bare_window -B build/bench-bare -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/bench-bare -j "$jobs"
gcc -O2 -Wall -Wextra -o build/bench-bare/mapwatch bench/mapwatch.c -lX11

exec python3 bench/bench.py --tindravel build/bench/shell/tindravel --beep assets/beep.txt \
    --bare build/bench-bare/bare_window --mapwatch build/bench-bare/mapwatch \
    --command "$command" "$@"
