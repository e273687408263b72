#!/bin/bash
# Runs in the booted Debian system of run_system_test.sh, as root, once the boot is done:
# alice is logged in at the seat, bob and root have user managers without a seat, and the
# program's package is installed. The camera is usb_camera on dummy_hcd; it appends every
# report it receives to its log, and each plug starts it afresh with the registers of
# kamvio-ctl's simulated camera, so that what restore writes on the simulated camera is what
# this one must receive.
# Prints "check NAME: ok" or "check NAME: FAILED ..." per step, then "system test: passed"
# when every check passed, else "system test: done".
set -u
test_dir=/usr/local/lib/kamvio-test
gadget=/sys/kernel/config/usb_gadget/camera
ffs=/dev/ffs-camera
log=/tmp/camera.log
serial=KVUSB0001
kept_name="serial%20$serial.kamvio"
failed=0

ok() { echo "check $1: ok${2:+ ($2)}"; }
fail() { echo "check $1: FAILED $2"; failed=1; }
now() { date +%s.%N; }
# Milliseconds from $1 to $2 (seconds since the epoch, with decimals).
ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%d", (b - a) * 1000 }'; }
# Runs COMMAND... until it succeeds, every $pace seconds (50 ms unless set), for at most $1
# seconds. What reads the journal asks less often: journalctl costs the guest's CPU time.
wait_until() {
    local limit=$1
    shift
    local end=$(($(date +%s) + limit))
    until "$@"; do
        [ "$(date +%s)" -lt "$end" ] || return 1
        sleep "${pace:-0.05}"
    done
}
journal_wait() { pace=0.3 wait_until "$@"; }
as_user() {
    local user=$1
    shift
    runuser -u "$user" -- env HOME="$(getent passwd "$user" | cut -d: -f6)" "$@"
}
ctl() { kamvio-ctl --device "/dev/$node" "$@"; }

# --- the camera: a gadget on the first dummy controller, served by usb_camera -----------------
make_gadget() {
    mkdir "$gadget" "$gadget/strings/0x409" "$gadget/configs/c.1" "$gadget/functions/ffs.camera" &&
        echo 0x04b4 > "$gadget/idVendor" && echo 0x00d0 > "$gadget/idProduct" &&
        echo "$serial" > "$gadget/strings/0x409/serialnumber" &&
        echo Kamvio > "$gadget/strings/0x409/manufacturer" &&
        ln -s "$gadget/functions/ffs.camera" "$gadget/configs/c.1/" &&
        mkdir -p "$ffs" && mount -t functionfs camera "$ffs"
}
camera_node() {
    local dev
    for dev in /sys/class/hidraw/hidraw*; do
        case $(readlink -f "$dev/device") in
        *0003:04B4:00D0.*) basename "$dev"; return 0 ;;
        esac
    done
    return 1
}
bind_udc() { echo dummy_udc.0 2>/dev/null > "$gadget/UDC"; }
udc_free() { ! grep -q . "$gadget/UDC"; }
no_node() { ! camera_node >/dev/null; }
# Plugs the camera in, its registers reset; sets plugged_at (just before the bind) and node.
plug() {
    : > "$log"
    "$test_dir/usb_camera" "$ffs" "$log" /tmp/factory.registers 2> /tmp/camera.err &
    camera_pid=$!
    wait_until 10 test -e "$ffs/ep1" || return 1
    plugged_at=$(now)
    wait_until 5 bind_udc || return 1
    wait_until 10 camera_node >/dev/null || return 1
    node=$(camera_node)
}
unplug() {
    kill "$camera_pid"
    wait "$camera_pid"
    wait_until 10 udc_free && wait_until 10 no_node
}

# --- what the user managers did, from the journal -------------------------------------------
cursor() { journalctl -q -n 0 --show-cursor | sed -n 's/^-- cursor: //p'; }
# The messages of user UID's manager about the restore unit of $node since $mark.
manager_says() {
    journalctl -q --after-cursor "$mark" -o cat _UID="$1" USER_UNIT="kamvio-restore@$node.service"
}
# What the unit's processes printed (kamvio-ctl's errors) in user UID's manager since $mark.
# Root's manager logs at debug level: its lines about the unit's processes are left out.
unit_says() {
    journalctl -q --after-cursor "$mark" -o cat _UID="$1" \
        _SYSTEMD_USER_UNIT="kamvio-restore@$node.service" | grep -v -e "^Executing: " -e "^kamvio-restore@"
}
finished() { manager_says "$1" | grep -q "^Finished kamvio-restore@"; }
unit_failed() { manager_says "$1" | grep -q "Failed with result"; }
# A manager that looked at the unit and left it: a condition was not met (ConditionUser= is
# logged only at debug level, which the test turns on for root's manager).
skipped() { manager_says "$1" | grep -q -e "unmet condition check" -e "being skipped"; }
# The unit's program ran: it ended, well or not, or said something.
ran() {
    manager_says "$1" | grep -q -e "^Finished " -e "Failed with result" -e "Main process exited" ||
        [ -n "$(unit_says "$1")" ]
}
# The 0x11 writes in the camera's log, in order (reads are 0x0F requests).
writes() { grep '^set-report 11 ' "$log" || true; }
write_count() { writes | wc -l; }
have_writes() { [ "$(write_count)" -ge "$1" ]; }
# When the camera logged its last report (the log's change time).
last_write_at() { stat -c %.9Y "$log"; }

