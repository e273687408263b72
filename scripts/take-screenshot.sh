#!/usr/bin/env bash
# Takes the main window's screenshot for the AppStream metadata, from the program under
# Xvfb with a simulated camera in the example state:
#   scripts/take-screenshot.sh [BUILD_DIR] [LOCALE]
# writes res/screenshots/main-window.png (or main-window-LOCALE.png).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
locale=${2:-}
out=$root/res/screenshots/main-window${locale:+-$locale}.png
cmake --build "$build" --target kamvio-screenshot >/dev/null
mkdir -p "$(dirname "$out")"
# A configuration of its own: nothing of the user's window size, presets or names shows.
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
export XDG_CONFIG_HOME=$config
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$build/kamvio-screenshot" "$root/res/examples/simulated-state.kamvio" "$out" $locale
echo "$out"
