"""One guest's boot: its disk, its machine, what its checks share, and the timeouts and spans
they keep."""

import os
import subprocess
import time
import traceback

from checks import Verdict, fail_unrun, note, run_table
from guest import GuestError, Machine

HERE = os.path.dirname(os.path.abspath(__file__))
# The guest's clock at power-on: the day and the time of the pictures in docs/screens, so that
# the form shows the date they show.
RTC_START = "2026-12-22T10:30:00"
# Every message the kernel and systemd can print, on tty1 alone, as on a PC. nomodeset keeps
# the VGA text mode of 80 x 25 (no KMS driver takes the console over).
KERNEL_ARGUMENTS = "root=/dev/vda rw console=tty1 nomodeset"
NO_SPLASH = "plymouth.enable=0"
# The test's shell on the second serial line, where the first is the guest's console.
SHELL_ON_TTYS1 = os.path.join(HERE, "serial", "boot-test-shell.service.d", "ttyS1.conf")
# How the guest's shell makes the boot print: one kernel message at error level and one job
# of PID 1's with its two status lines.
NOISE = ("echo '<3>boot test: a kernel message while the form is up' >/dev/kmsg; "
         "systemctl start boot-test-noise.service")
# The most each wait for something the guest does may take; a wait ends as soon as it is done.
SHELL_TIMEOUT = 240  # from power-on to the guest's serial shell
FORM_TIMEOUT = 300  # from the shell to the form on tty1
STEP_TIMEOUT = 30  # from a key to what it brings
LOGIN_TIMEOUT = 180  # from the last key to the login prompt
SHUTDOWN_TIMEOUT = 120  # from the shutdown's start to the machine's power-off
# The spans that are part of what is checked.
NOISE_SPAN = 2  # the form is whole this long after the noise
FORM_SPAN = 30  # and this long after it came
IDLE_SPAN = 3  # waiting this long costs no CPU


def printk_level(shell):
    return shell.output("cat /proc/sys/kernel/printk").split()[0]


def journal(shell, *selections):
    """This boot's journal, one journalctl selection after another, each line with its seconds
    since power-on."""
    return "\n".join(shell.output(f"journalctl -b -o short-monotonic --no-pager {selection}")
                     .rstrip() for selection in selections)


def file_states(shell, paths):
    """What each file holds and when it was last written, as cat and stat -c %y give them."""
    return shell.output("for f in " + " ".join(paths) + "; do echo \"$f:\"; "
                        "if [ -e \"$f\" ]; then cat \"$f\"; stat -c '  (dated %y)' \"$f\"; "
                        "else echo '  (absent)'; fi; done").rstrip()


def indented(title, text):
    """A report under a check's line."""
    return "\n".join([f"     {title}"] + [f"       {line}" for line in text.splitlines()])


class GuestRun:
    """One guest from power-on to power-off, powered on again on the same disk where its checks
    ask; where it broke off, a screendump of tty1 is left beside its disk for the post-mortem."""

    def __init__(self, args, name, append, extras=(), rtc=RTC_START, serial_console=False,
                 vga="std"):
        if serial_console:
            extras = (*extras, SHELL_ON_TTYS1)
        self.name = name
        self.work = prepare(args, name, extras)
        self.append, self.accel = append, args.accel
        self.serial_console, self.vga = serial_console, vga
        self.boots = 0
        self.machine = None
        self.power_on(rtc)

    def power_on(self, rtc):
        """The machine on this guest's disk, its hardware clock at rtc."""
        self.boots += 1
        log = "qemu.log" if self.boots == 1 else f"qemu-{self.boots}.log"
        self.machine = Machine(self.work, os.path.join(self.work, "vmlinuz"),
                               os.path.join(self.work, "initrd.img"),
                               os.path.join(self.work, "disk.img"), self.append, self.accel,
                               rtc, os.path.join(self.work, log),
                               serial_console=self.serial_console, vga=self.vga)
        return self.machine

    def __enter__(self):
        return self.machine

    def broke_off(self):
        try:
            self.machine.screendump(os.path.join(self.work, "broke-off.png"))
        except (GuestError, OSError):
            pass
        if self.machine.console is not None:
            with open(os.path.join(self.work, "broke-off-serial.txt"), "w") as text:
                text.write(self.machine.console.text())

    def __exit__(self, kind, value, trace):
        if kind is not None:
            self.broke_off()
        self.machine.stop()
        return False


def prepare(args, name, extras=()):
    """The guest's disk; extras are prepare-disk's drop-ins, packages and files."""
    work = os.path.join(args.work, name)
    os.makedirs(work, exist_ok=True)
    subprocess.run([os.path.join(HERE, "prepare-disk"), args.tree, args.package, work,
                    *extras], check=True, stdout=subprocess.DEVNULL)
    return work


class Boot:
    """What one guest's checks share: the machine, the pictures, and what the checks before
    found."""

    def __init__(self, machine, args, pictures, guest=None):
        self.args = args
        self.pictures = pictures
        self.guest = guest
        self._attach(machine)
        self.printk_before = printk_level(self.shell)
        self.form_time = None
        self.time_field = self.clock = None
        self.notes = {}

    def _attach(self, machine):
        self.machine = machine
        self.shell = machine.shell
        self.shell.wait_ready(SHELL_TIMEOUT)

    def reset_hard(self):
        """The reset button, and the next boot's shell."""
        self.machine.reset_hard()
        self.shell.wait_ready(SHELL_TIMEOUT)

    def power_cycle(self, rtc):
        """A shutdown from inside, and the machine on again with its hardware clock at rtc, as
        after a time without power."""
        self.shell.output("systemctl --no-block poweroff")
        self.machine.wait_powered_off(SHUTDOWN_TIMEOUT)
        self.machine.stop()
        self._attach(self.guest.power_on(rtc))

    def shot(self, name):
        if self.args.shots:
            self.machine.screendump(os.path.join(self.args.shots, name))

    def keep_text(self, name, text):
        """Keeps what a console without a screen to dump showed, or a log, beside the shots."""
        if self.args.shots:
            lines = [line.rstrip() for line in text.rstrip().splitlines()]
            with open(os.path.join(self.args.shots, name), "w", encoding="utf-8") as kept:
                kept.write("\n".join(lines) + "\n")


def run_guest(checks, table, guest_name, description, args, pictures, append, extras=(),
              serial_console=False, vga="std"):
    """Boots one guest and runs its table of checks on it."""
    started = False
    began = time.monotonic()
    try:
        guest = GuestRun(args, guest_name, append, extras, serial_console=serial_console,
                         vga=vga)
        with guest as machine:
            boot = Boot(machine, args, pictures, guest)
            started = True
            if run_table(checks, table, boot) is not None:
                guest.broke_off()
    except Exception:  # a guest that never came, or did not power off
        why = traceback.format_exc()
        if not started:
            fail_unrun(checks, table, why)
        else:
            checks.record(f"{description} ran to its end", Verdict(False, why))
    note(f"{description}: {time.monotonic() - began:.0f} s from its disk to its power-off")
