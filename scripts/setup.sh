#!/usr/bin/env bash
# Installs the Debian packages the project needs: "run" for building and
# running the desktop program (and the linux preset's tests and benchmarks,
# which its configuration looks for), "package" for its Debian package too,
# "test" for every build and test as well.
# Idempotent and quiet: it asks apt only for what is missing.
set -euo pipefail
need=(build-essential cmake ninja-build pkg-config googletest libgtest-dev libgmock-dev
      libsystemd-dev qt6-base-dev qt6-qpa-plugins libcanberra-dev libpulse-dev libxcb1-dev sound-theme-freedesktop
      fonts-dejavu-core fonts-liberation xdg-utils dbus gettext libfuse3-dev libbenchmark-dev)
if [ "${1:-run}" = test ]; then
    need+=(g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine64 nsis icoutils unzip python3 python3-dbusmock
           xvfb xdotool x11-utils imagemagick xauth locales
           clang-14 libclang-rt-14-dev zip librsvg2-bin
           qemu-system-x86 busybox-static cpio tzdata acl procps
           openbox xfwm4 xfce4-panel xfconf mutter kwin-x11 xwayland x11-xserver-utils sway grim
           at-spi2-core python3-pyatspi pulseaudio pulseaudio-utils libcanberra-pulse)
fi
# The Debian package: its dependencies and its checks (libcap2-bin: getcap, setcap).
case ${1:-run} in test | package) need+=(dpkg-dev file desktop-file-utils lintian appstream groff-base libcap2-bin) ;; esac
missing=()
for p in "${need[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    log=$(mktemp)
    if ! { $sudo apt-get update -qq &&
           DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
               "${missing[@]}"; } >"$log" 2>&1; then
        cat "$log" >&2
        exit 1
    fi
    rm -f "$log"
fi
# The locales whose regional formats the tests read (a missing one is skipped):
# markers and separators outside ASCII, 12-hour clocks, zone names in the pattern.
if [ "${1:-run}" = test ]; then
    for l in ru_RU en_US en_GB zh_CN ja_JP ko_KR el_GR ar_EG hi_IN fr_CA de_DE; do
        locale -a 2>/dev/null | grep -qix "$l.utf-\?8" || $sudo localedef -i "$l" -f UTF-8 "$l.UTF-8"
    done
fi
