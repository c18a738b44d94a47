"""The boots on a serial console: a headless board's (the serial line alone, no screen), and a
machine with two consoles (tty1 and the serial line), answered on the serial line, and where
both answer at once. The serial line is read by a terminal emulator at 80 x 24 and typed on
as a terminal there types; the test's shell is on the second serial line."""

import re
import time

import screens
from boots import FORM_TIMEOUT, LOGIN_TIMEOUT, STEP_TIMEOUT
from checks import Verdict, note, wait_until
from keyboard import CTRL_Y
from main_boot import halvoren_record, time_step_recorded, unit_ran_to_end, unit_states
from tty1 import date_step_shown, login_prompt_shown, read_screen, screen_verdict
from tty1 import wait_for_screen

SERIAL_ONLY = "root=/dev/vda rw console=ttyS0,115200 plymouth.enable=0"
TWO_CONSOLES = "root=/dev/vda rw console=tty1 console=ttyS0,115200 nomodeset plymouth.enable=0"
LINE_CTRL_Y = CTRL_Y.encode()  # as a terminal on the line sends it
FORM_ROWS = 23  # the rows the form uses: all of it on a line of 24


def where_line(console):
    return f"The date and time are being confirmed on {console}."


def serial_differences(screen, expected):
    """How the serial line's 24 rows differ from the picture's first 23, the form's own."""
    top = screens.Screen(screen.cells[:FORM_ROWS] + expected.cells[FORM_ROWS:], screen.cursor)
    return screens.differences(top, expected)


def serial_date_step(boot):
    screen, came = boot.machine.console.wait_for(date_step_shown, FORM_TIMEOUT)
    if not came:
        return Verdict(False, "no date step on ttyS0:\n" + boot.machine.console.text())
    note(f"the form is up on ttyS0 {boot.machine.seconds():.0f} s after power-on")
    screen, _ = boot.machine.console.wait_for(lambda s: True, STEP_TIMEOUT, still=1)
    boot.keep_text(f"{boot.guest.name}-ttyS0-form.txt", boot.machine.console.text())
    found = serial_differences(screen, boot.pictures["title"])
    return Verdict(not found, "\n".join(found) + "\n" + boot.machine.console.text())


def consoles_are(expected):
    def check(boot):
        consoles = boot.shell.output("cat /sys/class/tty/console/active").split()
        vt = boot.shell.output("test -e /dev/tty0 && echo yes || echo no").strip()
        return Verdict(sorted(consoles) == sorted(expected), str(consoles),
                       consoles=" ".join(consoles), vt=vt)
    return check


def line_speed(boot):
    speed = boot.shell.output("stty -F /dev/ttyS0 speed").strip()
    return Verdict(speed == "115200", speed, speed=speed)


def held_at_form(units):
    def check(boot):
        states = unit_states(boot.machine, units)
        return Verdict(all(states[u] == "inactive" for u in units), str(states))
    return check


def serial_time_step(boot):
    console = boot.machine.console
    console.type(LINE_CTRL_Y + b"07-14-2027\r")
    screen, came = console.wait_for(lambda s: "Time:" in s.row_text(11), STEP_TIMEOUT,
                                    still=1)
    if not came:
        return Verdict(False, console.text())
    expected = boot.pictures["time"].copy()
    expected.put(6, 51, "07-14-2027", 3, 1)
    expected.put(11, 51, screen.row_text(11)[50:55], 3, 1)
    found = serial_differences(screen, expected)
    return Verdict(not found, "\n".join(found) + "\n" + console.text())


def serial_clock_typed(boot):
    boot.machine.console.type(LINE_CTRL_Y + b"09:45\r")
    wait_until(lambda: time_step_recorded(boot.shell), STEP_TIMEOUT)
    clock = boot.shell.output("date '+%m-%d-%Y %H:%M'").strip()
    return Verdict(clock == "07-14-2027 09:45", clock=clock)


