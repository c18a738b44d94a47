"""The operator at the form: a date and a time typed over the fields and confirmed, as the
guests after the main boot need them."""

from boots import STEP_TIMEOUT
from checks import wait_until
from keyboard import CTRL_Y
from whole_console import form_part, wait_for_console


def halvoren_record(shell):
    return shell.output("journalctl -b -t halvoren -o short-precise --no-pager")


def time_step_recorded(shell):
    record = halvoren_record(shell)
    _, step, after = record.partition("time step: set the clock from ")
    return step and "hardware clock /dev/rtc0 set to" in after


# The program's last line at the finish.
FINISHED = "finished (on /dev/tty1)"


def type_date_and_time(boot, date, time):
    """Types the date (MM-DD-YYYY) and the time (HH:MM) over the fields of the form, wherever it
    is on tty1, each confirmed; returns once the time step has set the clocks."""
    boot.machine.type(CTRL_Y)
    boot.machine.type(f"{date}\n")
    wait_for_console(boot.machine, "the time step",
                     lambda s: "Time:" in form_part(s).row_text(11), STEP_TIMEOUT)
    boot.machine.type(CTRL_Y)
    boot.machine.type(f"{time}\n")
    if not wait_until(lambda: time_step_recorded(boot.shell), STEP_TIMEOUT):
        raise TimeoutError(f"the time step's {time} was not recorded within {STEP_TIMEOUT} s")


def date_field(screen):
    return screen.row_text(6)[50:60]
