"""The boots with --trust-rtc: with no record of a confirmation, the form; after one, a
hardware clock not set back before it lets the boot go on without the form; one set back
before it brings the form again."""

import os
import re

from boots import FORM_TIMEOUT, HERE, LOGIN_TIMEOUT, file_states, indented, journal
from checks import Verdict
from confirm_steps import date_field, halvoren_record, type_date_and_time
from main_boot import WAITING, unit_states
from tty1 import await_screen, date_step_shown, login_prompt_shown, wait_for_screen

OVERLAY = os.path.join(HERE, "overlays", "trust-rtc")
RECORD = "/var/lib/halvoren/confirmed"
# The files the judgement reads besides the hardware clock.
JUDGED_FILES = [RECORD, "/var/lib/systemd/timesync/clock", "/etc/machine-id"]
CONFIRMED_DATE, CONFIRMED_TIME = "12-22-2026", "10:45"
# The hardware clock at the later power-ons: after the confirmation, and a day before it.
GOOD_RTC = "2026-12-22T11:30:00"
SET_BACK_RTC = "2026-12-21T10:30:00"
UNITS = "-u halvoren.service"


def trust_rtc_extras(debs):
    return [f"--files={OVERLAY}"]


def record_kept(shell):
    return shell.run(f"test -s {RECORD}", check=False)[0] == 0


def judgement(shell):
    """The program's word on the hardware clock at this boot."""
    return re.findall(r"clock (?:not )?trusted: .*", halvoren_record(shell))


def form_without_record(boot):
    screen = wait_for_screen(boot.machine, "the date step", date_step_shown, FORM_TIMEOUT)
    states = file_states(boot.shell, JUDGED_FILES)
    said = judgement(boot.shell)
    boot.shot("trust-rtc-no-record.png")
    return Verdict(not record_kept(boot.shell) and said and "not trusted" in said[0],
                   f"{said}\n{states}", field=date_field(screen),
                   report=indented("the files at the form:", states))


def confirmation_recorded(boot):
    type_date_and_time(boot, CONFIRMED_DATE, CONFIRMED_TIME)
    boot.machine.press(["spc"])
    _, came, failure = await_screen(boot.machine, login_prompt_shown, LOGIN_TIMEOUT)
    states = file_states(boot.shell, JUDGED_FILES)
    report = "\n".join([indented("the first boot's journal:", journal(boot.shell, UNITS)),
                        indented("the files after the finish:", states)])
    return Verdict(came and record_kept(boot.shell), str(failure) if not came else states,
                   report=report)


def no_form_with_good_clock(boot):
    boot.power_cycle(GOOD_RTC)
    # Every read of tty1 until the login prompt: the form must be in none of them.
    seen = []
    screen, came, failure = await_screen(
        boot.machine, lambda s: seen.append(date_step_shown(s)) or login_prompt_shown(s),
        FORM_TIMEOUT)
    boot.shot("trust-rtc-good-clock.png")
    states = unit_states(boot.machine, WAITING)
    said = judgement(boot.shell)
    report = "\n".join([indented("the second boot's journal:", journal(boot.shell, UNITS)),
                        indented("the files:", file_states(boot.shell, JUDGED_FILES))])
    return Verdict(came and not any(seen) and all(states[u] == "active" for u in WAITING)
                   and said and said[0].startswith("clock trusted"),
                   f"{said}\n{states}\n" + (screen.text() if screen else str(failure)),
                   reads=len(seen), report=report)


def form_with_clock_set_back(boot):
    boot.power_cycle(SET_BACK_RTC)
    screen, came, failure = await_screen(boot.machine, date_step_shown, FORM_TIMEOUT)
    boot.shot("trust-rtc-set-back.png")
    rtc = boot.shell.output("cat /sys/class/rtc/rtc0/date").strip()
    said = judgement(boot.shell)
    report = "\n".join([indented("the third boot's journal:", journal(boot.shell, UNITS)),
                        indented("the files:", file_states(boot.shell, JUDGED_FILES))])
    return Verdict(came and said and "not trusted" in said[0],
                   f"{said}\n" + (screen.text() if screen else str(failure)),
                   field=date_field(screen) if screen else "?", rtc=rtc, report=report)


TRUST_RTC_BOOT = [
    ("--trust-rtc with no record: the form ({field}), the clock not trusted",
     form_without_record),
    (f"the operator confirms {CONFIRMED_DATE} {CONFIRMED_TIME}: the boot goes on, the record "
     "is kept", confirmation_recorded),
    (f"with the record and a good hardware clock ({GOOD_RTC} at power-on): no form in "
     "{reads} reads of tty1, the clock trusted, the boot goes on", no_form_with_good_clock),
    (f"with the hardware clock set back before the record ({{rtc}}, {SET_BACK_RTC} at "
     "power-on): the form ({field}), the clock not trusted", form_with_clock_set_back),
]