def serial_login_prompt(boot):
    console = boot.machine.console
    console.type(b" ")
    key_time = time.monotonic()
    _, came = console.wait_for(lambda s: login_prompt_shown(s), LOGIN_TIMEOUT)
    if came:
        note(f"the login prompt came on ttyS0 {time.monotonic() - key_time:.0f} s after the "
             "last key")
    return Verdict(came and not console.errors,
                   console.text() + "\n" + "\n".join(console.errors))


def record_names(lines, absent=()):
    def check(boot):
        record = halvoren_record(boot.shell)
        print(record, flush=True)
        missing = [line for line in lines if line not in record]
        there = [line for line in absent if line in record]
        return Verdict(not missing and not there, f"missing {missing!r}, there {there!r}")
    return check


def sets_in(record, step):
    return len(re.findall(rf"{step} step: set the clock from ", record))


def tty1_date_step(boot):
    screen = wait_for_screen(boot.machine, "the date step on tty1", date_step_shown,
                             FORM_TIMEOUT)
    return screen_verdict(screen, boot.pictures["title"])


def tty1_says(console):
    def shown(screen):
        return where_line(console) in screen.text()
    return shown


def tty1_shows_where(boot):
    console = boot.machine.console
    console.type(LINE_CTRL_Y + b"07-14-2027\r")
    screen = wait_for_screen(boot.machine, "the line naming ttyS0", tty1_says("ttyS0"),
                             STEP_TIMEOUT)
    boot.shot("two-tty1-answered-on-ttyS0.png")
    row = next(r for r in range(1, 26) if where_line("ttyS0") in screen.row_text(r))
    column = screen.row_text(row).index(where_line("ttyS0"))
    letter, corner = screen.cells[row - 1][column], screen.cells[0][0]
    others = [r for r in range(1, 26) if r != row and screen.row_text(r).strip()]
    _, came = console.wait_for(lambda s: "Time:" in s.row_text(11), STEP_TIMEOUT)
    return Verdict(letter[1:] == (3, 1) and corner[2] == 1 and not others and came,
                   screen.text() + "\n---\n" + console.text())


def tty1_keys_do_nothing(boot):
    boot.machine.type(CTRL_Y)
    boot.machine.type("08-15-2028\n")
    time.sleep(2)
    record = halvoren_record(boot.shell)
    screen = read_screen(boot.machine)
    return Verdict(sets_in(record, "date") == 1 and tty1_says("ttyS0")(screen),
                   record + "\n" + screen.text())


def two_consoles_finish(boot):
    console = boot.machine.console
    console.type(LINE_CTRL_Y + b"09:45\r")
    wait_until(lambda: time_step_recorded(boot.shell), STEP_TIMEOUT)
    console.type(b" ")
    _, serial_login = console.wait_for(lambda s: login_prompt_shown(s), LOGIN_TIMEOUT)
    tty1 = wait_for_screen(boot.machine, "the login prompt on tty1", login_prompt_shown,
                           LOGIN_TIMEOUT)
    clock = boot.shell.output("date '+%m-%d-%Y %H:%M'").strip()
    boot.keep_text("two-consoles-journal.txt", boot.shell.output(
        "journalctl -b -u halvoren.service -o short-monotonic --no-pager"))
    return Verdict(serial_login and clock == "07-14-2027 09:45",
                   f"{clock}\n{tty1.text()}\n---\n{console.text()}", clock=clock)


def answers_race(boot):
    """A key on each console within a few milliseconds, each the start of a date of its own."""
    machine, console = boot.machine, boot.machine.console
    began = time.monotonic()
    machine.type(CTRL_Y, pause=0)
    console.type(LINE_CTRL_Y + b"06-15-2027\r", pause=0)
    apart = (time.monotonic() - began) * 1000
    machine.type("07-14-2027\n")
    wait_until(lambda: sets_in(halvoren_record(boot.shell), "date") >= 1, STEP_TIMEOUT)
    time.sleep(2)  # time for a second set, were there one
    record = halvoren_record(boot.shell)
    tty1 = read_screen(machine)
    serial, _ = console.wait_for(lambda s: True, STEP_TIMEOUT, still=1)
    tty1_lost = tty1_says("ttyS0")(tty1)
    serial_lost = where_line("tty1") in serial.text()
    boot.winner = "ttyS0" if tty1_lost else "tty1"
    boot.winning_date = "06-15-2027" if tty1_lost else "07-14-2027"
    clock = boot.shell.output("date '+%m-%d-%Y'").strip()
    return Verdict(sets_in(record, "date") == 1 and tty1_lost != serial_lost
                   and clock == boot.winning_date and record.count("answered on") == 1,
                   f"{record}\n{tty1.text()}\n---\n{console.text()}",
                   winner=boot.winner, apart=f"{apart:.1f}")


