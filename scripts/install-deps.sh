#!/bin/sh
# Installs the Debian 12 packages the build, the program and the tests need, and any further
# packages named as arguments (the fuzz and benchmark scripts use that); quick when all are there.
# locales: the locale sources and charmaps from which the codec tests build their legacy-charset
# locales with localedef (a fresh system has only C and C.UTF-8).
# pulseaudio, pipewire, wireplumber and their recorders: the e2e tests' sound servers
# (tests/e2e/sound_servers.py). PipeWire's ALSA plugin comes from pipewire-alsa, which conflicts
# with pulseaudio: it is unpacked, not installed, into $PIPEWIRE_ALSA.
# zsh, fish: the completions' tests run the shells themselves; i3blocks: the README's recipe
# for it runs under the real bar.
# qt6-gtk-platformtheme: the gtk3 platform theme that names a desktop icon theme in the
# icon-theme tests. sway, xwayland, qt6-wayland: the dialog under sway, natively and through
# XWayland. kwin-x11, kwin-style-breeze: KDE's window manager with its default decoration;
# kwin-wayland: KWin's Wayland compositor. weston, cage and grim (cage's screenshots): the
# compositors that leave the title bar to the window.
set -eu
PACKAGES="build-essential cmake ninja-build qt6-base-dev qt6-qpa-plugins libasound2-dev
qt6-tools-dev qt6-l10n-tools qt6-translations-l10n libxcb1-dev libfontconfig-dev
fonts-dejavu-core python3 xvfb xdotool x11-utils x11-xserver-utils wmctrl openbox xfwm4 xfconf mutter dbus-daemon
desktop-file-utils man-db clang-format appstream lintian dpkg-dev fakeroot file
locales libc-l10n at-spi2-core dbus-bin python3-pyatspi acl attr tint2 libsm-dev zsh fish i3blocks
pulseaudio pulseaudio-utils libasound2-plugins pipewire pipewire-bin wireplumber
qt6-gtk-platformtheme sway xwayland qt6-wayland kwin-x11 kwin-style-breeze kwin-wayland
weston cage grim $*"
PIPEWIRE_ALSA=/opt/tindravel-tests/pipewire-alsa
missing=""
for package in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing="$missing $package"
done
unpack=""
[ -e "$PIPEWIRE_ALSA/usr/share/doc/pipewire-alsa" ] || unpack=" pipewire-alsa (unpacked in $PIPEWIRE_ALSA)"
[ -z "$missing$unpack" ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages:$missing$unpack (run as root to install them)" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
[ -z "$missing" ] || apt-get install -y -q --no-install-recommends $missing
if [ -n "$unpack" ]; then
    download=$(mktemp -d)
    chown _apt "$download" 2>/dev/null || true # apt downloads as its own user
    (cd "$download" && apt-get download -q pipewire-alsa)
    rm -rf "$PIPEWIRE_ALSA"
    mkdir -p "$PIPEWIRE_ALSA"
    dpkg-deb -x "$download"/pipewire-alsa_*.deb "$PIPEWIRE_ALSA"
    rm -rf "$download"
fi
