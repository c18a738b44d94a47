#!/usr/bin/env python3
"""The arm64 guest's machine: QEMU's virt board with the guest's kernel and the boot test's own
initramfs, a virtio disk, a virtio GPU whose framebuffer console is 80 x 25, and a virtio
keyboard that the monitor's keys reach. Its first serial line is the PL011 (ttyAMA0) and its
hardware clock the PL031.

As a program it runs the guest once to its end, for the steps that build and install the
guest tree with the guest's own tools:
  arm64.py KERNEL INITRD DISK APPEND LOG DONE-LINE TIMEOUT-SECONDS
"""

import subprocess
import sys
import time

QEMU = "qemu-system-aarch64"
# 640 x 400 in the 8 x 16 font that the kernel picks for it: the console's 80 x 25.
FRAMEBUFFER = "virtio-gpu-pci,xres=640,yres=400"


def machine_arguments(kernel, initrd, disk, append, accel="tcg", processors=2):
    # Under TCG an emulated Cortex-A57, which has none of the later features that are slow to
    # emulate; under KVM (an arm64 host) the host's own processor.
    processor = "host" if accel == "kvm" else "cortex-a57"
    return [
        QEMU, "-accel", accel, "-M", "virt", "-cpu", processor, "-m", "1024",
        "-smp", str(processors), "-kernel", kernel, "-initrd", initrd, "-append", append,
        "-drive", f"file={disk},format=raw,if=none,id=disk,cache=unsafe",
        "-device", "virtio-blk-pci,drive=disk",
        "-device", FRAMEBUFFER, "-device", "virtio-keyboard-pci",
        "-display", "none", "-nic", "none", "-no-reboot",
    ]


class VirtHardware:
    """What guest.Machine needs to know of this machine."""

    serial_line = "ttyAMA0"

    def command(self, kernel, initrd, disk, append, accel, rtc, serial, qmp):
        return machine_arguments(kernel, initrd, disk, append, accel) + [
            "-rtc", f"base={rtc},clock=vm",
            "-serial", f"unix:{serial},server=on,wait=off",
            "-qmp", f"unix:{qmp},server=on,wait=off",
        ]


def run_once(kernel, initrd, disk, append, log, done_line, timeout):
    """Runs the guest until it powers off; true if its serial line said done_line."""
    # panic=-1 with -no-reboot: a guest whose first process fails ends at once.
    command = machine_arguments(kernel, initrd, disk, f"{append} panic=-1", processors=4) + [
        "-serial", f"file:{log}", "-monitor", "none"]
    started = time.monotonic()
    try:
        subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.STDOUT, timeout=timeout, check=False)
    except subprocess.TimeoutExpired:
        print(f"arm64.py: the guest did not power off within {timeout} s", file=sys.stderr)
        return False
    with open(log, "rb") as said:
        done = done_line.encode() in said.read()
    print(f"arm64.py: the guest ran {time.monotonic() - started:.0f} s"
          + ("" if done else f", without saying {done_line!r}"), file=sys.stderr)
    return done


if __name__ == "__main__":
    kernel, initrd, disk, append, log, done_line, timeout = sys.argv[1:]
    sys.exit(0 if run_once(kernel, initrd, disk, append, log, done_line, int(timeout)) else 1)
