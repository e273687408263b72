#!/usr/bin/env bash
# Checks a built .deb as a Debian archive and a software centre would, and that it holds
# every file it should and its programs run:  scripts/check-package.sh PACKAGE.deb
set -euo pipefail
deb=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "== lintian"
# Errors fail the check; the warnings left are listed with why in the README.
lintian --tag-display-limit 0 --fail-on error "$deb" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error "$deb" >/dev/null 2>&1

echo "== contents"
dpkg-deb -x "$deb" "$scratch"
for path in \
    usr/bin/kamvio-cam-control usr/bin/kamvio-ctl \
    usr/lib/udev/rules.d/70-kamvio-cam.rules \
    usr/share/applications/kamvio-cam-control.desktop \
    usr/share/metainfo/io.kamvio.camcontrol.metainfo.xml \
    usr/share/icons/hicolor/16x16/apps/kamvio-cam-control.png \
    usr/share/icons/hicolor/32x32/apps/kamvio-cam-control.png \
    usr/share/icons/hicolor/48x48/apps/kamvio-cam-control.png \
    usr/share/icons/hicolor/128x128/apps/kamvio-cam-control.png \
    usr/share/icons/hicolor/scalable/apps/kamvio-cam-control.svg \
    usr/share/man/man1/kamvio-ctl.1.gz usr/share/man/man1/kamvio-cam-control.1.gz \
    usr/share/bash-completion/completions/kamvio-ctl \
    usr/share/doc/kamvio-cam-control/copyright \
    usr/share/doc/kamvio-cam-control/changelog.gz \
    usr/lib/systemd/user/kamvio-restore@.service; do
    [ -e "$scratch/$path" ] || { echo "missing from the package: $path" >&2; exit 1; }
done
dpkg-deb -I "$deb" | grep -q 'Depends:.*libqt6widgets6' || { echo "no shlibs dependencies" >&2; exit 1; }
dpkg-deb -e "$deb" "$scratch/DEBIAN"
grep -q 'udevadm trigger --subsystem-match=hidraw' "$scratch/DEBIAN/postinst"

echo "== the metadata"
appstreamcli validate --no-net "$scratch/usr/share/metainfo/io.kamvio.camcontrol.metainfo.xml"
desktop-file-validate "$scratch/usr/share/applications/kamvio-cam-control.desktop"
if [ -n "$(desktop-file-validate "$scratch/usr/share/applications/kamvio-cam-control.desktop")" ]; then
    echo "the desktop entry has warnings or hints" >&2
    exit 1
fi

echo "== the programs, as unpacked"
"$scratch/usr/bin/kamvio-ctl" --simulate list 2>/dev/null | grep -q '04b4:00d0'
"$scratch/usr/bin/kamvio-ctl" --version
"$scratch/usr/bin/kamvio-cam-control" --version
echo "package checked: $deb"
