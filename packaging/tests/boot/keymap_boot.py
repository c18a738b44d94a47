"""The boot with a German keyboard (console-setup's XKBLAYOUT="de"): the keymap is loaded before
the form comes, and the operator types on the keys of that keyboard. The test learns the layout
from the guest's keymap and types by key position, as that operator does: Ctrl+Y is on the key
a US keyboard has Z on, the date's dashes on the key of its slash."""

import os

from boots import FORM_TIMEOUT, STEP_TIMEOUT
from checks import Verdict
from keyboard import CTRL_Y, learn
from main_boot import clock_is_typed_time, login_prompt_after_last_key, time_step_comes
from tty1 import await_picture, date_step_shown, screen_verdict, wait_for_screen

HERE = os.path.dirname(os.path.abspath(__file__))
KEYMAP_EXTRAS = [f"--files={os.path.join(HERE, 'overlays', 'keymap-de')}"]
# The Linux keycodes of a PC keyboard's keys, by the letter a US keyboard has on them.
US_Y, US_Z, US_SLASH = 21, 44, 53


def keymap_before_form(boot):
    wait_for_screen(boot.machine, "the date step", date_step_shown, FORM_TIMEOUT)
    boot.machine.layout = learn(boot.shell)
    layout = boot.machine.layout
    order = boot.shell.output(
        "systemctl show -P ExecMainExitTimestampMonotonic console-setup.service; "
        "systemctl show -P ExecMainStartTimestampMonotonic halvoren.service").split()
    before = len(order) == 2 and 0 < int(order[0]) <= int(order[1])
    german = (layout.keycode("y"), layout.keycode(CTRL_Y), layout.keycode("z"),
              layout.keycode("-")) == (US_Z, US_Z, US_Y, US_SLASH)
    return Verdict(before and german,
                   f"console-setup ended, halvoren started (µs): {order}",
                   y=layout.keycode("y"), minus=layout.keycode("-"))


def form_whole(boot):
    screen = await_picture(boot.machine, boot.pictures["title"], STEP_TIMEOUT)
    boot.shot("keymap-de-form.png")
    return screen_verdict(screen, boot.pictures["title"])


KEYMAP_BOOT = [
    ("German keymap: loaded before the form; the layout learned from the guest's keymap has "
     "Y on keycode {y} and - on keycode {minus}", keymap_before_form),
    ("German keymap: the form on tty1, cell for cell", form_whole),
    ("German keymap: Ctrl+Y and 07-14-2027 typed by key position bring the time step, the "
     "date as typed (time field {field})", time_step_comes),
    ("German keymap: 09:45 typed by key position sets the guest's clock ({clock})",
     clock_is_typed_time),
    ("German keymap: the login prompt on tty1 after the last key",
     login_prompt_after_last_key("keymap-de-finished.png")),
]
