"""The guest's first console as the checks see it: read from its screen memory, waited for,
compared with the pictures."""

import re
import time

import screens
from checks import Verdict
from guest import GuestError


def read_screen(machine):
    return screens.from_console(machine.shell.read_file("/dev/vcsa1"),
                                machine.shell.read_file("/dev/vcsu1"))


def await_screen(machine, shown, timeout, read=read_screen):
    """Reads tty1 (with read: read_screen's 80 x 25, or whole_console's any size) until it
    shows what shown() looks for; returns the last screen read (None if none could be), whether
    it came, and why the last read failed."""
    deadline = time.monotonic() + timeout
    screen, failure = None, None
    while True:
        try:
            screen = read(machine)
        except GuestError as error:
            # Early in the boot the console may have no Unicode screen memory yet (vcsu reads
            # fail with ENODATA until the console is in UTF-8 mode).
            screen, failure = None, error
        if screen is not None and shown(screen):
            # The attributes and the characters are two reads: the screen counts once two
            # reads in a row agree, so that a screen still being drawn is not taken for it.
            try:
                again = read(machine)
            except GuestError as error:
                again, failure = None, error
            if again is not None and again.cells == screen.cells and again.cursor == screen.cursor:
                return again, True, None
            screen = again
        if time.monotonic() > deadline:
            return screen, False, failure
        time.sleep(0.5)


def wait_for_screen(machine, what, shown, timeout, read=read_screen):
    screen, came, failure = await_screen(machine, shown, timeout, read)
    if not came:
        raise GuestError(f"{what} did not come within {timeout} s; tty1 shows:\n"
                         + (screen.text() if screen else str(failure)))
    return screen


def picture_differences(screen, expected, cursor=True):
    found = screens.differences(screen, expected)
    if cursor and expected.cursor and screen.cursor != expected.cursor:
        found.append(f"cursor at {screen.cursor}, expected {expected.cursor}")
    return found


def await_faultless(machine, faults, timeout, read=read_screen):
    """tty1 once faults(screen) finds nothing, or as it is when the timeout has passed."""
    screen, _, failure = await_screen(machine, lambda s: not faults(s), timeout, read)
    if screen is None:
        raise GuestError(f"tty1 could not be read: {failure}")
    return screen


def await_picture(machine, expected, timeout, cursor=True):
    """tty1 once it shows the picture, or as it is when the timeout has passed."""
    return await_faultless(machine, lambda s: picture_differences(s, expected, cursor), timeout)


def screen_verdict(screen, expected, cursor=True, **shown):
    found = picture_differences(screen, expected, cursor)
    return Verdict(not found, "\n".join(found) + "\n" + screen.text(), **shown)


def date_step_shown(screen):
    return "Date:" in screen.row_text(6) and "Halvoren v2.0" in screen.row_text(21)


def login_prompt_shown(screen):
    return re.search(r"login: *$", screen.text(), re.M)