def race_finish(boot):
    machine, console = boot.machine, boot.machine.console
    if boot.winner == "ttyS0":
        console.type(LINE_CTRL_Y + b"09:45\r")
    else:
        machine.type(CTRL_Y)
        machine.type("09:45\n")
    wait_until(lambda: time_step_recorded(boot.shell), STEP_TIMEOUT)
    if boot.winner == "ttyS0":
        console.type(b" ")
    else:
        machine.press(["spc"])
    wait_for_screen(machine, "the login prompt on tty1", login_prompt_shown, LOGIN_TIMEOUT)
    record = halvoren_record(boot.shell)
    clock = boot.shell.output("date '+%m-%d-%Y %H:%M'").strip()
    return Verdict(sets_in(record, "date") == 1 and sets_in(record, "time") == 1
                   and clock == f"{boot.winning_date} 09:45", record, clock=clock)


SERIAL_BOOT = [
    ("serial only: the kernel writes to {consoles} alone (/dev/tty0 there: {vt})",
     consoles_are(["ttyS0"])),
    ("serial only: the form on ttyS0, read at 80 x 24, is the title and date step, cell for "
     "cell", serial_date_step),
    ("serial only: the line keeps its speed ({speed})", line_speed),
    ("serial only: sysinit.target and serial-getty@ttyS0 not reached while the form is up",
     held_at_form(["sysinit.target", "serial-getty@ttyS0.service"])),
    ("serial only: typed on ttyS0, the date brings the time step", serial_time_step),
    ("serial only: the guest's clock reads what was typed ({clock})", serial_clock_typed),
    ("serial only: the login prompt on ttyS0 after the last key", serial_login_prompt),
    ("serial only: the unit ran to its end and stays active", unit_ran_to_end),
    ("serial only: the log names ttyS0",
     record_names(["started on /dev/ttyS0", "answered on ttyS0", "finished (on /dev/ttyS0)"])),
]

TWO_CONSOLES_BOOT = [
    ("two consoles: the kernel writes to {consoles}", consoles_are(["tty1", "ttyS0"])),
    ("two consoles: the form on tty1, cell for cell", tty1_date_step),
    ("two consoles: and on ttyS0, read at 80 x 24", serial_date_step),
    ("two consoles: sysinit.target, getty@tty1 and serial-getty@ttyS0 not reached",
     held_at_form(["sysinit.target", "getty@tty1.service", "serial-getty@ttyS0.service"])),
    ("two consoles: answered on ttyS0, tty1 shows the one line naming it", tty1_shows_where),
    ("two consoles: keys on tty1 then set nothing", tty1_keys_do_nothing),
    ("two consoles: the run ends on ttyS0 ({clock}), tty1's form with it: login prompts on both",
     two_consoles_finish),
    ("two consoles: the unit ran to its end and stays active", unit_ran_to_end),
    ("two consoles: the log names ttyS0, never tty1",
     record_names(["started on /dev/ttyS0", "answered on ttyS0", "finished (on /dev/ttyS0)"],
                  absent=["/dev/tty1", "answered on tty1"])),
]

RACE_BOOT = [
    ("race: the form on tty1", tty1_date_step),
    ("race: and on ttyS0", serial_date_step),
    ("race: a key on each console {apart} ms apart: one run, one date set (answered on "
     "{winner})", answers_race),
    ("race: the run ends on its console, one set per step ({clock})", race_finish),
    ("race: the unit ran to its end and stays active", unit_ran_to_end),
]
