"""The splash boot's checks: plymouth is gone before the form, and the boot does not stall."""

from boots import FORM_TIMEOUT, STEP_TIMEOUT
from checks import Verdict
from tty1 import await_picture, date_step_shown, screen_verdict, wait_for_screen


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
