#!/usr/bin/env python3
"""Boots the Debian guest with Halvoren's unit enabled and checks, from the guest's VGA text
screen and from a shell inside it, that the boot waits for the form, that the form stays whole
while the boot goes on around it, and that what is typed on the keyboard sets the guest's clock.

Called by packaging/tests/boot-test, which builds the package and the guest tree.
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import threading
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screens  # noqa: E402
from guest import GuestError, Machine  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
# The guest's clock at power-on: the day and the time of the pictures in docs/screens, so that
# the form shows the date they show.
RTC_START = "2026-12-22T10:30:00"
# Every message the kernel and systemd can print, on tty1 alone, as on a PC. nomodeset keeps
# the VGA text mode of 80 x 25 (no KMS driver takes the console over).
KERNEL_ARGUMENTS = "root=/dev/vda rw console=tty1 nomodeset"
NO_SPLASH = "plymouth.enable=0"
# How the guest's shell makes the boot print: one kernel message at error level and one job
# of PID 1's with its two status lines.
NOISE = ("echo '<3>boot test: a kernel message while the form is up' >/dev/kmsg; "
         "systemctl start boot-test-noise.service")
MUTINGS = {
    "none": os.path.join(HERE, "mutings", "none.conf"),
    "kernel": os.path.join(HERE, "mutings", "kernel.conf"),
    "systemd": os.path.join(HERE, "mutings", "systemd.conf"),
    "both": None,  # the unit as shipped
}


class Checks:
    """The checks' results; the guests run side by side and report here."""

    def __init__(self):
        self.passed = 0
        self.failed = []
        self._lock = threading.Lock()

    def check(self, name, ok, detail=""):
        with self._lock:
            return self._record(name, ok, detail)

    def _record(self, name, ok, detail):
        if ok:
            self.passed += 1
            print(f"ok   {name}", flush=True)
        else:
            self.failed.append(name)
            print(f"FAIL {name}" + (f"\n{detail}" if detail else ""), flush=True)
        return ok


def read_screen(machine):
    return screens.from_console(machine.shell.read_file("/dev/vcsa1"),
                                machine.shell.read_file("/dev/vcsu1"))


def wait_for_screen(machine, what, shown, timeout):
    deadline = time.monotonic() + timeout
    while True:
        try:
            screen = read_screen(machine)
        except GuestError as error:
            # Early in the boot the console may have no Unicode screen memory yet (vcsu reads
            # fail with ENODATA until the console is in UTF-8 mode).
            screen, failure = None, error
        if screen is not None and shown(screen):
            # The attributes and the characters are two reads: the screen counts once two
            # reads in a row agree, so that a screen still being drawn is not taken for it.
            again = read_screen(machine)
            if again.cells == screen.cells and again.cursor == screen.cursor:
                return again
            continue
        if time.monotonic() > deadline:
            raise GuestError(f"{what} did not come within {timeout} s; tty1 shows:\n"
                             + (screen.text() if screen else str(failure)))
        time.sleep(0.5)


def date_step_shown(screen):
    return "Date:" in screen.row_text(6) and "Halvoren v2.0" in screen.row_text(21)


def compare(checks, name, screen, expected, cursor=True):
    found = screens.differences(screen, expected)
    if cursor and expected.cursor and screen.cursor != expected.cursor:
        found.append(f"cursor at {screen.cursor}, expected {expected.cursor}")
    return checks.check(name, not found, "\n".join(found) + "\n" + screen.text())


def unit_states(machine, units):
    output = machine.shell.output(
        "for u in " + " ".join(units) + "; do echo $u=$(systemctl is-active $u); done")
    return dict(line.split("=", 1) for line in output.split())


class GuestRun:
    """One guest from power-on to power-off; where it broke off, a screendump of tty1 is
    left beside its disk for the post-mortem."""

    def __init__(self, args, name, append, drop_ins=()):
        self.work = prepare(args, name, drop_ins)
        self.machine = Machine(self.work, os.path.join(self.work, "vmlinuz"),
                               os.path.join(self.work, "initrd.img"),
                               os.path.join(self.work, "disk.img"), append, args.accel,
                               RTC_START, os.path.join(self.work, "qemu.log"))

    def __enter__(self):
        return self.machine

    def __exit__(self, kind, value, trace):
        if kind is not None:
            try:
                self.machine.screendump(os.path.join(self.work, "broke-off.png"))
            except (GuestError, OSError):
                pass
        self.machine.stop()
        return False


