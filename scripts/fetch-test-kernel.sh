#!/usr/bin/env bash
# Fetches Debian's kernel image package and unpacks it under .cache/test-kernel, for the
# test that boots it in qemu. Does nothing when it is there already.
set -euo pipefail
cd "$(dirname "$0")/.."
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
