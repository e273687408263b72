#!/usr/bin/env bash
# Builds a small Debian system for the test that boots it with the test kernel: systemd as
# PID 1, udev, D-Bus, logind, and the libraries the program's Debian package depends on, so
# that the package installs there with dpkg -i. The system is one gzip'd cpio archive for
# qemu's -initrd, kept in .cache/test-system beside the test kernel.
#   build-test-system.sh [PACKAGE.deb]
# With a package, its Depends are added to the list. The archive is built again only when
# the list holds a package the kept one was not built with, or its options changed.
# Exit 0 when the system is there, 77 (and why) when it cannot be built here.
set -euo pipefail
cd "$(dirname "$0")/.."

target=.cache/test-system
image=$target/system.cpio.gz
list_file=$target/packages

# What boots a user's session, and what the package depends on today (dpkg-shlibdeps'
# answer for the program's two executables).
packages=(systemd udev dbus libpam-systemd kmod
          libc6 libgcc-s1 libstdc++6 libudev1 libjpeg62-turbo libyuv0 zlib1g
          libqt6core6 libqt6gui6 libqt6widgets6)
if [ $# -gt 0 ]; then
    # "libqt6core6 (>= 6.4.0), libfoo | libbar": the first of each choice, without versions.
    depends=$(dpkg-deb -f "$1" Depends)
    IFS=',' read -ra choices <<< "$depends"
    for choice in "${choices[@]}"; do
        name=$(sed -e 's/|.*//' -e 's/(.*)//' -e 's/:any//' -e 's/ //g' <<< "$choice")
        [ -n "$name" ] && packages+=("$name")
    done
fi
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | sort -u)

# What the system is made with besides the packages. Left out, since the guest would only
# unpack them: manual pages, documentation, translations, and the OpenGL drivers that Qt's
# GUI library pulls in (LLVM alone is 117 MB), as no window is shown there; and apt's
# downloads, lists and caches (110 MB), as the guest installs with dpkg alone.
options=(--variant=minbase
         --dpkgopt='path-exclude=/usr/share/man/*' --dpkgopt='path-exclude=/usr/share/doc/*'
         --dpkgopt='path-include=/usr/share/doc/*/copyright'
         --dpkgopt='path-exclude=/usr/share/locale/*'
         --dpkgopt='path-exclude=/usr/lib/x86_64-linux-gnu/dri/*'
         --dpkgopt='path-exclude=/usr/lib/x86_64-linux-gnu/libLLVM*'
         --dpkgopt='path-exclude=/usr/lib/x86_64-linux-gnu/libz3.so*'
         --customize-hook='rm -f "$1"/var/cache/apt/*.bin "$1"/var/cache/apt/archives/*.deb "$1"/var/lib/apt/lists/*_*')
recipe="options $(printf '%s\n' "${options[@]}" | sha256sum | cut -c1-16)"
kept() {
    [ -f "$image" ] && [ -f "$list_file" ] &&
        [ -z "$(comm -23 <(printf '%s\n' "${packages[@]}" "$recipe" | sort -u) <(sort -u "$list_file"))" ]
}

skip() { echo "build-test-system: $*; the booted-system test will be skipped" >&2; exit 77; }
mkdir -p "$target"
# One build at a time: a second caller waits, then finds the system built.
exec 9> "$target/lock"
flock 9
# Everything asked for is in the kept system, made the same way: nothing to do.
kept && exit 0

command -v mmdebstrap >/dev/null || skip "mmdebstrap is not installed"
command -v mmtarfilter >/dev/null || skip "mmtarfilter (from mmdebstrap) is not on PATH"
command -v cpio >/dev/null || skip "cpio is not installed"

suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
suite=${suite:-bookworm}
# The machine's own Debian archive, as apt here knows it, when it has one.
mirrors=()
[ -f /etc/apt/sources.list.d/debian.sources ] && mirrors+=(/etc/apt/sources.list.d/debian.sources)

partial=$(realpath "$target")/system.cpio.gz.partial
rm -f "$image" "$list_file" "$partial"
started=$(date +%s)
include=$(IFS=,; echo "${packages[*]}")
# The archive is made by a hook that sees the finished tree as root (also in mmdebstrap's
# unshare mode), so that every file keeps its owner; -xdev leaves out what is mounted there
# meanwhile (/proc, /sys).
if ! mmdebstrap --quiet "${options[@]}" --include="$include" \
        --customize-hook="cd \"\$1\" && find . -xdev | cpio -o -H newc --quiet | gzip -1 > '$partial'" \
        --format=null "$suite" /dev/null "${mirrors[@]}" >&2; then
    rm -f "$partial"
    skip "mmdebstrap could not build the $suite system (no network or no archive?)"
fi
mv "$partial" "$image"
printf '%s\n' "${packages[@]}" "$recipe" > "$list_file"
echo "build-test-system: built $image ($(du -h "$image" | cut -f1)) in $(($(date +%s) - started)) s"