def prepare(args, name, drop_ins=()):
    work = os.path.join(args.work, name)
    os.makedirs(work, exist_ok=True)
    subprocess.run([os.path.join(HERE, "prepare-disk"), args.tree, args.package, work,
                    *drop_ins], check=True, stdout=subprocess.DEVNULL)
    return work


def shot(machine, args, name):
    if args.shots:
        machine.screendump(os.path.join(args.shots, name))


def main_boot(args, checks, pictures):
    """The whole road: the form at boot, the wait, the keys, the clock, the rest of the boot."""
    with GuestRun(args, "main", f"{KERNEL_ARGUMENTS} {NO_SPLASH}") as machine:
        shell = machine.shell
        shell.wait_ready(240)
        consoles = shell.output("cat /sys/class/tty/console/active").split()
        command_line = shell.output("cat /proc/cmdline").split()
        checks.check(f"the boot prints everything on tty1 alone (consoles {consoles})",
                     consoles == ["tty1"] and "quiet" not in command_line, str(command_line))
        printk_before = shell.output("cat /proc/sys/kernel/printk").split()[0]
        screen = wait_for_screen(machine, "the date step", date_step_shown, 300)
        form_time = time.monotonic()
        print(f"     the form is up {machine.seconds():.0f} s after power-on", flush=True)
        compare(checks, "the form on tty1 is the title and date step, cell for cell", screen,
                pictures["title"])
        shot(machine, args, "form.png")

        waiting = ["sysinit.target", "time-set.target", "getty@tty1.service"]
        states = unit_states(machine, waiting)
        checks.check("sysinit.target, time-set.target and getty@tty1 not reached while the "
                     "form is up", all(states[u] == "inactive" for u in waiting), str(states))
        jobs = shell.output("systemctl list-jobs --no-legend")
        checks.check("their start jobs wait", all(
            re.search(rf"^\s*\d+\s+{re.escape(u)}\s+start\s+waiting", jobs, re.M)
            for u in waiting), jobs)
        level = shell.output("cat /proc/sys/kernel/printk").split()[0]
        checks.check(f"the kernel's console log level is down while the form is up "
                     f"({printk_before} before, {level} now)", level == "1")
        status = shell.output("systemctl show --property=ShowStatus --value").strip()
        checks.check("PID 1's status output is off while the form is up", status == "no", status)

        shell.output(NOISE)
        time.sleep(2)
        checks.check("a kernel message and a job's status lines leave the form whole",
                     screens.count_differences(read_screen(machine), pictures["title"]) == 0,
                     read_screen(machine).text())

        time.sleep(max(0.0, form_time + 30 - time.monotonic()))
        screen = read_screen(machine)
        printed = shell.output(
            "journalctl -b -o cat --no-pager _PID=1 + _TRANSPORT=kernel"
            " | sed -n '/Starting halvoren.service/,$p' | wc -l").strip()
        print(f"     the kernel and PID 1 logged {printed} lines since the form came", flush=True)
        compare(checks, "the form is still whole 30 s later", screen, pictures["title"])
        shot(machine, args, "form-30s.png")

        # A key that cannot act sounds the refusal tone on the console's speaker: Left on the
        # field's first cell. The tone's ioctl passes the sandbox.
        silence = machine.speaker_sound()
        machine.press(["home"])
        machine.press(["left"])
        time.sleep(1.5)
        sound = machine.speaker_sound()
        checks.check(f"a refused key sounds the PC speaker ({sound - silence} bytes of sound "
                     f"recorded, {silence} before)", sound > silence)

        # A refused date: its message, and after a key the step again.
        machine.press(["ctrl", "y"])
        machine.type("13-01-2027\n")
        refused = pictures["title"].copy()
        refused.put(6, 51, "13-01-2027", 3, 1)
        refused.put(9, 14, "I don't think that is the right date", 3, 1)
        refused.put(10, 14, "Please try again. Press any key to continue", 3, 1)
        screen = wait_for_screen(machine, "the refused date's message",
                                 lambda s: "right date" in s.row_text(9), 30)
        compare(checks, "a refused date (13-01-2027) brings its message", screen, refused,
                cursor=False)
        machine.press(["spc"])
        screen = wait_for_screen(machine, "the date step again",
                                 lambda s: "right date" not in s.row_text(9), 30)
        compare(checks, "after a key the date step again, filled from the clock", screen,
                pictures["title"])

        # 02-30 passes the checks and the clock refuses it: the error screen, then the restart.
        machine.press(["ctrl", "y"])
        machine.type("02-30-2027\n")
        screen = wait_for_screen(machine, "the error screen",
                                 lambda s: "Program Error!" in s.text(), 30)
        compare(checks, "02-30-2027 brings the error screen", screen, pictures["error"],
                cursor=False)
        machine.press(["spc"])
        screen = wait_for_screen(machine, "the restart", date_step_shown, 30)
        time.sleep(1)
        screen = read_screen(machine)
        compare(checks, "after a key the program starts again from the title", screen,
                pictures["title"])

        # A good date, then the time.
        machine.press(["ctrl", "y"])
        machine.type("07-14-2027\n")
        screen = wait_for_screen(machine, "the time step",
                                 lambda s: "Time:" in s.row_text(11), 30)
        clock = shell.output("date +%H:%M").strip()
        expected = pictures["time"].copy()
        expected.put(6, 51, "07-14-2027", 3, 1)
        expected.put(11, 51, screen.row_text(11)[50:55], 3, 1)
        field = screen.row_text(11)[50:55]
        compare(checks, f"the time step, the date field as typed, the time field {field} "
                f"(the guest's clock reads {clock})", screen, expected)
        checks.check("the time field shows the guest's clock", field == clock
                     or abs(int(field[3:]) - int(clock[3:])) in (1, 59), f"{field} vs {clock}")
        machine.press(["ctrl", "y"])
        machine.type("09:45\n")
        time.sleep(2)
        clock = shell.output("date '+%m-%d-%Y %H:%M'").strip()
        checks.check(f"the guest's clock reads what was typed ({clock})",
                     clock == "07-14-2027 09:45")
        rtc = shell.output("cat /sys/class/rtc/rtc0/date /sys/class/rtc/rtc0/time").split()
        checks.check(f"the hardware clock got what was typed, in UTC ({' '.join(rtc)})",
                     len(rtc) == 2 and rtc[0] == "2027-07-14"
                     and rtc[1][:5] in ("09:45", "09:46"), str(rtc))
        states = unit_states(machine, waiting)
        checks.check("the boot still waits for the last key",
                     all(states[u] == "inactive" for u in waiting), str(states))

        # The last key: the form goes, the boot goes on to the login prompt on tty1.
        machine.press(["spc"])
        key_time = time.monotonic()
        screen = wait_for_screen(machine, "the login prompt",
                                 lambda s: re.search(r"login: *$", s.text(), re.M), 180)
        print(f"     the login prompt came {time.monotonic() - key_time:.0f} s after the "
              "last key", flush=True)
        checks.check("the login prompt appears on tty1 after the last key", True)
        shot(machine, args, "finished.png")
        states = unit_states(machine, waiting + ["halvoren.service"])
        checks.check("sysinit.target, time-set.target and getty@tty1 reached after it",
                     all(states[u] == "active" for u in waiting), str(states))
        result = shell.output("systemctl show halvoren.service "
                              "--property=Result,ExecMainStatus --value").split()
        checks.check("the unit ran to its end and stays active",
                     states["halvoren.service"] == "active" and result == ["success", "0"],
                     f"{states['halvoren.service']} {result}")
        level = shell.output("cat /proc/sys/kernel/printk").split()[0]
        checks.check(f"the kernel's console log level is back ({level})", level == printk_before)
        status = shell.output("systemctl show --property=ShowStatus --value").strip()
        checks.check("PID 1's status output is back on", status == "yes", status)
        journal = shell.output("journalctl -b -u halvoren.service -o cat --no-pager")
        checks.check("the unit's journal shows the run",
                     "Starting halvoren.service" in journal
                     and "Finished halvoren.service" in journal, journal)
        print(journal, flush=True)
        record = shell.output("journalctl -b -t halvoren -o short-precise --no-pager")
        print(record, flush=True)
        told = ["started on /dev/tty1",
                "date step: set the clock from ",
                "hardware clock /dev/rtc0 set to 2027-07-14 ",
                "time step: set the clock from ",
                "hardware clock /dev/rtc0 set to 2027-07-14 09:4",
                "finished (on /dev/tty1)"]
        missing = [line for line in told if line not in record]
        checks.check("journalctl -t halvoren tells the run: the sets, the hardware clock, "
                     "the end", not missing, "missing: " + repr(missing))

        # Started by hand while the login prompt holds tty1: it fails at once, and what it
        # muted before failing comes back.
        began = time.monotonic()
        status, output = shell.run("timeout 60 systemctl restart halvoren.service", 90,
                                   check=False)
        took = time.monotonic() - began
        checks.check(f"started by hand while getty holds tty1, the unit fails at once "
                     f"(status {status} after {took:.0f} s)",
                     status not in (0, 124) and took < 30, output)
        level = shell.output("cat /proc/sys/kernel/printk").split()[0]
        status = shell.output("systemctl show --property=ShowStatus --value").strip()
        checks.check(f"and the console is unmuted again ({level}, status output {status})",
                     level == printk_before and status == "yes")
        states = unit_states(machine, ["getty@tty1.service"])
        checks.check("and the login prompt keeps tty1",
                     states["getty@tty1.service"] == "active" and re.search(
                         r"login: *$", read_screen(machine).text(), re.M), str(states))

        security = shell.output(
            "COLUMNS=200 systemd-analyze security --no-pager halvoren.service")
        exposure = re.search(r"Overall exposure level for halvoren.service: ([\d.]+)", security)
        print(security, flush=True)
        checks.check("systemd-analyze security: exposure at most 2.5",
                     exposure is not None and float(exposure.group(1)) <= 2.5,
                     exposure.group(0) if exposure else security)
        status, verify = shell.run("systemd-analyze verify halvoren.service", check=False)
        checks.check("systemd-analyze verify: no complaints", status == 0 and not verify.strip(),
                     verify)
        print(f"     systemd-analyze verify said: {verify.strip() or '(nothing)'}", flush=True)


