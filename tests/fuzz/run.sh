#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for a given time:
#   tests/fuzz/run.sh [seconds] [target...]
# seconds defaults to 600; no targets means all of them, fuzz_TextFile also in the locales
# listed below. A target written fuzz_TextFile@ja_JP.SHIFT_JIS runs in a locale compiled with
# localedef from that source and charmap into build/fuzz/locales. FUZZ_PARALLEL (default 1)
# runs that many targets at once. New inputs go to build/fuzz/corpus/<target> (the committed
# seeds in tests/fuzz/corpus/<program> are only read), crashes to build/fuzz/artifacts, and
# each run's log with libFuzzer's final statistics to build/fuzz/logs/<target>.log.
set -eu
cd "$(dirname "$0")/../.."
seconds=${1:-600}
[ $# -gt 0 ] && shift
parallel=${FUZZ_PARALLEL:-1}

scripts/install-deps.sh clang libclang-rt-14-dev locales

CC=clang CXX=clang++ cmake -S tests/fuzz -B build/fuzz -G Ninja >/dev/null
cmake --build build/fuzz -j "$(nproc)"

targets="$*"
if [ -z "$targets" ]; then
    # Files without a byte-order mark are read in the locale's charset: a multi-byte one, one
    # with bytes that stand for several characters, and a single-byte one.
    targets="$(cd tests/fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')
fuzz_TextFile@ja_JP.SHIFT_JIS fuzz_TextFile@ta_IN.TSCII fuzz_TextFile@de_DE.ISO-8859-1"
fi
mkdir -p build/fuzz/artifacts build/fuzz/logs build/fuzz/locales

# Compiles the locales the targets name before any of them starts.
for target in $targets; do
    case "$target" in *@*) ;; *) continue ;; esac
    locale=${target#*@}
    [ -d "build/fuzz/locales/$locale" ] && continue
    # -c: the charmaps of older charsets draw warnings, which make localedef exit 1.
    localedef -c -i "${locale%%.*}" -f "${locale#*.}" "build/fuzz/locales/$locale" \
        >/dev/null 2>&1 || true
    if [ ! -d "build/fuzz/locales/$locale" ]; then
        echo "localedef could not make $locale" >&2
        exit 1
    fi
done

run_target() {
    target=$1
    program=${target%%@*}
    locale=""
    [ "$program" != "$target" ] && locale=${target#*@}
    mkdir -p "build/fuzz/corpus/$target"
    dictionary=""
    [ -f "tests/fuzz/$program.dict" ] && dictionary="-dict=tests/fuzz/$program.dict"
    # -timeout catches a hang as a finding; the scratch corpus comes first so that only it grows.
    # shellcheck disable=SC2086
    LOCPATH="$PWD/build/fuzz/locales" FUZZ_LOCALE="$locale" \
        "build/fuzz/$program" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="build/fuzz/artifacts/$target-" $dictionary \
        "build/fuzz/corpus/$target" "tests/fuzz/corpus/$program" \
        >"build/fuzz/logs/$target.log" 2>&1
}

status=0
running=0
pids=""
for target in $targets; do
    echo "fuzzing $target for $seconds s"
    run_target "$target" &
    pids="$pids $!:$target"
    running=$((running + 1))
    if [ "$running" -ge "$parallel" ]; then
        for entry in $pids; do
            wait "${entry%%:*}" || { echo "FINDING in ${entry#*:}: see build/fuzz/logs/${entry#*:}.log" >&2; status=1; }
        done
        pids=""
        running=0
    fi
done
for entry in $pids; do
    wait "${entry%%:*}" || { echo "FINDING in ${entry#*:}: see build/fuzz/logs/${entry#*:}.log" >&2; status=1; }
done

for target in $targets; do
    printf '%s: ' "$target"
    grep -E '^#[0-9]+[[:space:]]+DONE' "build/fuzz/logs/$target.log" | tail -n 1 || echo "no final line"
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)' \
        "build/fuzz/logs/$target.log" | sed 's/^/    /'
done
exit "$status"
