#!/usr/bin/env python3
"""Boots the Debian guest with Halvoren's unit enabled and checks, from the guest's VGA text
screen and from a shell inside it, that the boot waits for the form, that the form stays whole
while the boot goes on around it, and that what is typed on the keyboard sets the guest's clock.

Each guest runs a table of checks in order, each check one function on what the ones before
left (README.md lists them). Called by packaging/tests/boot-test, which builds the package and
the guest tree.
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
# The units that the form holds back.
WAITING = ["sysinit.target", "time-set.target", "getty@tty1.service"]

# The most each wait for something the guest does may take; a wait ends as soon as it is done.
SHELL_TIMEOUT = 240  # from power-on to the guest's serial shell
FORM_TIMEOUT = 300  # from the shell to the form on tty1
STEP_TIMEOUT = 30  # from a key to what it brings
LOGIN_TIMEOUT = 180  # from the last key to the login prompt
# The spans that are part of what is checked.
NOISE_SPAN = 2  # the form is whole this long after the noise
FORM_SPAN = 30  # and this long after it came
IDLE_SPAN = 3  # waiting this long costs no CPU


class Verdict:
    """One check's outcome: whether it passed, what to show when it did not, the values its
    name shows, and a report to print after its line."""

    def __init__(self, ok, detail="", report=None, **shown):
        self.ok = bool(ok)
        self.detail = detail
        self.report = report
        self.shown = shown


class _Shown(dict):
    """A check's values for its name; one it never found shows as '?'."""

    def __missing__(self, key):
        return "?"


class Checks:
    """The checks' results; the guests run side by side and report here."""

    def __init__(self):
        self.passed = 0
        self.failed = []
        self._lock = threading.Lock()

    def record(self, name, verdict):
        name = name.format_map(_Shown(verdict.shown))
        with self._lock:
            if verdict.ok:
                self.passed += 1
                print(f"ok   {name}", flush=True)
            else:
                self.failed.append(name)
                print(f"FAIL {name}" + (f"\n{verdict.detail}" if verdict.detail else ""),
                      flush=True)
            if verdict.report is not None:
                print(verdict.report, flush=True)
        return verdict.ok


def run_table(checks, table, context):
    """Runs one guest's checks in order. A check that raises fails, and so does every check
    after it, unrun: the guest is then in no known state. Returns the check that broke off."""
    broke = None
    for name, check in table:
        if broke is not None:
            checks.record(name, Verdict(False, f"not run: the guest broke off at {broke!r}"))
            continue
        try:
            verdict = check(context)
        except Exception:  # a guest that broke off: a failure, with what it said
            verdict = Verdict(False, traceback.format_exc())
            broke = name
        checks.record(name, verdict)
    return broke


def fail_unrun(checks, table, why):
    """The checks of a guest that never got as far as them."""
    for index, (name, _) in enumerate(table):
        checks.record(name, Verdict(False, why if index == 0 else "not run (see above)"))


def note(text):
    print(f"     {text}", flush=True)


def read_screen(machine):
    return screens.from_console(machine.shell.read_file("/dev/vcsa1"),
                                machine.shell.read_file("/dev/vcsu1"))


