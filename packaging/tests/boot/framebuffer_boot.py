"""The boot on a framebuffer (the kernel's mode setting left on): the console is larger than
80 x 25, the form is drawn in its middle and the rest of the console in the screen's colour."""

from boots import FORM_TIMEOUT, KERNEL_ARGUMENTS, LOGIN_TIMEOUT, NO_SPLASH, STEP_TIMEOUT
from checks import Verdict
from confirm_steps import type_date_and_time
from keyboard import CTRL_Y
from tty1 import login_prompt_shown
from whole_console import (await_console, await_placed, form_shows, placed_verdict, size,
                           wait_for_console)

# As the other boots, without nomodeset: QEMU's standard VGA gets its DRM driver.
FRAMEBUFFER_ARGUMENTS = " ".join(
    [word for word in KERNEL_ARGUMENTS.split() if word != "nomodeset"] + [NO_SPLASH])


def console_on_framebuffer(boot):
    screen = wait_for_console(boot.machine, "the date step", lambda s: "Date:" in s.text(),
                              FORM_TIMEOUT)
    rows, columns = size(screen)
    driver = boot.shell.output("cat /sys/class/graphics/fb0/name 2>&1").strip()
    consoles = boot.shell.output(
        "for c in /sys/class/vtconsole/vtcon*; do echo \"$(cat $c/bind) $(cat $c/name)\"; done")
    bound = [line for line in consoles.splitlines() if line.startswith("1 ")]
    return Verdict(rows > 25 and columns > 80 and any("frame buffer" in line for line in bound),
                   consoles, columns=columns, rows=rows, driver=driver)


def form_centred(name, shot=None):
    def check(boot):
        screen = await_placed(boot.machine, boot.pictures["title"], STEP_TIMEOUT)
        if shot:
            boot.shot(shot)
        return placed_verdict(screen, boot.pictures["title"])
    check.__name__ = name
    return check


def error_screen_whole(boot):
    # 02-30 passes the program's checks and the clock refuses it.
    boot.machine.type(CTRL_Y)
    boot.machine.type("02-30-2027\n")
    wait_for_console(boot.machine, "the error screen", form_shows("Program Error!"),
                     STEP_TIMEOUT)
    screen = await_placed(boot.machine, boot.pictures["error"], STEP_TIMEOUT, cursor=False)
    return placed_verdict(screen, boot.pictures["error"], cursor=False)


def restart_centred(boot):
    boot.machine.press(["spc"])
    screen = await_placed(boot.machine, boot.pictures["title"], STEP_TIMEOUT)
    return placed_verdict(screen, boot.pictures["title"])


def login_after_confirming(boot):
    type_date_and_time(boot, "07-14-2027", "09:45")
    boot.machine.press(["spc"])
    screen, came, failure = await_console(boot.machine, login_prompt_shown, LOGIN_TIMEOUT)
    return Verdict(came, screen.text() if screen else str(failure))


FRAMEBUFFER_BOOT = [
    ("on a framebuffer ({driver}): tty1 is {columns} x {rows}", console_on_framebuffer),
    ("on the framebuffer: the form at row {top}, column {left} of {columns} x {rows}, cell for "
     "cell, the margins blank in the form's blue", form_centred("form", "framebuffer-form.png")),
    ("on the framebuffer: 02-30-2027 brings the error screen, yellow on red over the whole "
     "console", error_screen_whole),
    ("on the framebuffer: after a key the form again from the title, centred", restart_centred),
    ("on the framebuffer: the operator confirms, the login prompt appears on tty1",
     login_after_confirming),
]
