#!/usr/bin/env bash
# Suspends a virtual machine to RAM and checks that the program wakes it at
# the set moment, as a laptop's real-time clock would. Debian's own kernel
# boots in QEMU with a RAM root holding the built program (run as root, with
# the kernel's alarm clock), the program, wake service and sleep hook of the
# Debian package (run as a plain user, who has only the hook), an X server and the test's
# steps (guest_init.sh); the guest's report comes back over its serial
# console and run_guest.py judges it.
# Usage: vm_test.sh <build directory of the linux preset>

set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
build=$(realpath "${1:-$src/build/linux}")
program="$build/app/zornik"
vm="$src/build/vm"

[ -x "$program" ] || { echo "FAIL: no program at $program" >&2; exit 1; }
for tool in qemu-system-x86_64 cpio strip dpkg-deb apt-get Xvfb xkbcomp xdotool; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done
for tool in vm_logind vm_socket_activate; do
    [ -x "$build/tests/$tool" ] || { echo "FAIL: no $build/tests/$tool (build the linux preset)" >&2; exit 1; }
done
busybox=/bin/busybox
# The guest's shell tools come from the busybox that needs no library.
[ -x "$busybox" ] && ! ldd "$busybox" >/dev/null 2>&1 ||
    { echo "FAIL: $busybox is not the static busybox (busybox-static)" >&2; exit 1; }

mkdir -p "$vm"

# What users install: the package's files, unpacked as dpkg would put them.
echo "-- building the package"
deb=$("$src/scripts/package.sh" | tail -n1)
[ -f "$deb" ] || { echo "FAIL: scripts/package.sh made no package" >&2; exit 1; }
package_root="$vm/package"
rm -rf "$package_root"
dpkg-deb -x "$deb" "$package_root"
hook=/usr/lib/systemd/system-sleep/zornik-sleep-hook
service=/usr/libexec/zornik/zornik-wake-service
for f in /usr/bin/zornik "$hook" "$service"; do
    [ -x "$package_root$f" ] || { echo "FAIL: the package has no $f" >&2; exit 1; }
done

