#!/usr/bin/env bash
# Fetches Debian's kernel image package and unpacks it under .cache/test-kernel, and
# Debian's udev daemon under .cache/test-udev, for the tests that boot the kernel in qemu.
# Does nothing for what is there already.
set -euo pipefail
cd "$(dirname "$0")/.."

# udev: systemd-udevd and udevadm (one program), run in the guest with the project's rule.
udev_target=.cache/test-udev
if [ ! -x "$udev_target/bin/udevadm" ]; then
    download=$(mktemp -d)
    # apt's lists may be empty on a fresh machine: read them once, as root, and try again.
    fetch_udev() { (cd "$download" && apt-get download -qq udev 2>/dev/null); }
    if fetch_udev || { [ "$(id -u)" -eq 0 ] && apt-get update -qq && fetch_udev; }; then
        mkdir -p "$udev_target"
        dpkg-deb -x "$download"/udev_*.deb "$udev_target"
        echo "fetch-test-kernel: unpacked udev"
    else
        echo "fetch-test-kernel: could not download udev; the udev test will be skipped" >&2
    fi
    rm -rf "$download"
fi

target=.cache/test-kernel
if ls "$target"/boot/vmlinuz-* >/dev/null 2>&1; then exit 0; fi

package=$(apt-cache depends linux-image-amd64 2>/dev/null | sed -n 's/^ *Depends: \(linux-image-[0-9].*\)$/\1/p' | head -n 1)
if [ -z "$package" ] && [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq
    package=$(apt-cache depends linux-image-amd64 2>/dev/null | sed -n 's/^ *Depends: \(linux-image-[0-9].*\)$/\1/p' | head -n 1)
fi
if [ -z "$package" ]; then
    echo "fetch-test-kernel: no linux-image package known to apt; the kernel test will be skipped" >&2
    exit 0
fi
download=$(mktemp -d)
trap 'rm -rf "$download"' EXIT
(cd "$download" && apt-get download -qq "$package") || {
    echo "fetch-test-kernel: could not download $package; the kernel test will be skipped" >&2
    exit 0
}
mkdir -p "$target"
dpkg-deb -x "$download"/*.deb "$target"
echo "fetch-test-kernel: unpacked $package"