# Everything alice's processes and the kernel said since $mark, and what the camera received:
# to explain a restore that failed.
explain_failure() {
    echo "  alice's journal since the plug:"
    journalctl -q --after-cursor "$mark" -o short-monotonic _UID=1000 | tail -n 20 | sed 's/^/    /'
    echo "  the kernel since the plug:"
    journalctl -q --after-cursor "$mark" -o short-monotonic -k | tail -n 20 | sed 's/^/    /'
    echo "  the camera's log ($(wc -l < "$log") lines):"
    tail -n 8 "$log" | sed 's/^/    /'
    echo "  the camera program said:"
    sed 's/^/    /' /tmp/camera.err
}

# root's and bob's managers both saw the plug and left the unit; neither ran it.
check_others_never_run() {
    local step=$1
    if ! journal_wait 20 skipped 0; then
        fail "$step: root's manager never runs it" "(no skip in root's manager: $(manager_says 0))"
    elif ran 0; then
        fail "$step: root's manager never runs it" "$(manager_says 0 | grep -v -i condition)"
    else
        ok "$step: root's manager never runs it"
    fi
    if ! journal_wait 20 skipped 1001; then
        fail "$step: a user not at the seat never runs it" "(no skip in bob's manager: $(manager_says 1001))"
    elif ran 1001; then
        fail "$step: a user not at the seat never runs it" "$(manager_says 1001)"
    else
        ok "$step: a user not at the seat never runs it"
    fi
}

# One plug of the camera with alice's kept file as it is: alice's manager restores it, exactly
# the expected writes reach the camera; prints how long from the plug to the last one.
plug_and_check_restore() {
    local step=$1
    mark=$(cursor)
    if ! plug; then
        fail "$step" "the camera did not come up"
        return
    fi
    # The camera's log first (cheap to look at), then the journal.
    wait_until 30 have_writes "$(wc -l < /tmp/expected)"
    if ! journal_wait 30 finished 1000; then
        fail "$step" "alice's manager did not finish kamvio-restore@$node: $(manager_says 1000) $(unit_says 1000)"
        explain_failure
        return
    fi
    local took
    took=$(ms "$plugged_at" "$(last_write_at)")
    if writes | cmp -s - /tmp/expected; then
        ok "$step" "$(write_count) writes, the last $took ms after the plug"
        restore_times+=("$took")
    else
        fail "$step" "the camera got $(write_count) writes, $(wc -l < /tmp/expected) expected: $(writes | diff - /tmp/expected | head -n 8)"
    fi
}

# --- the boot -----------------------------------------------------------------------------
echo "check boot: ok (systemd reached multi-user $(awk '{ printf "%.1f", $1 }' /proc/uptime) s after the kernel started)"
if dpkg-query -W -f='${Status}\n' kamvio-cam-control | grep -q 'install ok installed' &&
    [ -f /usr/lib/systemd/user/kamvio-restore@.service ]; then
    ok "package installed by dpkg" "$(dpkg-query -W -f='${Version}' kamvio-cam-control)"
else
    fail "package installed by dpkg" "$(dpkg-query -W kamvio-cam-control 2>&1)"
fi
managers_up() {
    systemctl -q is-active user@1000.service user@1001.service user@0.service &&
        loginctl show-session "$(loginctl show-user alice -p Display --value)" -p Seat --value |
        grep -q seat0
}
if pace=0.3 wait_until 60 managers_up; then
    ok "alice at seat0; alice's, bob's and root's managers running"
else
    fail "alice at seat0; alice's, bob's and root's managers running" \
        "$(loginctl list-sessions --no-legend; systemctl is-active user@1000.service user@1001.service user@0.service)"
fi
if [ "$failed" -ne 0 ]; then
    echo "system test: done"
    exit 1
fi

make_gadget || fail "gadget" "configfs would not take the gadget"
# The simulated camera's registers, which the USB camera comes up with at each plug.
for first in 0x00 0x20 0x40 0x60 0x80 0xa0 0xc0 0xe0; do
    kamvio-ctl --simulate read "$first" -n 32 2>/dev/null
done > /tmp/factory.registers
[ "$(wc -w < /tmp/factory.registers)" -eq 256 ] || fail "gadget" "the simulated camera's registers"

# --- a camera with no kept settings: the unit runs, writes nothing, ends well ---------------
mark=$(cursor)
if plug; then
    if journal_wait 30 finished 1000 && ! unit_failed 1000 && [ "$(write_count)" -eq 0 ]; then
        ok "no kept settings: the unit runs in alice's manager and writes nothing"
    else
        fail "no kept settings: the unit runs in alice's manager and writes nothing" \
            "$(manager_says 1000) $(unit_says 1000) $(writes)"
    fi
    check_others_never_run "no kept settings"
