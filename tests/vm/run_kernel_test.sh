#!/usr/bin/env bash
# Boots Debian's kernel in qemu with the guest test program and the uhid modules, and
# turns the guest's verdict into this script's exit status.
#   run_kernel_test.sh GUEST KERNEL_ROOT output|set-report
#   run_kernel_test.sh GUEST KERNEL_ROOT udev UDEV_ROOT RULE_FILE...
#   run_kernel_test.sh GUEST KERNEL_ROOT usb CAMERA_PROGRAM KAMVIO_CTL CONTRACT UDEV_ROOT RULE
#                      [REPLUGS]
#   run_kernel_test.sh GUEST KERNEL_ROOT vivid
#   run_kernel_test.sh GUEST KERNEL_ROOT uvc CAMERA_PROGRAM [KAMVIO_CTL]
# In udev mode Debian's udev daemon runs in the guest with the given rule files; in usb mode
# the camera is a USB gadget on dummy_hcd, served by CAMERA_PROGRAM through FunctionFS, and
# KAMVIO_CTL and the backends' CONTRACT suite are run against it, with udev and the rule; in
# vivid mode the kernel's test camera gives one capture node for the preview's reader; in uvc
# mode CAMERA_PROGRAM serves a camera with video and HID through GadgetFS on dummy_hcd (and
# KAMVIO_CTL, when given, is there for the guest to run).
# Exit 0 passed, 1 failed, 77 skipped (qemu, the kernel or udev is not there).
set -euo pipefail
guest=$1 kernel_root=$2 mode=$3
if [ "$mode" = uvc ]; then
    uvc_program=$4 ctl=${5:-}
fi
if [ "$mode" = usb ]; then
    # The camera program, kamvio-ctl, the contract suite and the replug count; the rest as in
    # udev mode.
    camera_program=$4 ctl=$5 contract=$6 replugs=${9:-}
    set -- "$1" "$2" "$3" "${7:-}" "${8:-}"
fi

