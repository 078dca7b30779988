#!/bin/sh
# Renders docs/dialog.png: the built program with the README's first example, alone on a
# private X server, two seconds into its countdown. Run after changing the dialog's look or
# that example, and commit the result (tst_IconDocumentation compares its icon with the
# example's). Takes the folder of the built program, by default build/test/bin.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/test/bin}
"$root/scripts/install-deps.sh" x11-apps netpbm

work=$(mktemp -d)
xvfb=""
dialog=""
finish() {
    [ -n "$dialog" ] && kill "$dialog" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb"
    rm -rf "$work"
}
trap finish EXIT

# A copy of its own with no settings: the dialog shows its design look.
mkdir -m 700 "$work/program" "$work/run" "$work/home"
cp "$bin/tindravel" "$bin"/tindravel-dialog*.so "$root/assets/beep.txt" "$work/program/"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done

DISPLAY=":$(cat "$work/display")"
export DISPLAY HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
export XDG_CONFIG_HOME="$work/home/.config" XDG_CONFIG_DIRS="$work/none"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" ALSA_CONFIG_PATH=/dev/null LC_ALL=C.UTF-8
unset QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME QT_SCALE_FACTOR WAYLAND_DISPLAY

"$work/program/tindravel" time=240 "message=Tea<br>time" caption=Tea icon=4 beepstart=30 \
    2>"$work/dialog.log" &
dialog=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --pid "$dialog" | head -n 1) || true
if [ -z "$window" ]; then
    echo "no window within 10 s:" >&2
    cat "$work/dialog.log" >&2
    exit 1
fi
sleep 2
xwd -silent -id "$window" | xwdtopnm 2>/dev/null | pnmtopng >"$work/dialog.png"
mv "$work/dialog.png" "$root/docs/dialog.png"
"$work/program/tindravel" timer=end
wait "$dialog"
dialog=""