def splash_boot(args, checks, pictures):
    """With the boot splash: plymouth is gone before the form, and the boot does not stall."""
    with GuestRun(args, "splash", f"{KERNEL_ARGUMENTS} splash") as machine:
        machine.shell.wait_ready(240)
        screen = wait_for_screen(machine, "the date step under the splash", date_step_shown,
                                 300)
        time.sleep(2)
        screen = read_screen(machine)
        compare(checks, "with the splash: the form on tty1, cell for cell", screen,
                pictures["title"])
        status, output = machine.shell.run("pgrep -a plymouthd", check=False)
        checks.check("with the splash: plymouth has quit", status == 1, output)


def cpu_ticks_over(machine, seconds):
    """The program's user and system time, in clock ticks, over the given seconds."""
    def ticks():
        pid = machine.shell.output("systemctl show --property=MainPID --value halvoren.service")
        fields = machine.shell.output(f"cat /proc/{pid.strip()}/stat").rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime and stime
    first = ticks()
    time.sleep(seconds)
    return ticks() - first


def program_bytes_written(machine):
    """What the program has written so far: it writes while it waits only to mend what other
    writers changed of its screen."""
    pid = machine.shell.output("systemctl show --property=MainPID --value halvoren.service")
    io = machine.shell.output(f"cat /proc/{pid.strip()}/io")
    return int(re.search(r"^wchar: (\d+)", io, re.M).group(1))