def wait_until(condition, timeout, poll=0.5):
    """Whether the condition came true within the timeout."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(poll)
    return True


def await_screen(machine, shown, timeout):
    """Reads tty1 until it shows what shown() looks for; returns the last screen read (None
    if none could be), whether it came, and why the last read failed."""
    deadline = time.monotonic() + timeout
    failure = None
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
                return again, True, None
            screen = again
        if time.monotonic() > deadline:
            return screen, False, failure
        time.sleep(0.5)


def wait_for_screen(machine, what, shown, timeout):
    screen, came, failure = await_screen(machine, shown, timeout)
    if not came:
        raise GuestError(f"{what} did not come within {timeout} s; tty1 shows:\n"
                         + (screen.text() if screen else str(failure)))
    return screen


def picture_differences(screen, expected, cursor=True):
    found = screens.differences(screen, expected)
    if cursor and expected.cursor and screen.cursor != expected.cursor:
        found.append(f"cursor at {screen.cursor}, expected {expected.cursor}")
    return found


def await_picture(machine, expected, timeout, cursor=True):
    """tty1 once it shows the picture, or as it is when the timeout has passed."""
    screen, _, failure = await_screen(
        machine, lambda s: not picture_differences(s, expected, cursor), timeout)
    if screen is None:
        raise GuestError(f"tty1 could not be read: {failure}")
    return screen


def screen_verdict(screen, expected, cursor=True, **shown):
    found = picture_differences(screen, expected, cursor)
    return Verdict(not found, "\n".join(found) + "\n" + screen.text(), **shown)


def date_step_shown(screen):
    return "Date:" in screen.row_text(6) and "Halvoren v2.0" in screen.row_text(21)


def login_prompt_shown(screen):
    return re.search(r"login: *$", screen.text(), re.M)


def unit_states(machine, units):
    output = machine.shell.output(
        "for u in " + " ".join(units) + "; do echo $u=$(systemctl is-active $u); done")
    return dict(line.split("=", 1) for line in output.split())


def printk_level(shell):
    return shell.output("cat /proc/sys/kernel/printk").split()[0]


def status_output(shell):
    return shell.output("systemctl show --property=ShowStatus --value").strip()


def halvoren_record(shell):
    return shell.output("journalctl -b -t halvoren -o short-precise --no-pager")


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

    def broke_off(self):
        try:
            self.machine.screendump(os.path.join(self.work, "broke-off.png"))
        except (GuestError, OSError):
            pass

    def __exit__(self, kind, value, trace):
        if kind is not None:
            self.broke_off()
        self.machine.stop()
        return False


def prepare(args, name, drop_ins=()):
    work = os.path.join(args.work, name)
    os.makedirs(work, exist_ok=True)
    subprocess.run([os.path.join(HERE, "prepare-disk"), args.tree, args.package, work,
                    *drop_ins], check=True, stdout=subprocess.DEVNULL)
    return work


class Boot:
    """What one guest's checks share: the machine, the pictures, and what the checks before
    found."""

    def __init__(self, machine, args, pictures):
        self.machine = machine
        self.shell = machine.shell
        self.args = args
        self.pictures = pictures
        self.shell.wait_ready(SHELL_TIMEOUT)
        self.printk_before = printk_level(self.shell)
        self.form_time = None
        self.time_field = self.clock = None

    def shot(self, name):
        if self.args.shots:
            self.machine.screendump(os.path.join(self.args.shots, name))


def run_guest(checks, table, guest_name, description, args, pictures, append):
    """Boots one guest and runs its table of checks on it."""
    started = False
    try:
        guest = GuestRun(args, guest_name, append)
        with guest as machine:
            boot = Boot(machine, args, pictures)
            started = True
            if run_table(checks, table, boot) is not None:
                guest.broke_off()
    except Exception:  # a guest that never came, or did not power off
        why = traceback.format_exc()
        if not started:
            fail_unrun(checks, table, why)
        else:
            checks.record(f"{description} ran to its end", Verdict(False, why))


# The main boot: the form at boot, the wait, the keys, the clock, the rest of the boot.

def boot_prints_on_tty1_alone(boot):
    consoles = boot.shell.output("cat /sys/class/tty/console/active").split()
    command_line = boot.shell.output("cat /proc/cmdline").split()
    return Verdict(consoles == ["tty1"] and "quiet" not in command_line, str(command_line),
                   consoles=consoles)


def form_comes_whole(boot):
    screen = wait_for_screen(boot.machine, "the date step", date_step_shown, FORM_TIMEOUT)
    boot.form_time = time.monotonic()
    note(f"the form is up {boot.machine.seconds():.0f} s after power-on")
    boot.shot("form.png")
    return screen_verdict(screen, boot.pictures["title"])


def boot_held_at_form(boot):
    states = unit_states(boot.machine, WAITING)
    return Verdict(all(states[u] == "inactive" for u in WAITING), str(states))


def start_jobs_wait(boot):
    jobs = boot.shell.output("systemctl list-jobs --no-legend")
    return Verdict(all(re.search(rf"^\s*\d+\s+{re.escape(u)}\s+start\s+waiting", jobs, re.M)
                       for u in WAITING), jobs)


def kernel_level_down(boot):
    level = printk_level(boot.shell)
    return Verdict(level == "1", before=boot.printk_before, now=level)


def status_output_off(boot):
    status = status_output(boot.shell)
    return Verdict(status == "no", status)


def noise_leaves_form_whole(boot):
    boot.shell.output(NOISE)
    time.sleep(NOISE_SPAN)
    screen = read_screen(boot.machine)
    return Verdict(screens.count_differences(screen, boot.pictures["title"]) == 0,
                   screen.text())


def form_whole_later(boot):
    time.sleep(max(0.0, boot.form_time + FORM_SPAN - time.monotonic()))
    screen = read_screen(boot.machine)
    printed = boot.shell.output(
        "journalctl -b -o cat --no-pager _PID=1 + _TRANSPORT=kernel"
        " | sed -n '/Starting halvoren.service/,$p' | wc -l").strip()
    note(f"the kernel and PID 1 logged {printed} lines since the form came")
    boot.shot("form-30s.png")
    return screen_verdict(screen, boot.pictures["title"])


def refused_key_sounds(boot):
    # Left on the field's first cell cannot act; the tone's ioctl passes the sandbox.
    machine = boot.machine
    silence = machine.speaker_sound()
    machine.press(["home"])
    machine.press(["left"])
    wait_until(lambda: machine.speaker_sound() > silence, STEP_TIMEOUT, poll=0.1)
    sound = machine.speaker_sound()
    return Verdict(sound > silence, sound=sound - silence, silence=silence)


def refused_date_message(boot):
    boot.machine.press(["ctrl", "y"])
    boot.machine.type("13-01-2027\n")
    refused = boot.pictures["title"].copy()
    refused.put(6, 51, "13-01-2027", 3, 1)
    refused.put(9, 14, "I don't think that is the right date", 3, 1)
    refused.put(10, 14, "Please try again. Press any key to continue", 3, 1)
    screen = wait_for_screen(boot.machine, "the refused date's message",
                             lambda s: "right date" in s.row_text(9), STEP_TIMEOUT)
    return screen_verdict(screen, refused, cursor=False)


def date_step_again(boot):
    boot.machine.press(["spc"])
    screen = wait_for_screen(boot.machine, "the date step again",
                             lambda s: "right date" not in s.row_text(9), STEP_TIMEOUT)
    return screen_verdict(screen, boot.pictures["title"])


def clock_refusal_error_screen(boot):
    # 02-30 passes the program's checks and the clock refuses it.
    boot.machine.press(["ctrl", "y"])
    boot.machine.type("02-30-2027\n")
    screen = wait_for_screen(boot.machine, "the error screen",
                             lambda s: "Program Error!" in s.text(), STEP_TIMEOUT)
    return screen_verdict(screen, boot.pictures["error"], cursor=False)


def restart_from_title(boot):
    boot.machine.press(["spc"])
    wait_for_screen(boot.machine, "the restart", date_step_shown, STEP_TIMEOUT)
    screen = await_picture(boot.machine, boot.pictures["title"], STEP_TIMEOUT)
    return screen_verdict(screen, boot.pictures["title"])


def time_step_comes(boot):
    boot.machine.press(["ctrl", "y"])
    boot.machine.type("07-14-2027\n")
    screen = wait_for_screen(boot.machine, "the time step",
                             lambda s: "Time:" in s.row_text(11), STEP_TIMEOUT)
    boot.clock = boot.shell.output("date +%H:%M").strip()
    boot.time_field = screen.row_text(11)[50:55]
    expected = boot.pictures["time"].copy()
    expected.put(6, 51, "07-14-2027", 3, 1)
    expected.put(11, 51, boot.time_field, 3, 1)
    return screen_verdict(screen, expected, field=boot.time_field, clock=boot.clock)


def time_field_is_clock(boot):
    field, clock = boot.time_field, boot.clock
    return Verdict(field == clock or abs(int(field[3:]) - int(clock[3:])) in (1, 59),
                   f"{field} vs {clock}")


def time_step_recorded(shell):
    record = halvoren_record(shell)
    _, step, after = record.partition("time step: set the clock from ")
    return step and "hardware clock /dev/rtc0 set to" in after


def clock_is_typed_time(boot):
    boot.machine.press(["ctrl", "y"])
    boot.machine.type("09:45\n")
    wait_until(lambda: time_step_recorded(boot.shell), STEP_TIMEOUT)
    clock = boot.shell.output("date '+%m-%d-%Y %H:%M'").strip()
    return Verdict(clock == "07-14-2027 09:45", clock=clock)


def hardware_clock_is_typed_time(boot):
    rtc = boot.shell.output("cat /sys/class/rtc/rtc0/date /sys/class/rtc/rtc0/time").split()
    return Verdict(len(rtc) == 2 and rtc[0] == "2027-07-14" and rtc[1][:5] in ("09:45", "09:46"),
                   str(rtc), rtc=" ".join(rtc))


def boot_still_held(boot):
    return boot_held_at_form(boot)


def login_prompt_after_last_key(boot):
    boot.machine.press(["spc"])
    key_time = time.monotonic()
    screen, came, failure = await_screen(boot.machine, login_prompt_shown, LOGIN_TIMEOUT)
    if came:
        note(f"the login prompt came {time.monotonic() - key_time:.0f} s after the last key")
    boot.shot("finished.png")
    return Verdict(came, screen.text() if screen else str(failure))


def boot_goes_on(boot):
    states = unit_states(boot.machine, WAITING)
    return Verdict(all(states[u] == "active" for u in WAITING), str(states))


def unit_ran_to_end(boot):
    state = unit_states(boot.machine, ["halvoren.service"])["halvoren.service"]
    result = boot.shell.output("systemctl show halvoren.service "
                               "--property=Result,ExecMainStatus --value").split()
    return Verdict(state == "active" and result == ["success", "0"], f"{state} {result}")


def kernel_level_back(boot):
    level = printk_level(boot.shell)
    return Verdict(level == boot.printk_before, level=level)


def status_output_back(boot):
    status = status_output(boot.shell)
    return Verdict(status == "yes", status)


def unit_journal_tells_run(boot):
    journal = boot.shell.output("journalctl -b -u halvoren.service -o cat --no-pager")
    return Verdict("Starting halvoren.service" in journal
                   and "Finished halvoren.service" in journal, journal, report=journal)


def record_tells_run(boot):
    record = halvoren_record(boot.shell)
    print(record, flush=True)
    told = ["started on /dev/tty1",
            "date step: set the clock from ",
            "hardware clock /dev/rtc0 set to 2027-07-14 ",
            "time step: set the clock from ",
            "hardware clock /dev/rtc0 set to 2027-07-14 09:4",
            "finished (on /dev/tty1)"]
    missing = [line for line in told if line not in record]
    return Verdict(not missing, "missing: " + repr(missing))


def hand_start_fails_at_once(boot):
    # The login prompt holds tty1 now.
    began = time.monotonic()
    status, output = boot.shell.run("timeout 60 systemctl restart halvoren.service", 90,
                                    check=False)
    took = time.monotonic() - began
    return Verdict(status not in (0, 124) and took < 30, output, status=status,
                   took=f"{took:.0f}")


def console_unmuted_again(boot):
    level, status = printk_level(boot.shell), status_output(boot.shell)
    return Verdict(level == boot.printk_before and status == "yes", level=level, status=status)


def login_prompt_keeps_tty1(boot):
    states = unit_states(boot.machine, ["getty@tty1.service"])
    return Verdict(states["getty@tty1.service"] == "active"
                   and login_prompt_shown(read_screen(boot.machine)), str(states))


def security_exposure(boot):
    security = boot.shell.output(
        "COLUMNS=200 systemd-analyze security --no-pager halvoren.service")
    exposure = re.search(r"Overall exposure level for halvoren.service: ([\d.]+)", security)
    print(security, flush=True)
    return Verdict(exposure is not None and float(exposure.group(1)) <= 2.5,
                   exposure.group(0) if exposure else security)


def verify_no_complaints(boot):
    status, verify = boot.shell.run("systemd-analyze verify halvoren.service", check=False)
    return Verdict(status == 0 and not verify.strip(), verify,
                   report=f"     systemd-analyze verify said: {verify.strip() or '(nothing)'}")


MAIN_BOOT = [
    ("the boot prints everything on tty1 alone (consoles {consoles})",
     boot_prints_on_tty1_alone),
    ("the form on tty1 is the title and date step, cell for cell", form_comes_whole),
    ("sysinit.target, time-set.target and getty@tty1 not reached while the form is up",
     boot_held_at_form),
    ("their start jobs wait", start_jobs_wait),
    ("the kernel's console log level is down while the form is up ({before} before, {now} now)",
     kernel_level_down),
    ("PID 1's status output is off while the form is up", status_output_off),
    ("a kernel message and a job's status lines leave the form whole", noise_leaves_form_whole),
    ("the form is still whole 30 s later", form_whole_later),
    ("a refused key sounds the PC speaker ({sound} bytes of sound recorded, {silence} before)",
     refused_key_sounds),
    ("a refused date (13-01-2027) brings its message", refused_date_message),
    ("after a key the date step again, filled from the clock", date_step_again),
    ("02-30-2027 brings the error screen", clock_refusal_error_screen),
    ("after a key the program starts again from the title", restart_from_title),
    ("the time step, the date field as typed, the time field {field} "
     "(the guest's clock reads {clock})", time_step_comes),
    ("the time field shows the guest's clock", time_field_is_clock),
    ("the guest's clock reads what was typed ({clock})", clock_is_typed_time),
    ("the hardware clock got what was typed, in UTC ({rtc})", hardware_clock_is_typed_time),
    ("the boot still waits for the last key", boot_still_held),
    ("the login prompt appears on tty1 after the last key", login_prompt_after_last_key),
    ("sysinit.target, time-set.target and getty@tty1 reached after it", boot_goes_on),
    ("the unit ran to its end and stays active", unit_ran_to_end),
    ("the kernel's console log level is back ({level})", kernel_level_back),
    ("PID 1's status output is back on", status_output_back),
    ("the unit's journal shows the run", unit_journal_tells_run),
    ("journalctl -t halvoren tells the run: the sets, the hardware clock, the end",
     record_tells_run),
    ("started by hand while getty holds tty1, the unit fails at once "
     "(status {status} after {took} s)", hand_start_fails_at_once),
    ("and the console is unmuted again ({level}, status output {status})",
     console_unmuted_again),
    ("and the login prompt keeps tty1", login_prompt_keeps_tty1),
    ("systemd-analyze security: exposure at most 2.5", security_exposure),
    ("systemd-analyze verify: no complaints", verify_no_complaints),
]


# The splash boot: plymouth is gone before the form, and the boot does not stall.

def splash_form_whole(boot):
    wait_for_screen(boot.machine, "the date step under the splash", date_step_shown,
                    FORM_TIMEOUT)
    screen = await_picture(boot.machine, boot.pictures["title"], STEP_TIMEOUT)
    return screen_verdict(screen, boot.pictures["title"])


def splash_gone(boot):
    status, output = boot.shell.run("pgrep -a plymouthd", check=False)
    return Verdict(status == 1, output)


SPLASH_BOOT = [
    ("with the splash: the form on tty1, cell for cell", splash_form_whole),
    ("with the splash: plymouth has quit", splash_gone),
]


# The noise boots: one kernel message and one job's status lines while the form is up, with
# each muting of the unit.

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


def small_console_notice(machine):
    return machine.shell.output("grep -c 'needs a terminal of at least' /dev/vcs1 "
                                "|| true").strip() == "1"


class Noise:
    """What the noise did with one muting: the cells of the form changed before it and 2 s
    after it, the bytes the program wrote meanwhile to mend its screen, and with both muted,
    the program's CPU time while it waits (None where the notice for a small console never
    came)."""

    def __init__(self, muting, before, after, mended, screen):
        self.muting = muting
        self.before, self.after, self.mended, self.screen = before, after, mended, screen
        self.idle_at_form = self.idle_small = None


def noise_boot(args, muting, pictures):
    drop_in = MUTINGS[muting]
    title = pictures["title"]
    with GuestRun(args, f"muting-{muting}", f"{KERNEL_ARGUMENTS} {NO_SPLASH}",
                  [drop_in] if drop_in else []) as machine:
        machine.shell.wait_ready(SHELL_TIMEOUT)
        wait_for_screen(machine, "the date step", date_step_shown, FORM_TIMEOUT)
        before = screens.count_differences(await_picture(machine, title, STEP_TIMEOUT), title)
        written = program_bytes_written(machine)
        machine.shell.output(NOISE)
        time.sleep(NOISE_SPAN)
        after = read_screen(machine)
        noise = Noise(muting, before, screens.count_differences(after, title),
                      program_bytes_written(machine) - written, after)
        if args.shots:
            machine.screendump(os.path.join(args.shots, f"noise-muted-{muting}.png"))
        if muting == "both":
            # Waiting costs nothing, also on a console too small for the screen, where the
            # program shows its notice and still watches the console's memory.
            noise.idle_at_form = cpu_ticks_over(machine, IDLE_SPAN)
            machine.shell.output("stty -F /dev/tty1 rows 20 columns 80")
            if wait_until(lambda: small_console_notice(machine), STEP_TIMEOUT):
                noise.idle_small = cpu_ticks_over(machine, IDLE_SPAN)
        return noise


def form_whole_after_noise(noise):
    return Verdict(noise.after == 0, noise.screen.text())


def noise_reaches_form(noise):
    # The measurement means something only if the noise does reach the screen.
    return Verdict(noise.mended > 0, f"{noise.mended} bytes mended")


def nothing_to_mend(noise):
    return Verdict(noise.before == 0 and noise.mended == 0, f"{noise.mended} bytes mended")


def idle_at_form(noise):
    return Verdict(noise.idle_at_form <= 1, ticks=noise.idle_at_form)


def idle_on_small_console(noise):
    if noise.idle_small is None:
        return Verdict(False, "no notice on the console too small")
    return Verdict(noise.idle_small <= 1, ticks=noise.idle_small)


def noise_table(muting):
    table = [(f"muted {muting}: the form whole 2 s after the noise", form_whole_after_noise)]
    if muting != "both":
        return table + [(f"muted {muting}: the noise reaches the form and is mended",
                         noise_reaches_form)]
    return table + [
        ("with both muted, nothing reaches the form: nothing to mend", nothing_to_mend),
        ("waiting 3 s at the form costs no CPU ({ticks} ticks)", idle_at_form),
        ("waiting 3 s with the console too small costs no CPU ({ticks} ticks)",
         idle_on_small_console),
    ]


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
        guests = [pool.submit(run_guest, checks, MAIN_BOOT, "main", "the main boot", args,
                              pictures, f"{KERNEL_ARGUMENTS} {NO_SPLASH}"),
                  pool.submit(run_guest, checks, SPLASH_BOOT, "splash", "the splash boot",
                              args, pictures, f"{KERNEL_ARGUMENTS} splash")]
        noises = {muting: pool.submit(noise_boot, args, muting, pictures) for muting in MUTINGS}
        for guest in guests:
            guest.result()
        note("one kernel message and one job's status lines, by what the unit mutes: the cells "
             "of the form changed 2 s later, the bytes the program wrote to mend it:")
        for muting, run in noises.items():
            try:
                noise = run.result()
            except Exception:  # a guest that broke off: its checks fail, with what it said
                fail_unrun(checks, noise_table(muting), traceback.format_exc())
                continue
            note(f"  muted {muting:8} {noise.after:5} cells, {noise.mended:5} bytes mended "
                 f"(cells changed before the noise: {noise.before})")
            run_table(checks, noise_table(muting), noise)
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
