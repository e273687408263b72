#!/usr/bin/env bash
# Boots the Debian system of scripts/build-test-system.sh on the test kernel, with systemd as
# PID 1 and a user logged in on tty1, installs the program's Debian package there with
# dpkg -i, and runs GUEST_SCRIPT against the USB camera (usb_camera on dummy_hcd).
#   run_system_test.sh KERNEL_ROOT PACKAGE_DIR CAMERA_PROGRAM GUEST_SCRIPT
# PACKAGE_DIR is where `make package` leaves the .deb. The guest script prints one
# "check NAME: ok" or "check NAME: FAILED ..." line per step and "system test: passed" at its
# end when all passed; each check is printed here again, and the test passes only on that line.
# Exit 0 passed, 1 failed, 77 skipped (qemu, the kernel, the package or the system missing).
set -euo pipefail
kernel_root=$1 package_dir=$2 camera_program=$3 guest_script=$4
here=$(cd "$(dirname "$0")" && pwd)
started=$(date +%s.%N)

skip() { echo "SKIPPED: $*"; exit 77; }
command -v qemu-system-x86_64 >/dev/null || skip "qemu-system-x86_64 is not installed"
first() { for f in "$@"; do [ -e "$f" ] && { echo "$f"; return 0; }; done; return 0; }
vmlinuz=$(first "$kernel_root"/boot/vmlinuz-*)
[ -n "$vmlinuz" ] || skip "no kernel under $kernel_root (scripts/fetch-test-kernel.sh fetches it)"
modules=$(first "$kernel_root"/lib/modules/*/kernel)
[ -n "$modules" ] || skip "no modules under $kernel_root"
package=$(ls -t "$package_dir"/*.deb 2>/dev/null | head -n 1 || true)
# The package is built before this test (its fixture): none there is a failure, not a skip.
[ -n "$package" ] || { echo "no Debian package in $package_dir (make package builds it)"; exit 1; }

# The system, built once (with the package's dependencies) and kept beside the kernel.
set +e
"$here/../../scripts/build-test-system.sh" "$package"
status=$?
set -e
[ "$status" -eq 77 ] && skip "the Debian system could not be built (see above)"
[ "$status" -eq 0 ] || { echo "build-test-system.sh failed: $status"; exit 1; }
system=$here/../../.cache/test-system/system.cpio.gz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/overlay
test_dir=$root/usr/local/lib/kamvio-test
mkdir -p "$test_dir/modules" "$root/etc/systemd/system/multi-user.target.wants" \
    "$root/etc/systemd/system/sysinit.target.wants" "$root/etc/systemd/system/getty@tty1.service.d"
cp "$package" "$test_dir/package.deb"
cp "$camera_program" "$test_dir/usb_camera"
cp "$guest_script" "$test_dir/check.sh"
chmod +x "$test_dir/check.sh"

# The modules of a USB gadget on the dummy host controller, each after those it needs
# (Debian's package has no modules.dep): loaded by the setup unit below.
for module in drivers/hid/hid.ko drivers/hid/hid-generic.ko drivers/usb/common/usb-common.ko \
    drivers/usb/core/usbcore.ko drivers/hid/usbhid/usbhid.ko fs/configfs/configfs.ko \
    drivers/usb/gadget/udc/udc-core.ko drivers/usb/gadget/libcomposite.ko \
    drivers/usb/gadget/function/usb_f_fs.ko drivers/usb/gadget/udc/dummy_hcd.ko; do
    [ -f "$modules/$module" ] || skip "the kernel has no $module"
    cp "$modules/$module" "$test_dir/modules/"
    basename "$module" >> "$test_dir/modules/order"
done

units=$root/etc/systemd/system
# Before logind and any login: the modules, the users, the package. alice logs in at the
# seat; bob and root have managers of their own (lingering) but no seat.
cat > "$test_dir/setup.sh" <<'SETUP'
#!/bin/bash
set -e
cd /usr/local/lib/kamvio-test/modules
while read -r module; do insmod "$module"; done < order
mountpoint -q /sys/kernel/config || mount -t configfs none /sys/kernel/config
useradd --create-home --uid 1000 alice
useradd --create-home --uid 1001 bob
mkdir -p /var/lib/systemd/linger
touch /var/lib/systemd/linger/root /var/lib/systemd/linger/bob
dpkg -i /usr/local/lib/kamvio-test/package.deb
udevadm control --reload
SETUP
chmod +x "$test_dir/setup.sh"
cat > "$units/kamvio-test-setup.service" <<'UNIT'
[Unit]
DefaultDependencies=no
After=systemd-udevd.service systemd-tmpfiles-setup.service local-fs.target
Before=sysinit.target systemd-logind.service systemd-user-sessions.service
[Service]
Type=oneshot
RemainAfterExit=yes
ExecStart=/usr/local/lib/kamvio-test/setup.sh
StandardOutput=journal+console
StandardError=journal+console
UNIT
ln -s ../kamvio-test-setup.service "$units/sysinit.target.wants/"
cat > "$units/kamvio-test.service" <<'UNIT'
[Unit]
After=multi-user.target kamvio-test-setup.service
[Service]
Type=oneshot
ExecStart=/usr/local/lib/kamvio-test/check.sh
ExecStopPost=/bin/systemctl --no-block poweroff --force
StandardOutput=journal+console
StandardError=journal+console
UNIT
ln -s ../kamvio-test.service "$units/multi-user.target.wants/"
# Root's manager logs at debug level, where a unit left for its ConditionUser= is logged.
mkdir -p "$units/user@0.service.d"
printf '[Service]\nEnvironment=SYSTEMD_LOG_LEVEL=debug\n' > "$units/user@0.service.d/debug.conf"
cat > "$units/getty@tty1.service.d/autologin.conf" <<'UNIT'
[Service]
ExecStart=
ExecStart=-/sbin/agetty --autologin alice --noclear %I $TERM
UNIT
# What this test does not need, which would only make the boot slower.
for unit in systemd-timesyncd.service apt-daily.timer apt-daily-upgrade.timer e2scrub_all.timer \
    fstrim.timer dpkg-db-backup.timer systemd-tmpfiles-clean.timer man-db.timer \
    systemd-networkd.service systemd-resolved.service serial-getty@ttyS0.service \
    systemd-journal-flush.service systemd-update-utmp-runlevel.service; do
    ln -s /dev/null "$units/$unit"
done
(cd "$root" && find . | cpio -o -H newc -R 0:0 --quiet | gzip -1) > "$work/overlay.cpio.gz"
# The kernel unpacks both archives in turn: the system, then the test's files over it.
cat "$system" "$work/overlay.cpio.gz" > "$work/initrd"

console=$work/console.log
set +e
timeout 600 qemu-system-x86_64 -kernel "$vmlinuz" -initrd "$work/initrd" \
    -append 'console=ttyS0 rdinit=/lib/systemd/systemd panic=-1 quiet systemd.show_status=error' \
    -nographic -m 2048 -smp 2 -no-reboot < /dev/null > "$console" 2>&1
status=$?
set -e
# Only the checks and what the guest script says about them; the whole console on failure.
sed -n -E 's/^.*check\.sh\[[0-9]+\]: //p' "$console" | grep -a -E '^(check |system test: |  )' || true
ended=$(date +%s.%N)
echo "whole test: $(awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.1f", b - a }') s"
if [ "$status" -ne 0 ] && [ "$status" -ne 124 ]; then
    echo "qemu exit status $status"
fi
if grep -a -q 'check .*: FAILED' "$console" || ! grep -a -q 'system test: passed' "$console"; then
    echo "--- console ---"
    cat "$console"
    echo "restore-at-plug system test failed"
    exit 1
fi
echo "restore-at-plug system test passed"
