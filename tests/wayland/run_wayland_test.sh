#!/usr/bin/env bash
# Runs the window under a real Wayland compositor: sway on its headless backend, the program
# with Qt's Wayland platform on a simulated camera in the example state with its preview on,
# and a screenshot taken with grim, which wayland_window_check reads (the panel drawn, the
# preview showing the simulated picture, the window at its kept size). Closing the window
# keeps its size and no place, which a Wayland window does not have.
#   run_wayland_test.sh PROGRAM CHECK STATE_PROFILE
# sway refuses to run as root: run as root, sway and the program run as nobody, each file
# they need copied into a folder of the test's own. KAMVIO_WAYLAND_SCREENSHOT=FILE keeps the
# screenshot. Exit 0 passed, 1 failed, 77 skipped (sway cannot start here).
set -euo pipefail
program=$1 check=$2 state=$3
# A wait gives up when nothing moved for this long, however long the whole takes.
quiet=${KAMVIO_TEST_QUIET:-30}
title="Kamvio Cam Control"
# Larger than the window's smallest size with the preview, smaller than the headless screen.
kept_size=1200x700

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; show_logs; exit 1; }
for tool in sway swaymsg grim; do
    command -v $tool >/dev/null || skip "$tool is not installed (scripts/install-deps.sh test)"
done
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null || skip "sway refuses root, and setpriv is not there"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

work=$(mktemp -d)
chmod 755 "$work"
# A TMPDIR that the user cannot enter: the test's folder goes to /tmp instead.
if [ ${#as_user[@]} -gt 0 ] && ! "${as_user[@]}" test -x "$work"; then
    rmdir "$work"
    work=$(mktemp -d -p /tmp)
    chmod 755 "$work"
fi
sway_pid="" program_pid=""
stop() {
    local pid
    for pid in $program_pid $sway_pid; do
        kill "$pid" 2>/dev/null || continue
        # A process that does not end on the request is ended; nothing outlives the test.
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    program_pid="" sway_pid=""
}
trap 'stop; rm -rf "$work"' EXIT
show_logs() {
    for log in "$work"/sway.log "$work"/program.log; do
        [ -s "$log" ] && { echo "--- last lines of $(basename "$log"):"; tail -n 20 "$log"; }
    done
    return 0
}

# Everything the user reads is its own or readable by all: the program and the state are
# copied out of the build (whose folders nobody may be unable to enter).
mkdir -p "$work"/{bin,runtime,home/.config/kamvio,shots}
cp "$program" "$work/bin/kamvio-cam-control"
cp "$state" "$work/bin/state.kamvio"
chmod -R a+rX "$work/bin"
cat > "$work/sway.config" <<CONFIG
xwayland disable
output HEADLESS-1 mode 1600x1000
# The window at the size it asks for, as on a desktop that does not tile.
for_window [title="^$title\$"] floating enable
CONFIG
chmod 644 "$work/sway.config"
settings=$work/home/.config/kamvio/kamvio-cam-control.conf
cat > "$settings" <<SETTINGS
[preview]
shown=true

[window]
size=@Size(${kept_size/x/ })
SETTINGS
chmod 700 "$work/runtime"
if [ "$(id -u)" -eq 0 ]; then chown -R 65534:65534 "$work"/{runtime,home,shots}; fi

# A clean environment for each: nothing of the caller's session or configuration.
session=(env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$work/home"
         XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8)
# Runs a command in sway's session as its user: in_session [NAME=VALUE...] COMMAND...
in_session() {
    local variables=()
    while [[ $1 == *=* ]]; do variables+=("$1"); shift; done
    "${session[@]}" WAYLAND_DISPLAY="$display" SWAYSOCK="$swaysock" "${variables[@]}" \
        "${as_user[@]}" "$@"
}

# Polls CONDITION until it holds. Gives up at once when process PID has ended, else when
# PROGRESS printed the same for $quiet seconds.
wait_until() {
    local condition=$1 pid=$2 progress=$3 last="" now since=$SECONDS
    until $condition; do
        kill -0 "$pid" 2>/dev/null || return 1
        now=$($progress)
        if [ "$now" != "$last" ]; then last=$now since=$SECONDS; fi
        [ $((SECONDS - since)) -lt "$quiet" ] || return 1
        sleep 0.2
    done
}
size_of() { stat -c %s "$1" 2>/dev/null || echo 0; }

display="" swaysock=""
sway_ready() {
    display=$(cd "$work/runtime" && ls -d wayland-? 2>/dev/null | head -n 1) || true
    swaysock=$(ls "$work"/runtime/sway-ipc.*.sock 2>/dev/null | head -n 1) || true
    [ -n "$display" ] && [ -n "$swaysock" ] && in_session swaymsg -t get_version >/dev/null 2>&1
}
"${session[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    "${as_user[@]}" sway -c "$work/sway.config" >"$work/sway.log" 2>&1 &
sway_pid=$!
if ! wait_until sway_ready "$sway_pid" "size_of $work/sway.log"; then
    reason=$(grep -m 1 -i -e error -e fail "$work/sway.log" || tail -n 1 "$work/sway.log" || true)
    skip "sway cannot start here: ${reason:-no word from it}"
fi
echo "sway runs on $display"

in_session QT_QPA_PLATFORM=wayland "$work/bin/kamvio-cam-control" --simulate \
    --simulate-state "$work/bin/state.kamvio" >"$work/program.log" 2>&1 &
program_pid=$!
# The simulated camera's trace grows while the program starts and reads the camera back.
program_progress() { size_of "$work/program.log"; }
window_mapped() { in_session swaymsg -t get_tree 2>/dev/null | grep -q "\"name\": \"$title\""; }
if ! wait_until window_mapped "$program_pid" program_progress; then
    if grep -q 'platform plugin "wayland"' "$work/program.log"; then
        skip "Qt's Wayland platform is not installed (qt6-wayland)"
    fi
    fail "the window did not come up under sway"
fi
echo "the window is up"

shot=$work/shots/shot.png
shows_the_window() {
    in_session swaymsg -t get_tree >"$work/tree.json" 2>/dev/null &&
        in_session grim "$shot" 2>>"$work/grim.log" &&
        "$check" "$work/tree.json" "$shot" "$kept_size" >"$work/check.log" 2>&1
}
# Drawing goes on as long as what the check finds changes (the picture's own moving square
# is no part of that).
drawing_progress() { program_progress; cat "$work/check.log" 2>/dev/null; }
passed=0
wait_until shows_the_window "$program_pid" drawing_progress && passed=1
cat "$work/check.log" 2>/dev/null || true
if [ -n "${KAMVIO_WAYLAND_SCREENSHOT:-}" ] && [ -s "$shot" ]; then
    cp "$shot" "$KAMVIO_WAYLAND_SCREENSHOT"; cp "$work/tree.json" "$KAMVIO_WAYLAND_SCREENSHOT.json"
fi
[ "$passed" = 1 ] || fail "the screenshot does not show the window as it should be"

# Closed by the compositor, as by the close box: the size is kept, no place.
in_session swaymsg "[title=\"^$title\$\"] kill" >/dev/null
program_ended() { ! kill -0 "$program_pid" 2>/dev/null; }
wait_until program_ended "$sway_pid" program_progress || fail "the window did not close"
status=0
wait "$program_pid" || status=$?
program_pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
grep -q "^size=@Size(${kept_size/x/ })\$" "$settings" || fail "the size was not kept: $(cat "$settings")"
! grep -q '^geometry=' "$settings" || fail "a place was kept under Wayland: $(cat "$settings")"
echo "PASSED: the window came up under sway with its panel and preview drawn, and kept its size"
