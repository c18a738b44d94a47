"""The main boot's checks, in the order of its table: the form at boot, the wait, the keys, the
clock, the rest of the boot."""

import re
import time

import screens
from boots import (FORM_SPAN, FORM_TIMEOUT, LOGIN_TIMEOUT, NOISE, NOISE_SPAN, STEP_TIMEOUT,
                   printk_level)
from checks import Verdict, note, wait_until
from confirm_steps import halvoren_record, time_step_recorded
from keyboard import CTRL_Y
from tty1 import (await_picture, await_screen, date_step_shown, login_prompt_shown,
                  read_screen, screen_verdict, wait_for_screen)

# The units that the form holds back.
WAITING = ["sysinit.target", "time-set.target", "getty@tty1.service"]


def unit_states(machine, units):
    output = machine.shell.output(
        "for u in " + " ".join(units) + "; do echo $u=$(systemctl is-active $u); done")
    return dict(line.split("=", 1) for line in output.split())


def status_output(shell):
    return shell.output("systemctl show --property=ShowStatus --value").strip()


def boot_prints_on_tty1_alone(boot):
    consoles = boot.shell.output("cat /sys/class/tty/console/active").split()
    command_line = boot.shell.output("cat /proc/cmdline").split()
    return Verdict(consoles == ["tty1"] and "quiet" not in command_line, str(command_line),
                   consoles=consoles)


def form_comes_whole(boot):
    screen = wait_for_screen(boot.machine, "the date step", date_step_shown, FORM_TIMEOUT)
    boot.form_time = time.monotonic()
    note(f"the form is up {boot.machine.seconds():.0f} s after power-on")
    boot.shot("form.png")
    return screen_verdict(screen, boot.pictures["title"])


def boot_held_at_form(boot):
    states = unit_states(boot.machine, WAITING)
    return Verdict(all(states[u] == "inactive" for u in WAITING), str(states))


def start_jobs_wait(boot):
    jobs = boot.shell.output("systemctl list-jobs --no-legend")
    return Verdict(all(re.search(rf"^\s*\d+\s+{re.escape(u)}\s+start\s+waiting", jobs, re.M)
                       for u in WAITING), jobs)


def kernel_level_down(boot):
    level = printk_level(boot.shell)
    return Verdict(level == "1", before=boot.printk_before, now=level)


def status_output_off(boot):
    status = status_output(boot.shell)
    return Verdict(status == "no", status)


def noise_leaves_form_whole(boot):
    boot.shell.output(NOISE)
    time.sleep(NOISE_SPAN)
    screen = read_screen(boot.machine)
    return Verdict(screens.count_differences(screen, boot.pictures["title"]) == 0,
                   screen.text())


def form_whole_later(boot):
    time.sleep(max(0.0, boot.form_time + FORM_SPAN - time.monotonic()))
    screen = read_screen(boot.machine)
    printed = boot.shell.output(
        "journalctl -b -o cat --no-pager _PID=1 + _TRANSPORT=kernel"
        " | sed -n '/Starting halvoren.service/,$p' | wc -l").strip()
    note(f"the kernel and PID 1 logged {printed} lines since the form came")
    boot.shot("form-30s.png")
    return screen_verdict(screen, boot.pictures["title"])


def refused_key_sounds(boot):
    # Left on the field's first cell cannot act; the tone's ioctl passes the sandbox.
    machine = boot.machine
    silence = machine.speaker_sound()
    machine.press(["home"])
    machine.press(["left"])
    wait_until(lambda: machine.speaker_sound() > silence, STEP_TIMEOUT, poll=0.1)
    sound = machine.speaker_sound()
    return Verdict(sound > silence, sound=sound - silence, silence=silence)


def refused_date_message(boot):
    boot.machine.type(CTRL_Y)
    boot.machine.type("13-01-2027\n")
    refused = boot.pictures["title"].copy()
    refused.put(6, 51, "13-01-2027", 3, 1)
    refused.put(9, 14, "I don't think that is the right date", 3, 1)
    refused.put(10, 14, "Please try again. Press any key to continue", 3, 1)
    screen = wait_for_screen(boot.machine, "the refused date's message",
                             lambda s: "right date" in s.row_text(9), STEP_TIMEOUT)
    return screen_verdict(screen, refused, cursor=False)