# The guest kernel: the image that linux-image-amd64 stands for, unpacked
# without installing it and kept until Debian moves to another one.
kernel_package() {
    apt-cache depends linux-image-amd64 2>/dev/null |
        awk '/Depends: linux-image-[0-9]/ {print $2; exit}'
}
refresh_package_lists() {
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update -qq
}
# fetch_kernel <package>: unpacks it into $vm/<package>, in place of an older one.
fetch_kernel() {
    echo "-- fetching $1"
    rm -rf "$vm/download" "$vm/$1.tmp"
    mkdir -p "$vm/download"
    (cd "$vm/download" && apt-get download -q "$1" 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
    local deb old
    deb=$(ls "$vm/download/$1"_*.deb 2>/dev/null | head -n1)
    [ -n "$deb" ] && dpkg-deb -x "$deb" "$vm/$1.tmp" || return 1
    for old in "$vm"/linux-image-*; do
        [ "$old" = "$vm/$1.tmp" ] || rm -rf "$old"
    done
    rm -rf "$vm/download"
    mv "$vm/$1.tmp" "$vm/$1"
}
package=$(kernel_package)
[ -n "$package" ] || { refresh_package_lists && package=$(kernel_package); }
[ -n "$package" ] || { echo "FAIL: no kernel package behind linux-image-amd64" >&2; exit 1; }
if ! ls "$vm/$package"/boot/vmlinuz-* >/dev/null 2>&1; then
    # Stale package lists may name a kernel the archive no longer holds.
    fetch_kernel "$package" ||
        { refresh_package_lists && package=$(kernel_package) && fetch_kernel "$package"; } ||
        { echo "FAIL: cannot fetch the kernel package $package" >&2; exit 1; }
fi
kernel_dir="$vm/$package"
kernel=$(ls "$kernel_dir"/boot/vmlinuz-* | head -n1)
# The real-time clock and the serial console are built into Debian's kernel;
# the guest needs no module.
config=$(ls "$kernel_dir"/boot/config-* | head -n1)
for option in CONFIG_RTC_DRV_CMOS=y CONFIG_SERIAL_8250_CONSOLE=y CONFIG_SUSPEND=y; do
    grep -qx "$option" "$config" || { echo "FAIL: $package lacks $option" >&2; exit 1; }
done

# The RAM root: every file the guest runs or reads, at its host path.
root="$vm/root"
rm -rf "$root"
mkdir -p "$root"/{usr/bin,usr/sbin,usr/lib,usr/lib64,etc,proc,sys,dev,tmp,run,root,home,var/lib/xkb}
for d in bin sbin lib lib64; do ln -s "usr/$d" "$root/$d"; done

copy_file() { # <host path>: the file's contents at the same path
    mkdir -p "$root$(dirname "$1")"
    cp -L "$1" "$root$1"
}
copy_tree() { # <host directory>: the directory with links resolved
    mkdir -p "$root$(dirname "$1")"
    cp -rL "$1" "$root$1"
}
copy_libraries() { # <host path>: every library the program loads
    local lib
    for lib in $(ldd "$1" | awk '$2 == "=>" && $3 ~ /^\// {print $3} $1 ~ /^\// {print $1}'); do
        [ -e "$root$lib" ] || copy_file "$lib"
    done
}
copy_program() { # <host path> [<guest path>]: the program and its libraries
    copy_libraries "$1"
    mkdir -p "$(dirname "$root${2:-$1}")"
    # Without debugging data: every byte is unpacked by an emulated processor.
    strip -o "$root${2:-$1}" "$1"
}

multiarch=/usr/lib/x86_64-linux-gnu
for p in /usr/bin/bash /usr/bin/setpriv /usr/bin/Xvfb /usr/bin/xkbcomp /usr/bin/xdotool; do
    copy_program "$p"
done
cp "$busybox" "$root/usr/bin/busybox"
ln -s bash "$root/usr/bin/sh" # the X server runs its keymap compiler through /bin/sh
copy_program "$program" /opt/build/zornik
copy_program "$package_root/usr/bin/zornik" /usr/bin/zornik
copy_program "$package_root$hook" "$hook"
# The hook's private directory is made at boot from the package's entry.
tmpfiles=/usr/lib/tmpfiles.d/zornik-sleep-hook.conf
mkdir -p "$root$(dirname "$tmpfiles")"
cp "$package_root$tmpfiles" "$root$tmpfiles"
# The wake service and its units; the guest's init starts it as they say.
copy_program "$package_root$service" "$service"
mkdir -p "$root/usr/lib/systemd/system"
cp "$package_root"/usr/lib/systemd/system/zornik-wake.* "$root/usr/lib/systemd/system/"
copy_program "$build/tests/vm_socket_activate" /opt/build/vm_socket_activate
# The guest's system bus and a stand-in for logind on it, for --test-wake.
copy_program /usr/bin/dbus-daemon
copy_program "$build/tests/vm_logind" /opt/build/vm_logind
mkdir -p "$root/etc/dbus-1"
cat >"$root/etc/dbus-1/guest-system.conf" <<'EOF2'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/run/dbus/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
EOF2
# What the program loads by name at run time: the X platform plugin, D-Bus.
copy_program "$multiarch/qt6/plugins/platforms/libqxcb.so"
copy_program "$multiarch/libdbus-1.so.3"
copy_tree /usr/share/X11/xkb
copy_tree /etc/fonts
copy_tree /usr/share/fonts/truetype/dejavu
copy_tree /usr/lib/locale/C.utf8
copy_file /usr/share/zoneinfo/Europe/Moscow
cp "$root/usr/share/zoneinfo/Europe/Moscow" "$root/etc/localtime"

cat >"$root/etc/passwd" <<'EOF'
root:x:0:0:root:/root:/bin/bash
sleeper:x:1000:1000:sleeper:/home/sleeper:/bin/bash
EOF
cat >"$root/etc/group" <<'EOF'
root:x:0:
sleeper:x:1000:
EOF
install -m 755 "$here/guest_init.sh" "$root/init"

echo "-- packing the RAM root"
# Uncompressed: the emulated processor would take longer to inflate it than
# QEMU takes to load it.
(cd "$root" && find . | cpio -o -H newc -R 0:0 --quiet) >"$vm/initramfs.cpio.tmp"
mv "$vm/initramfs.cpio.tmp" "$vm/initramfs.cpio"
rm -rf "$root"

scenarios=switch_clear,program_wakes,hook_wakes,test_wake_hook,test_wake_no_hook
/usr/bin/python3 "$here/run_guest.py" "$kernel" "$vm/initramfs.cpio" "$vm/console.log" \
    "${ZORNIK_VM_SCENARIOS:-$scenarios}"
