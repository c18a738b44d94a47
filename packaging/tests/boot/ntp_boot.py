"""The NTP boots: timesyncd synchronizes with a time server on the guest's own loopback while
the form is up. Untouched, the form steps aside by itself and the boot goes on; with a key
typed before the synchronization, the form stays."""

import os
import re
import time

from boots import FORM_TIMEOUT, HERE, LOGIN_TIMEOUT, file_states, indented, journal
from checks import Verdict, note, wait_until
from confirm_steps import halvoren_record
from main_boot import WAITING, unit_states
from tty1 import await_screen, date_step_shown, login_prompt_shown, read_screen, wait_for_screen

OVERLAY = os.path.join(HERE, "overlays", "ntp")
SYNCHRONIZED = "/run/systemd/timesync/synchronized"
NTP_FILES = [SYNCHRONIZED, "/var/lib/systemd/timesync/clock", "/var/lib/halvoren/confirmed"]
UNITS = "-u boot-test-ntp.service -u systemd-timesyncd.service -u halvoren.service"
SYNC_TIMEOUT = 60  # from the server's start to timesyncd's synchronization
# The form steps aside this soon after the synchronization, and stays this long after it
# where a key came first.
ASIDE_LIMIT = 10
STAY_SPAN = 15
# The first line of timesyncd's that tells of an answer from the server, with its seconds since
# power-on (journalctl -o short-monotonic).
CONTACTED = re.compile(r"^\[\s*([\d.]+)\] \S+ systemd-timesyncd\[\d+\]: Contacted time server",
                       re.M)
STEPPED_ASIDE = ("the clock was synchronized by systemd-timesyncd "
                 f"({SYNCHRONIZED}) before any key; the form stepped aside")
FORM_ENDED = re.compile(r"^\[\s*([\d.]+)\] \S+ systemd\[1\]: Finished halvoren\.service", re.M)


def ntp_extras(debs):
    # chrony's files alone: its package conflicts with timesyncd's.
    return [f"--unpack={debs['chrony']}", f"--files={OVERLAY}"]


def only_loopback(boot):
    devices = boot.shell.output("ls /sys/class/net").split()
    return Verdict(devices == ["lo"], devices=" ".join(devices))


def form_before_synchronization(boot):
    wait_for_screen(boot.machine, "the date step", date_step_shown, FORM_TIMEOUT)
    boot.notes["before"] = file_states(boot.shell, NTP_FILES)
    synchronized = boot.shell.run(f"test -e {SYNCHRONIZED}", check=False)[0] == 0
    return Verdict(not synchronized, boot.notes["before"],
                   report=indented("the files at the form:", boot.notes["before"]))


def key_before_synchronization(boot):
    # A key that changes nothing but the cursor's place in the field.
    boot.machine.press(["right"])
    screen = read_screen(boot.machine)
    synchronized = boot.shell.run(f"test -e {SYNCHRONIZED}", check=False)[0] == 0
    return Verdict(date_step_shown(screen) and not synchronized, screen.text())


def timesyncd_synchronizes(boot):
    # The server comes up; timesyncd finds it at its next try, on its own.
    began = time.monotonic()
    boot.shell.output("systemctl start boot-test-ntp.service")
    came = wait_until(lambda: boot.shell.run(f"test -e {SYNCHRONIZED}", check=False)[0] == 0,
                      SYNC_TIMEOUT, poll=0.2)
    boot.notes["synchronized"] = time.monotonic()
    return Verdict(came, journal(boot.shell, UNITS), took=f"{time.monotonic() - began:.1f}")


def steps_aside_soon(boot):
    screen, came, failure = await_screen(boot.machine, login_prompt_shown, LOGIN_TIMEOUT)
    boot.shot("ntp-stepped-aside.png")
    if not came:
        return Verdict(False, screen.text() if screen else str(failure))
    units = journal(boot.shell, UNITS)
    contacted, ended = CONTACTED.search(units), FORM_ENDED.search(units)
    if not contacted or not ended:
        return Verdict(False, units)
    span = float(ended.group(1)) - float(contacted.group(1))
    note(f"the login prompt came {time.monotonic() - boot.notes['synchronized']:.1f} s after "
         "the test saw the synchronization")
    return Verdict(0 <= span <= ASIDE_LIMIT, units, span=f"{span:.2f}")


def boot_goes_on(boot):
    states = unit_states(boot.machine, WAITING)
    return Verdict(all(states[u] == "active" for u in WAITING), str(states))


def journal_says_why(boot):
    record = halvoren_record(boot.shell)
    report = "\n".join([indented("the journal:", journal(boot.shell, UNITS)),
                        indented("the files after:", file_states(boot.shell, NTP_FILES))])
    # One form steps aside for the machine, the other ends with it. (Its standard error, which
    # says it again after "halvoren: ", goes to the journal too.)
    once = (record.count(f"]: {STEPPED_ASIDE}") == 1
            and record.count("hardware clock /dev/rtc0 set to") == 1
            and record.count("started on") == 1)
    return Verdict(once, record, report=report)


def form_stays(boot):
    time.sleep(max(0.0, boot.notes["synchronized"] + STAY_SPAN - time.monotonic()))
    screen = read_screen(boot.machine)
    states = unit_states(boot.machine, WAITING)
    boot.shot("ntp-key-form-stays.png")
    report = "\n".join([indented("the journal:", journal(boot.shell, UNITS)),
                        indented("the files after:", file_states(boot.shell, NTP_FILES))])
    return Verdict(date_step_shown(screen) and all(states[u] == "inactive" for u in WAITING),
                   f"{states}\n{screen.text()}", report=report)


# What runs with any program; the rest needs a program that steps aside.
NTP_ASIDE_BOOT = [
    ("the NTP guest, on tty1 and ttyS0, has no network device but the loopback ({devices})",
     only_loopback),
    ("the form comes before timesyncd is synchronized", form_before_synchronization),
    ("timesyncd synchronizes with the server on the guest's loopback ({took} s after it "
     "started)", timesyncd_synchronizes),
]
NTP_ASIDE_STEPS = [
    (f"untouched, the form steps aside by itself {{span}} s after the synchronization "
     f"(at most {ASIDE_LIMIT} s)", steps_aside_soon),
    ("the boot goes on: sysinit.target, time-set.target and getty@tty1 reached",
     boot_goes_on),
    ("the journal says why the form stepped aside (timesyncd's marker), once for both consoles",
     journal_says_why),
]
NTP_KEY_BOOT = [
    ("with a key: the form comes before timesyncd is synchronized",
     form_before_synchronization),
    ("a key typed at the form before the synchronization", key_before_synchronization),
    ("with a key: timesyncd synchronizes ({took} s after the server started)",
     timesyncd_synchronizes),
]
NTP_KEY_STEPS = [
    (f"with a key before it: the form stays {STAY_SPAN} s after the synchronization, the boot "
     "held", form_stays),
]