def date_step_again(boot):
    boot.machine.press(["spc"])
    screen = wait_for_screen(boot.machine, "the date step again",
                             lambda s: "right date" not in s.row_text(9), STEP_TIMEOUT)
    return screen_verdict(screen, boot.pictures["title"])


def clock_refusal_error_screen(boot):
    # 02-30 passes the program's checks and the clock refuses it.
    boot.machine.type(CTRL_Y)
    boot.machine.type("02-30-2027\n")
    screen = wait_for_screen(boot.machine, "the error screen",
                             lambda s: "Program Error!" in s.text(), STEP_TIMEOUT)
    return screen_verdict(screen, boot.pictures["error"], cursor=False)


def restart_from_title(boot):
    boot.machine.press(["spc"])
    wait_for_screen(boot.machine, "the restart", date_step_shown, STEP_TIMEOUT)
    screen = await_picture(boot.machine, boot.pictures["title"], STEP_TIMEOUT)
    return screen_verdict(screen, boot.pictures["title"])


def time_step_comes(boot):
    boot.machine.type(CTRL_Y)
    boot.machine.type("07-14-2027\n")
    screen = wait_for_screen(boot.machine, "the time step",
                             lambda s: "Time:" in s.row_text(11), STEP_TIMEOUT)
    boot.clock = boot.shell.output("date +%H:%M").strip()
    boot.time_field = screen.row_text(11)[50:55]
    expected = boot.pictures["time"].copy()
    expected.put(6, 51, "07-14-2027", 3, 1)
    expected.put(11, 51, boot.time_field, 3, 1)
    return screen_verdict(screen, expected, field=boot.time_field, clock=boot.clock)


def time_field_is_clock(boot):
    field, clock = boot.time_field, boot.clock
    return Verdict(field == clock or abs(int(field[3:]) - int(clock[3:])) in (1, 59),
                   f"{field} vs {clock}")


def clock_is_typed_time(boot):
    boot.machine.type(CTRL_Y)
    boot.machine.type("09:45\n")
    wait_until(lambda: time_step_recorded(boot.shell), STEP_TIMEOUT)
    clock = boot.shell.output("date '+%m-%d-%Y %H:%M'").strip()
    return Verdict(clock == "07-14-2027 09:45", clock=clock)


def hardware_clock_is_typed_time(boot):
    rtc = boot.shell.output("cat /sys/class/rtc/rtc0/date /sys/class/rtc/rtc0/time").split()
    return Verdict(len(rtc) == 2 and rtc[0] == "2027-07-14" and rtc[1][:5] in ("09:45", "09:46"),
                   str(rtc), rtc=" ".join(rtc))


def boot_still_held(boot):
    return boot_held_at_form(boot)


def login_prompt_after_last_key(shot):
    def check(boot):
        boot.machine.press(["spc"])
        key_time = time.monotonic()
        screen, came, failure = await_screen(boot.machine, login_prompt_shown, LOGIN_TIMEOUT)
        if came:
            note(f"the login prompt came {time.monotonic() - key_time:.0f} s after the last key")
        boot.shot(shot)
        return Verdict(came, screen.text() if screen else str(failure))
    check.__name__ = "login_prompt_after_last_key"
    return check


def boot_goes_on(boot):
    states = unit_states(boot.machine, WAITING)
    return Verdict(all(states[u] == "active" for u in WAITING), str(states))


def unit_ran_to_end(boot):
    state = unit_states(boot.machine, ["halvoren.service"])["halvoren.service"]
    result = boot.shell.output("systemctl show halvoren.service "
                               "--property=Result,ExecMainStatus --value").split()
    return Verdict(state == "active" and result == ["success", "0"], f"{state} {result}")


def kernel_level_back(boot):
    level = printk_level(boot.shell)
    return Verdict(level == boot.printk_before, level=level)


def status_output_back(boot):
    status = status_output(boot.shell)
    return Verdict(status == "yes", status)


def unit_journal_tells_run(boot):
    journal = boot.shell.output("journalctl -b -u halvoren.service -o cat --no-pager")
    return Verdict("Starting halvoren.service" in journal
                   and "Finished halvoren.service" in journal, journal, report=journal)