skip() { echo "SKIPPED: $*"; exit 77; }
command -v qemu-system-x86_64 >/dev/null || skip "qemu-system-x86_64 is not installed"
[ -x /bin/busybox ] || skip "busybox-static is not installed"
# The first match of a pattern, or nothing (a glob, so a missing folder is no error).
first() { for f in "$@"; do [ -e "$f" ] && { echo "$f"; return 0; }; done; return 0; }
vmlinuz=$(first "$kernel_root"/boot/vmlinuz-*)
[ -n "$vmlinuz" ] || skip "no kernel under $kernel_root (scripts/fetch-test-kernel.sh fetches it)"
modules=$(first "$kernel_root"/lib/modules/*/kernel)
[ -n "$modules" ] || skip "no modules under $kernel_root"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
mkdir -p "$root"/{bin,dev,proc,sys,run,tmp,modules}
cp /bin/busybox "$root/bin/"
for applet in sh mount insmod sleep poweroff cat echo; do ln -s busybox "$root/bin/$applet"; done

# A program and every shared library it needs, at their own paths.
copy_with_libraries() {
    cp "$1" "$root$2"
    for lib in $(ldd "$1" | grep -o '/[^ ]*'); do
        mkdir -p "$root$(dirname "$lib")"
        cp -L "$lib" "$root$lib"
    done
}
copy_with_libraries "$guest" /guest

start_udev=""
guest_args=""
if [ "$mode" = udev ] || [ "$mode" = usb ]; then
    udev_root=$4
    shift 4
    [ -x "$udev_root/bin/udevadm" ] ||
        skip "no udev under $udev_root (scripts/fetch-test-kernel.sh fetches it)"
    mkdir -p "$root/lib/systemd" "$root/lib/udev/rules.d" "$root/etc/udev/rules.d"
    copy_with_libraries "$udev_root/bin/udevadm" /bin/udevadm
    ln -s /bin/udevadm "$root/lib/systemd/systemd-udevd"
    # The project's rules, where the package installs them; no other rule runs.
    for rule in "$@"; do cp "$rule" "$root/lib/udev/rules.d/"; done
    start_udev="mount -t tmpfs run /run
/lib/systemd/systemd-udevd --daemon
/bin/udevadm settle"
fi

if [ "$mode" = usb ]; then
    # The camera program, and the modules of a USB gadget on the dummy host controller.
    copy_with_libraries "$camera_program" /usb_camera
    copy_with_libraries "$ctl" /kamvio-ctl
    copy_with_libraries "$contract" /contract
    guest_args=$replugs
    mkdir -p "$root/tmp/config"
    mkdir -p "$root/sys/kernel/config"
    wanted="drivers/hid/hid.ko drivers/hid/hid-generic.ko drivers/usb/common/usb-common.ko
        drivers/usb/core/usbcore.ko drivers/hid/usbhid/usbhid.ko fs/configfs/configfs.ko
        drivers/usb/gadget/udc/udc-core.ko drivers/usb/gadget/libcomposite.ko
        drivers/usb/gadget/function/usb_f_fs.ko drivers/usb/gadget/udc/dummy_hcd.ko"
elif [ "$mode" = uvc ]; then
    copy_with_libraries "$uvc_program" /uvc_camera
    [ -z "$ctl" ] || copy_with_libraries "$ctl" /kamvio-ctl
    # The USB host and gadget side, then uvcvideo with what it needs.
    wanted="drivers/usb/common/usb-common.ko drivers/usb/core/usbcore.ko drivers/hid/hid.ko
        drivers/hid/hid-generic.ko drivers/hid/usbhid/usbhid.ko
        drivers/usb/gadget/udc/udc-core.ko drivers/usb/gadget/udc/dummy_hcd.ko
        drivers/usb/gadget/legacy/gadgetfs.ko
        drivers/media/mc/mc.ko drivers/media/v4l2-core/videodev.ko
        drivers/media/common/videobuf2/videobuf2-common.ko
        drivers/media/common/videobuf2/videobuf2-v4l2.ko
        drivers/media/common/videobuf2/videobuf2-memops.ko
        drivers/media/common/videobuf2/videobuf2-vmalloc.ko
        drivers/media/usb/uvc/uvcvideo.ko"
elif [ "$mode" = vivid ]; then
    # vivid and what it needs, each after the modules it depends on.
    wanted="drivers/media/mc/mc.ko drivers/media/v4l2-core/videodev.ko
        drivers/media/common/videobuf2/videobuf2-common.ko
        drivers/media/common/videobuf2/videobuf2-v4l2.ko
        drivers/media/common/videobuf2/videobuf2-memops.ko
        drivers/media/common/videobuf2/videobuf2-vmalloc.ko
        drivers/media/common/videobuf2/videobuf2-dma-contig.ko
        drivers/media/v4l2-core/v4l2-dv-timings.ko drivers/media/common/v4l2-tpg/v4l2-tpg.ko
        drivers/media/rc/rc-core.ko drivers/media/cec/core/cec.ko
        drivers/media/test-drivers/vivid/vivid.ko"
else
    wanted="drivers/hid/hid.ko drivers/hid/hid-generic.ko"
    if [ "$mode" = set-report ]; then
        wanted="$wanted drivers/usb/common/usb-common.ko drivers/usb/core/usbcore.ko
            drivers/hid/usbhid/usbhid.ko"
    fi
    wanted="$wanted drivers/hid/uhid.ko"
fi
load=""
for module in $wanted; do
    file=$modules/$module
    [ -f "$file" ] || skip "the kernel has no $module"
    cp "$file" "$root/modules/"
    name=$(basename "$module")
    args=""
    # With this quirk hidraw sends output reports as SET_REPORT control transfers,
    # the way a camera without an interrupt-OUT endpoint receives them.
    [ "$name" = usbhid.ko ] && [ "$mode" = set-report ] && args="quirks=0x04b4:0x00d0:0x00040000"
    # Two host controllers, each with a gadget controller: two cameras on two ports.
    [ "$name" = dummy_hcd.ko ] && [ "$mode" = usb ] && args="num=2"
    # One webcam-like capture node with a progressive YUYV picture, nothing else.
    [ "$name" = vivid.ko ] && args="n_devs=1 node_types=0x1 num_inputs=1 input_types=0"
    load="$load
insmod /modules/$name $args"
done

cat > "$root/init" <<INIT
#!/bin/sh
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
$load
$start_udev
/guest $mode $guest_args
echo "guest exit status \$?"
poweroff -f
INIT
chmod +x "$root/init"
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) > "$work/initrd.gz"

set +e
timeout 300 qemu-system-x86_64 -kernel "$vmlinuz" -initrd "$work/initrd.gz" \
    -append 'console=ttyS0 quiet panic=-1' -nographic -m 512 -no-reboot \
    -device isa-debug-exit,iobase=0xf4,iosize=4 < /dev/null 2>&1 | tee "$work/console.log"
status=${PIPESTATUS[0]}
set -e
# The guest writes 0 for success, which the debug-exit device reports as 1.
if [ "$status" -eq 1 ]; then
    echo "kernel test ($mode) passed"
    exit 0
fi
echo "kernel test ($mode) failed: qemu exit status $status"
exit 1
