#!/bin/sh
# Builds Tindravel in Release, the bare Qt window, mapwatch and stopat.so, then compares the
# program with them, yad and kteatime under a private Xvfb with openbox, and checks the
# start-up targets (bench/bench.py); then counts the instructions of the start-ups under a
# private Xvfb without a window manager (bench/instructions.py), appended to the same output.
# Arguments go to bench/bench.py: --reps N (3 full), --map-reps N (6 to the map only),
# --seconds S (20), --settle S (1), --baseline EXE (an earlier build measured alongside),
# --gnome (the dialog and the bare window also on a GNOME desktop: the gtk3 platform theme and
# Adwaita's icons), --output FILE (Markdown).
#   bench/run.sh --output bench/RESULTS.md
# TINDRAVEL_COMPARE names other builds whose instructions are counted beside this one's:
#   TINDRAVEL_COMPARE="before=/tmp/old/bin/tindravel" bench/run.sh --output bench/RESULTS.md
# TINDRAVEL_CMAKE_OPTIONS adds options to the configure of the build measured, for example
#   TINDRAVEL_CMAKE_OPTIONS=-DCMAKE_CXX_COMPILER=clang++ bench/run.sh --baseline ...
set -eu
cd "$(dirname "$0")/.."
command="bench/run.sh $*"
niceness=$(nice)
[ "$niceness" = 0 ] || command="nice -n $niceness $command"
# On top of the project's own packages: the peer programs (kteatime without the recommended
# rest of KDE), the window manager, Xlib headers for mapwatch, strace for the second-start
# check and readelf, valgrind for the instruction counts, and GNOME's icon theme for --gnome.
scripts/install-deps.sh yad kteatime openbox libx11-dev strace binutils valgrind \
    adwaita-icon-theme

jobs=$(nproc)
options=${TINDRAVEL_CMAKE_OPTIONS:-}
[ -z "$options" ] || command="TINDRAVEL_CMAKE_OPTIONS='$options' $command"
# shellcheck disable=SC2086 # the options are separate words
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    $options >/dev/null
cmake --build build/bench -j "$jobs"
cmake -S bench/bare_window -B build/bench-bare -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/bench-bare -j "$jobs"
gcc -O2 -Wall -Wextra -o build/bench-bare/mapwatch bench/mapwatch.c -lX11
gcc -O2 -Wall -Wextra -shared -fPIC -o build/bench-bare/stopat.so bench/stopat.c -ldl
compare=${TINDRAVEL_COMPARE:-}
[ -z "$compare" ] || command="TINDRAVEL_COMPARE='$compare' $command"

python3 bench/bench.py --tindravel build/bench/bin/tindravel --beep assets/beep.txt \
    --bare build/bench-bare/bare_window --mapwatch build/bench-bare/mapwatch \
    --command "$command" "$@"

output=
while [ $# -gt 0 ]; do
    [ "$1" != --output ] || output=${2:-}
    shift
done
builds="--tindravel this=build/bench/bin/tindravel"
for build in $compare; do
    builds="$builds --tindravel $build"
done
# shellcheck disable=SC2086 # one word per build
exec python3 bench/instructions.py $builds --beep assets/beep.txt \
    --bare build/bench-bare/bare_window --stopat build/bench-bare/stopat.so \
    ${output:+--output "$output"}