def record_tells_run(boot):
    record = halvoren_record(boot.shell)
    print(record, flush=True)
    told = ["started on /dev/tty1",
            "date step: set the clock from ",
            "hardware clock /dev/rtc0 set to 2027-07-14 ",
            "time step: set the clock from ",
            "hardware clock /dev/rtc0 set to 2027-07-14 09:4",
            "finished (on /dev/tty1)"]
    missing = [line for line in told if line not in record]
    return Verdict(not missing, "missing: " + repr(missing))


def hand_start_fails_at_once(boot):
    # The login prompt holds tty1 now.
    began = time.monotonic()
    status, output = boot.shell.run("timeout 60 systemctl restart halvoren.service", 90,
                                    check=False)
    took = time.monotonic() - began
    return Verdict(status not in (0, 124) and took < 30, output, status=status,
                   took=f"{took:.0f}")


def console_unmuted_again(boot):
    level, status = printk_level(boot.shell), status_output(boot.shell)
    return Verdict(level == boot.printk_before and status == "yes", level=level, status=status)


def login_prompt_keeps_tty1(boot):
    states = unit_states(boot.machine, ["getty@tty1.service"])
    return Verdict(states["getty@tty1.service"] == "active"
                   and login_prompt_shown(read_screen(boot.machine)), str(states))


def security_exposure(boot):
    security = boot.shell.output(
        "COLUMNS=200 systemd-analyze security --no-pager halvoren.service")
    exposure = re.search(r"Overall exposure level for halvoren.service: ([\d.]+)", security)
    print(security, flush=True)
    return Verdict(exposure is not None and float(exposure.group(1)) <= 2.5,
                   exposure.group(0) if exposure else security)


def verify_no_complaints(boot):
    status, verify = boot.shell.run("systemd-analyze verify halvoren.service", check=False)
    return Verdict(status == 0 and not verify.strip(), verify,
                   report=f"     systemd-analyze verify said: {verify.strip() or '(nothing)'}")


MAIN_BOOT = [
    ("the boot prints everything on tty1 alone (consoles {consoles})",
     boot_prints_on_tty1_alone),
    ("the form on tty1 is the title and date step, cell for cell", form_comes_whole),
    ("sysinit.target, time-set.target and getty@tty1 not reached while the form is up",
     boot_held_at_form),
    ("their start jobs wait", start_jobs_wait),
    ("the kernel's console log level is down while the form is up ({before} before, {now} now)",
     kernel_level_down),
    ("PID 1's status output is off while the form is up", status_output_off),
    ("a kernel message and a job's status lines leave the form whole", noise_leaves_form_whole),
    ("the form is still whole 30 s later", form_whole_later),
    ("a refused key sounds the PC speaker ({sound} bytes of sound recorded, {silence} before)",
     refused_key_sounds),
    ("a refused date (13-01-2027) brings its message", refused_date_message),
    ("after a key the date step again, filled from the clock", date_step_again),
    ("02-30-2027 brings the error screen", clock_refusal_error_screen),
    ("after a key the program starts again from the title", restart_from_title),
    ("the time step, the date field as typed, the time field {field} "
     "(the guest's clock reads {clock})", time_step_comes),
    ("the time field shows the guest's clock", time_field_is_clock),
    ("the guest's clock reads what was typed ({clock})", clock_is_typed_time),
    ("the hardware clock got what was typed, in UTC ({rtc})", hardware_clock_is_typed_time),
    ("the boot still waits for the last key", boot_still_held),
    ("the login prompt appears on tty1 after the last key",
     login_prompt_after_last_key("finished.png")),
    ("sysinit.target, time-set.target and getty@tty1 reached after it", boot_goes_on),
    ("the unit ran to its end and stays active", unit_ran_to_end),
    ("the kernel's console log level is back ({level})", kernel_level_back),
    ("PID 1's status output is back on", status_output_back),
    ("the unit's journal shows the run", unit_journal_tells_run),
    ("journalctl -t halvoren tells the run: the sets, the hardware clock, the end",
     record_tells_run),
    ("started by hand while getty holds tty1, the unit fails at once "
     "(status {status} after {took} s)", hand_start_fails_at_once),
    ("and the console is unmuted again ({level}, status output {status})",
     console_unmuted_again),
    ("and the login prompt keeps tty1", login_prompt_keeps_tty1),
    ("systemd-analyze security: exposure at most 2.5", security_exposure),
    ("systemd-analyze verify: no complaints", verify_no_complaints),
]