def muting_boot(args, name, pictures):
    """What one kernel message and one job's status lines do to the form, with the muting given
    by name: the cells still changed 2 s later, and the bytes the program wrote meanwhile to
    mend its screen (nothing to mend: nothing reached it)."""
    drop_in = MUTINGS[name]
    with GuestRun(args, f"muting-{name}", f"{KERNEL_ARGUMENTS} {NO_SPLASH}",
                  [drop_in] if drop_in else []) as machine:
        machine.shell.wait_ready(240)
        wait_for_screen(machine, "the date step", date_step_shown, 300)
        time.sleep(1)
        before = screens.count_differences(read_screen(machine), pictures["title"])
        written = program_bytes_written(machine)
        machine.shell.output(NOISE)
        time.sleep(2)
        after = read_screen(machine)
        mended = program_bytes_written(machine) - written
        shot(machine, args, f"noise-muted-{name}.png")
        idle = {}
        if name == "both":
            # Waiting costs nothing, also on a console too small for the screen, where the
            # program shows its notice and still watches the console's memory.
            idle["at the form"] = cpu_ticks_over(machine, 3)
            machine.shell.output("stty -F /dev/tty1 rows 20 columns 80")
            time.sleep(1)
            notice = machine.shell.output("grep -c 'needs a terminal of at least' /dev/vcs1 "
                                          "|| true").strip()
            where = "with the console too small" + ("" if notice == "1" else " (NO NOTICE)")
            idle[where] = cpu_ticks_over(machine, 3) if notice == "1" else 99
        return before, screens.count_differences(after, pictures["title"]), mended, after, idle


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tree", required=True, help="the cached guest tree")
    parser.add_argument("--package", required=True, help="the .deb to install")
    parser.add_argument("--work", required=True, help="scratch directory")
    parser.add_argument("--pictures", required=True, help="docs/screens")
    parser.add_argument("--accel", default="tcg")
    parser.add_argument("--shots", help="where the screenshots of tty1 go")
    parser.add_argument("--jobs", type=int, default=1, help="guests at once")
    args = parser.parse_args()
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
    pictures = {name: screens.from_svg(os.path.join(args.pictures, f"{name}.svg"))
                for name in ("title", "time", "error")}

    checks = Checks()
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        main_run = pool.submit(main_boot, args, checks, pictures)
        splash_run = pool.submit(splash_boot, args, checks, pictures)
        mutings = {name: pool.submit(muting_boot, args, name, pictures) for name in MUTINGS}
        for name, run in [("the main boot", main_run), ("the splash boot", splash_run)]:
            try:
                run.result()
            except Exception:  # a guest that broke off: a failure, with what it said
                checks.check(f"{name} ran to its end", False, traceback.format_exc())
        print("     one kernel message and one job's status lines, by what the unit mutes: "
              "the cells of the form changed 2 s later, the bytes the program wrote to mend "
              "it:", flush=True)
        for name, run in mutings.items():
            try:
                before, after, mended, screen, idle = run.result()
            except Exception:
                checks.check(f"the boot muting {name} ran to its end", False,
                             traceback.format_exc())
                continue
            print(f"       muted {name:8} {after:5} cells, {mended:5} bytes mended "
                  f"(cells changed before the noise: {before})", flush=True)
            checks.check(f"muted {name}: the form whole 2 s after the noise", after == 0,
                         screen.text())
            if name == "both":
                checks.check("with both muted, nothing reaches the form: nothing to mend",
                             before == 0 and mended == 0, f"{mended} bytes mended")
                for where, spent in idle.items():
                    checks.check(f"waiting 3 s {where} costs no CPU ({spent} ticks)",
                                 spent <= 1)
            else:
                # The measurement means something only if the noise does reach the screen.
                checks.check(f"muted {name}: the noise reaches the form and is mended",
                             mended > 0, f"{mended} bytes mended")
    if not checks.failed:
        shutil.rmtree(args.work, ignore_errors=True)
    else:
        # What is kept for the post-mortem: the screendumps and QEMU's own words, not the disks.
        for folder, _, files in os.walk(args.work):
            for name in files:
                if name in ("disk.img", "vmlinuz", "initrd.img"):
                    os.remove(os.path.join(folder, name))
    print(f"     {time.monotonic() - started:.0f} s in the guests ({args.accel})")
    print(f"boot-test: {checks.passed} passed, {len(checks.failed)} failed")
    return 0 if not checks.failed else 1


if __name__ == "__main__":
    sys.exit(main())
