"""The fake-hwclock boot: fake-hwclock's saved time a year ahead moves the clock at boot, the
operator types this year, the guest is reset hard right after the finish, and the next boot
starts from the confirmed time, which the program kept in the saved clocks' files."""

import os
import time

from boots import (FORM_TIMEOUT, HERE, RTC_START, STEP_TIMEOUT, file_states, indented,
                   journal)
from checks import Verdict, note, wait_until
from confirm_steps import FINISHED, date_field, type_date_and_time
from tty1 import date_step_shown, screen_verdict, wait_for_screen

OVERLAY = os.path.join(HERE, "overlays", "fake-hwclock")


def field_date(text):
    """"12-22-2026", as the date field shows the date of "2026-12-22 ..."."""
    return f"{text[5:7]}-{text[8:10]}-{text[:4]}"


# What fake-hwclock's file holds as the disk is made: a year after the hardware clock.
with open(os.path.join(OVERLAY, "etc", "fake-hwclock.data")) as saved:
    SAVED_AHEAD = saved.read().strip()
AHEAD_DATE = field_date(SAVED_AHEAD)
# What the operator types: the hardware clock's own date, and a time after it.
CONFIRMED_DATE, CONFIRMED_TIME = field_date(RTC_START), "10:45"
CONFIRMED_SAVED = f"{RTC_START[:10]} {CONFIRMED_TIME}"
SAVED_FILES = ["/etc/fake-hwclock.data", "/var/lib/systemd/timesync/clock"]
UNITS = "-u fake-hwclock.service -u systemd-timesyncd.service -u halvoren.service"


def fake_hwclock_extras(debs):
    return [f"--install={debs['fake-hwclock']}", f"--files={OVERLAY}"]


def form_shows_year_ahead(boot):
    screen = wait_for_screen(boot.machine, "the date step", date_step_shown, FORM_TIMEOUT)
    boot.notes["before"] = file_states(boot.shell, SAVED_FILES)
    boot.shot("fake-hwclock-ahead.png")
    expected = boot.pictures["title"].copy()
    expected.put(6, 51, AHEAD_DATE, 3, 1)
    return screen_verdict(screen, expected, field=date_field(screen),
                          report=indented("the files before the form's steps:",
                                          boot.notes["before"]))


def operator_types_this_year(boot):
    type_date_and_time(boot, CONFIRMED_DATE, CONFIRMED_TIME)
    clock = boot.shell.output("date '+%m-%d-%Y %H:%M'").strip()
    return Verdict(clock == f"{CONFIRMED_DATE} {CONFIRMED_TIME}", clock=clock)


def reset_right_after_finish(boot):
    boot.machine.press(["spc"])
    key = time.monotonic()
    # The journal read until it tells the finish is the first boot's last word.
    said = []
    finished = wait_until(lambda: said.append(journal(boot.shell, UNITS)) or
                          FINISHED in said[-1], STEP_TIMEOUT, poll=0.1)
    took = time.monotonic() - key
    boot.notes["reset"] = time.monotonic()
    boot.reset_hard()
    return Verdict(finished, said[-1], took=f"{took:.1f}",
                   report=indented("the first boot's journal, read at the finish:", said[-1]))


def next_form_shows_confirmed_date(boot):
    screen = wait_for_screen(boot.machine, "the next boot's date step", date_step_shown,
                             FORM_TIMEOUT)
    note(f"the next boot's form is up {time.monotonic() - boot.notes['reset']:.0f} s after "
         "the reset")
    boot.shot("fake-hwclock-next-boot.png")
    return screen_verdict(screen, boot.pictures["title"], field=date_field(screen))


def files_kept_confirmed_time(boot):
    after = file_states(boot.shell, SAVED_FILES)
    saved = boot.shell.output(f"cat {SAVED_FILES[0]}").strip()
    dated = boot.shell.output(f"stat -c %y {SAVED_FILES[1]}").strip()
    report = "\n".join([indented("the files at the next boot's form:", after),
                        indented("the next boot's journal:",
                                 journal(boot.shell, UNITS))])
    return Verdict(saved.startswith(CONFIRMED_SAVED) and dated.startswith(CONFIRMED_SAVED),
                   after, saved=saved, dated=dated[:19], report=report)


FAKE_HWCLOCK_BOOT = [
    (f"fake-hwclock's saved time a year ahead: the form shows {{field}}", form_shows_year_ahead),
    (f"the operator types this year's {CONFIRMED_DATE} and {CONFIRMED_TIME}: the clock reads "
     "{clock}", operator_types_this_year),
    ("right after the finish the guest is reset hard (system_reset, no shutdown; "
     "{took} s after the last key)", reset_right_after_finish),
    ("the next boot's form shows the confirmed date ({field}), not the year ahead",
     next_form_shows_confirmed_date),
    ("fake-hwclock's file holds the confirmed time ({saved}), timesyncd's clock file is dated "
     "it ({dated})", files_kept_confirmed_time),
]
