#!/usr/bin/env bash
# Checks a built .deb as a Debian archive and a software centre would, and that it holds
# every file it should and its programs run:  scripts/check-package.sh PACKAGE.deb
set -euo pipefail
deb=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "== lintian"
# Neither errors nor warnings (the informational tags left are named in the README).
lintian --tag-display-limit 0 --fail-on error,warning "$deb"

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
    usr/share/doc/kamvio-cam-control/README.md.gz \
    usr/lib/systemd/user/kamvio-restore@.service; do
    [ -e "$scratch/$path" ] || { echo "missing from the package: $path" >&2; exit 1; }
done
control=$(dpkg-deb -f "$deb" Depends)
case $control in *libqt6widgets6*) ;; *) echo "no shlibs dependencies: $control" >&2; exit 1;; esac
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
listed=$("$scratch/usr/bin/kamvio-ctl" --simulate list 2>/dev/null)
case $listed in *04b4:00d0*) ;; *) echo "kamvio-ctl --simulate list: $listed" >&2; exit 1;; esac
"$scratch/usr/bin/kamvio-ctl" --version
"$scratch/usr/bin/kamvio-cam-control" --version
echo "package checked: $deb"
