#!/bin/sh
# Builds the libFuzzer targets (the fuzz preset: clang, the project's libraries instrumented)
# and runs each for a given time:
#   tests/fuzz/run.sh [seconds] [target...]
#   tests/fuzz/run.sh merge [target...]
# seconds defaults to 600; no targets means all of them (the list in tests/fuzz/CMakeLists.txt),
# fuzz_TextFile also in the locales listed below. A target written fuzz_TextFile@ja_JP.SHIFT_JIS
# runs in a locale compiled with localedef from that source and charmap into
# build/fuzz/locales. FUZZ_PARALLEL (default 1) runs that many targets at once; FUZZ_RUNS stops
# each run after that many executions (the time still limits it). tests/fuzz/<program>.options
# holds further libFuzzer flags for a program, one line. A run reads the committed corpus
# tests/fuzz/corpus/<target> (and, for a locale variant, the seeds of its program in
# tests/fuzz/corpus/<program>); new inputs go to build/fuzz/corpus/<target>, crashes to
# build/fuzz/artifacts, and each run's log with libFuzzer's final statistics to
# build/fuzz/logs/<target>-<time>.log.
# "merge" minimises the committed corpus of each target with what its runs found (-merge=1):
# the named seeds stay, of the rest only inputs that add coverage are kept.
set -eu
cd "$(dirname "$0")/../.."
mode=run
seconds=600
case "${1:-}" in
merge) mode=merge && shift ;;
"") ;;
*) seconds=$1 && shift ;;
esac
parallel=${FUZZ_PARALLEL:-1}
# Without a stack for every allocation and free, the targets that allocate much run several
# times faster (most of the time went to ASan's stack depot); a crash found is then run again
# with the defaults to see where the memory came from.
export ASAN_OPTIONS="${ASAN_OPTIONS:-malloc_context_size=0}"

scripts/install-deps.sh clang libclang-rt-14-dev locales time

# A build tree of the former stand-alone fuzz project (source tests/fuzz) cannot be
# reconfigured from the repository's root: start its build files afresh, keeping the corpora,
# logs and locales beside them.
if [ -f build/fuzz/CMakeCache.txt ] &&
    ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$PWD" build/fuzz/CMakeCache.txt; then
    rm -rf build/fuzz/CMakeCache.txt build/fuzz/CMakeFiles
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

targets="$*"
if [ -z "$targets" ]; then
    # Files without a byte-order mark are read in the locale's charset: multi-byte ones, one
    # with bytes that stand for several characters, and a single-byte one.
    targets="$(cat build/fuzz/fuzz-targets.txt)
fuzz_TextFile@ja_JP.SHIFT_JIS fuzz_TextFile@ja_JP.EUC-JP fuzz_TextFile@ta_IN.TSCII
fuzz_TextFile@de_DE.ISO-8859-1"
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

# The committed corpora a target reads: its own and, for a locale variant, its program's seeds.
committed_corpora() {
    program=${1%%@*}
    mkdir -p "tests/fuzz/corpus/$1"
    echo "tests/fuzz/corpus/$1"
    [ "$program" != "$1" ] && [ -d "tests/fuzz/corpus/$program" ] && echo "tests/fuzz/corpus/$program"
    return 0
}

run_target() {
    target=$1
    program=${target%%@*}
    locale=""
    [ "$program" != "$target" ] && locale=${target#*@}
    mkdir -p "build/fuzz/corpus/$target"
    flags="-max_total_time=$seconds -runs=${FUZZ_RUNS:--1}"
    [ -f "tests/fuzz/$program.dict" ] && flags="$flags -dict=tests/fuzz/$program.dict"
    [ -f "tests/fuzz/$program.options" ] && flags="$flags $(cat "tests/fuzz/$program.options")"
    log="build/fuzz/logs/$target-$stamp.log"
    # -timeout catches a hang as a finding; the scratch corpus comes first so that only it grows.
    # The processor time it took goes to the end of the log: on a busy machine the rate
    # libFuzzer gives, per second of wall time, says more about the load than about the target.
    # shellcheck disable=SC2046,SC2086
    LOCPATH="$PWD/build/fuzz/locales" FUZZ_LOCALE="$locale" \
        /usr/bin/time -a -o "$log" -f 'cpu: %U s user, %S s system, %e s elapsed' \
        "build/fuzz/$program" $flags -timeout=10 -print_final_stats=1 \
        -artifact_prefix="build/fuzz/artifacts/$target-" \
        "build/fuzz/corpus/$target" $(committed_corpora "$target") >"$log" 2>&1
}

# Rebuilds tests/fuzz/corpus/<target> from its named seeds, then adds from the old corpus and
# the runs' finds only the inputs that reach something new.
merge_target() {
    target=$1
    program=${target%%@*}
    locale=""
    [ "$program" != "$target" ] && locale=${target#*@}
    committed="tests/fuzz/corpus/$target"
    fresh="build/fuzz/merged/$target"
    rm -rf "$fresh"
    mkdir -p "$fresh" "$committed" "build/fuzz/corpus/$target"
    # libFuzzer names what it saves by a SHA-1 of the content; any other name is a seed.
    find "$committed" -maxdepth 1 -type f ! -regex '.*/[0-9a-f]\{40\}' -exec cp {} "$fresh" \;
    LOCPATH="$PWD/build/fuzz/locales" FUZZ_LOCALE="$locale" \
        "build/fuzz/$program" -merge=1 "$fresh" "$committed" "build/fuzz/corpus/$target" \
        >"build/fuzz/logs/$target-merge.log" 2>&1
    rm -rf "$committed"
    mv "$fresh" "$committed"
    printf '%s: %s files, %s bytes\n' "$target" "$(find "$committed" -type f | wc -l)" \
        "$(cat "$committed"/* 2>/dev/null | wc -c)"
}

if [ "$mode" = merge ]; then
    for target in $targets; do
        merge_target "$target"
    done
    exit 0
fi

stamp=$(date -u +%Y%m%dT%H%M%S)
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
            wait "${entry%%:*}" || { echo "FINDING in ${entry#*:}: see build/fuzz/logs/${entry#*:}-$stamp.log" >&2; status=1; }
        done
        pids=""
        running=0
    fi
done
for entry in $pids; do
    wait "${entry%%:*}" || { echo "FINDING in ${entry#*:}: see build/fuzz/logs/${entry#*:}-$stamp.log" >&2; status=1; }
done

for target in $targets; do
    printf '%s: ' "$target"
    log="build/fuzz/logs/$target-$stamp.log"
    grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 || echo "no final line"
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)|^cpu:' "$log" |
        sed 's/^/    /'
done
exit "$status"