else
    fail "no kept settings" "the camera did not come up"
    echo "system test: done"
    exit 1
fi

# --- alice keeps settings; root and bob keep others of their own ---------------------------
ctl set white-balance=manual red=20 blue=200 >/dev/null 2>&1 && ctl remember ||
    fail "keep" "root could not keep settings"
install -d -o bob -g bob /home/bob/.config /home/bob/.config/kamvio /home/bob/.config/kamvio/cameras
install -o bob -g bob -m 600 "/root/.config/kamvio/cameras/$kept_name" /home/bob/.config/kamvio/cameras/
if as_user alice kamvio-ctl --device "/dev/$node" set white-balance=manual red=180 blue=90 flip=on &&
    as_user alice kamvio-ctl --device "/dev/$node" set black-level -32 &&
    as_user alice kamvio-ctl --device "/dev/$node" remember; then
    ok "alice keeps settings with kamvio-ctl remember"
else
    fail "alice keeps settings with kamvio-ctl remember" "kamvio-ctl failed"
fi
alice_kept=/home/alice/.config/kamvio/cameras/$kept_name
# What restore writes on the simulated camera, from the same kept file (the simulated camera
# is known by a serial number of its own).
mkdir -p /tmp/sim/kamvio/cameras
sim_id=$(XDG_CONFIG_HOME=/tmp/sim kamvio-ctl --simulate list | sed -n 's/.*  serial \([^ ]*\).*/\1/p')
cp "$alice_kept" "/tmp/sim/kamvio/cameras/serial%20$sim_id.kamvio"
XDG_CONFIG_HOME=/tmp/sim kamvio-ctl --simulate restore 2>&1 >/dev/null |
    sed -n 's/^camera 1 set-output /set-report /p' | grep '^set-report 11 ' > /tmp/expected
echo "  restore on a simulated camera: $(wc -l < /tmp/expected) writes"
[ -s /tmp/expected ] || fail "keep" "the simulated restore wrote nothing"
unplug || fail "unplug" "the camera did not go"

# --- plugged in again: alice's manager restores exactly what was kept -----------------------
restore_times=()
plug_and_check_restore "restore at plug"
check_others_never_run "restore at plug"
unplug || fail "unplug" "the camera did not go"

# --- five replugs in a row, five restores ---------------------------------------------------
before=${#restore_times[@]}
for i in 1 2 3 4 5; do
    plug_and_check_restore "replug $i of 5"
    unplug || fail "unplug" "the camera did not go"
done
if [ $((${#restore_times[@]} - before)) -eq 5 ]; then
    ok "five replugs, five restores"
else
    fail "five replugs, five restores" "$((${#restore_times[@]} - before)) restored"
fi

# --- a broken kept file: refused with its reason in alice's journal, nothing written --------
cp "$alice_kept" /tmp/alice.kept
printf 'red = 180\nred = 181\nthis is no setting\n' > "$alice_kept"
# kamvio-ctl's refusal, from one of alice's processes, in the unit's own cgroup.
refusal() {
    journalctl -q --after-cursor "$mark" -o json _UID=1000 |
        grep "the remembered settings cannot be used: .*$kept_name"
}
unit_refused() { refusal | grep -q "\"_SYSTEMD_USER_UNIT\":\"kamvio-restore@$node.service\""; }
mark=$(cursor)
if plug; then
    if journal_wait 30 unit_failed 1000 &&
        journal_wait 10 unit_refused; then
        if [ "$(write_count)" -eq 0 ]; then
            ok "a broken kept file is refused, nothing written" \
                "$(refusal | grep -o '"MESSAGE":"[^"]*"' | head -n 1)"
        else
            fail "a broken kept file is refused, nothing written" "$(write_count) writes"
        fi
    else
        fail "a broken kept file is refused, nothing written" \
            "alice's journal: $(manager_says 1000) / $(refusal | grep -o -e '"MESSAGE":"[^"]*"' -e '"_SYSTEMD[A-Z_]*UNIT":"[^"]*"')"
    fi
    unplug || fail "unplug" "the camera did not go"
else
    fail "a broken kept file is refused" "the camera did not come up"
fi

if [ ${#restore_times[@]} -gt 0 ]; then
    sorted=$(printf '%s\n' "${restore_times[@]}" | sort -n | tr '\n' ' ')
    echo "  plug to last restored write (ms, sorted): $sorted"
fi
# What the managers said about the unit, to explain a failure.
if [ "$failed" -ne 0 ]; then
    journalctl -q -o short-monotonic _COMM=systemd | grep kamvio-restore | tail -n 60 | sed 's/^/  /'
fi
# The host takes the run as passed only from this line: a check line lost on the way (the
# console, the journal) cannot make a failed run pass.
if [ "$failed" -eq 0 ]; then echo "system test: passed"; else echo "system test: done"; fi
exit "$failed"
