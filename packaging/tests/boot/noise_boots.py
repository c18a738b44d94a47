"""The noise boots: one kernel message and one job's status lines while the form is up, with
each muting of the unit; what they did is measured in the guest and checked afterwards."""

import os
import re
import time

import screens
from boots import (FORM_TIMEOUT, HERE, IDLE_SPAN, KERNEL_ARGUMENTS, NO_SPLASH, NOISE, NOISE_SPAN,
                   SHELL_TIMEOUT, STEP_TIMEOUT, GuestRun)
from checks import Verdict, wait_until
from tty1 import await_picture, date_step_shown, read_screen, wait_for_screen

MUTINGS = {
    "none": os.path.join(HERE, "mutings", "none.conf"),
    "kernel": os.path.join(HERE, "mutings", "kernel.conf"),
    "systemd": os.path.join(HERE, "mutings", "systemd.conf"),
    "both": None,  # the unit as shipped
}


def program_pids(machine):
    """The program's processes: the unit's main one and the form it runs on each console."""
    pid = machine.shell.output("systemctl show --property=MainPID --value halvoren.service")
    pid = pid.strip()
    return [pid] + machine.shell.output(f"cat /proc/{pid}/task/*/children").split()


def cpu_ticks_over(machine, seconds):
    """The program's user and system time, in clock ticks, over the given seconds."""
    def ticks():
        total = 0
        for pid in program_pids(machine):
            fields = machine.shell.output(f"cat /proc/{pid}/stat").rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime and stime
        return total
    first = ticks()
    time.sleep(seconds)
    return ticks() - first


def program_bytes_written(machine):
    """What the program has written so far: it writes while it waits only to mend what other
    writers changed of its screen."""
    total = 0
    for pid in program_pids(machine):
        io = machine.shell.output(f"cat /proc/{pid}/io")
        total += int(re.search(r"^wchar: (\d+)", io, re.M).group(1))
    return total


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
