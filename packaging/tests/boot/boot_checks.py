#!/usr/bin/env python3
"""Boots the Debian guest with Halvoren's unit enabled and checks, from the guest's VGA text
screen and from a shell inside it, that the boot waits for the form, that the form stays whole
while the boot goes on around it, and that what is typed on the keyboard sets the guest's clock.

Each guest runs a table of checks in order, each check one function on what the ones before
left (README.md lists them). Called by packaging/tests/boot-test, which builds the package and
the guest tree.
"""

import argparse
import concurrent.futures
import glob
import os
import shutil
import subprocess
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screens  # noqa: E402
from boots import KERNEL_ARGUMENTS, NO_SPLASH, run_guest  # noqa: E402
from checks import Checks, fail_unrun, note, run_table, skip_unrun  # noqa: E402
from fake_hwclock_boot import FAKE_HWCLOCK_BOOT, fake_hwclock_extras  # noqa: E402
from font_boot import FONT_EXTRAS, FONT_FB_BOOT, FONT_VGA_BOOT  # noqa: E402
from framebuffer_boot import FRAMEBUFFER_ARGUMENTS, FRAMEBUFFER_BOOT  # noqa: E402
from keymap_boot import KEYMAP_BOOT, KEYMAP_EXTRAS  # noqa: E402
from main_boot import MAIN_BOOT  # noqa: E402
from noise_boots import MUTINGS, noise_boot, noise_table  # noqa: E402
from ntp_boot import (NTP_ASIDE_BOOT, NTP_ASIDE_STEPS, NTP_KEY_BOOT, NTP_KEY_STEPS,  # noqa: E402
                      ntp_extras)
from serial_boots import (RACE_BOOT, SERIAL_BOOT, SERIAL_ONLY, TWO_CONSOLES,  # noqa: E402
                          TWO_CONSOLES_BOOT)
from splash_boot import SPLASH_BOOT  # noqa: E402
from trust_rtc_boot import TRUST_RTC_BOOT, trust_rtc_extras  # noqa: E402


def program_options(package, work):
    """The options the package's program offers, from its --help."""
    unpacked = os.path.join(work, "program")
    subprocess.run(["dpkg-deb", "-x", package, unpacked], check=True)
    return subprocess.run([os.path.join(unpacked, "usr", "sbin", "halvoren"), "--help"],
                          check=True, capture_output=True, text=True).stdout


def with_option(table, steps, options, option):
    """The table, and the steps that need the option where the program has it; the reason they
    are skipped where it has not."""
    if option in options:
        return table + steps, None
    return table, f"the program has no {option}"


ALL_GUESTS = ("main,splash,noise,fake-hwclock,ntp-aside,ntp-key,trust-rtc,framebuffer,"
              "font-fixed-vga,font-fixed-fb,keymap-de,serial,two,race")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tree", required=True, help="the cached guest tree")
    parser.add_argument("--debs", required=True, help="the packages some guests get")
    parser.add_argument("--package", required=True, help="the .deb to install")
    parser.add_argument("--work", required=True, help="scratch directory")
    parser.add_argument("--pictures", required=True, help="docs/screens")
    parser.add_argument("--accel", default="tcg")
    parser.add_argument("--shots", help="where the screenshots of tty1 go")
    parser.add_argument("--jobs", type=int, default=1, help="guests at once")
    parser.add_argument("--guests", default=ALL_GUESTS,
                        help="which guests boot, by name")
    args = parser.parse_args()
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
    pictures = {name: screens.from_svg(os.path.join(args.pictures, f"{name}.svg"))
                for name in ("title", "time", "error")}

    wanted = args.guests.split(",")
    debs = {name: glob.glob(os.path.join(args.debs, f"{name}_*.deb"))[0]
            for name in ("fake-hwclock", "chrony")}
    options = program_options(args.package, args.work)
    no_splash = f"{KERNEL_ARGUMENTS} {NO_SPLASH}"
    ntp_aside, aside_skipped = with_option(NTP_ASIDE_BOOT, NTP_ASIDE_STEPS, options,
                                           "--always-ask")
    ntp_key, key_skipped = with_option(NTP_KEY_BOOT, NTP_KEY_STEPS, options, "--always-ask")
    trusting = "--trust-rtc" in options
    # Each guest: its table, its name, what it is, the kernel's command line, what its disk
    # gets besides the package, whether its first serial line is a console, and its screen.
    # The longest first (the font guests boot twice), so that no long one starts last.
    boots = [
        (FONT_VGA_BOOT, "font-fixed-vga", "the Fixed font boot in VGA text mode", no_splash,
         FONT_EXTRAS, False, "std"),
        (FONT_FB_BOOT, "font-fixed-fb", "the Fixed font boot on the framebuffer",
         FRAMEBUFFER_ARGUMENTS, FONT_EXTRAS, False, "std"),
        (MAIN_BOOT, "main", "the main boot", no_splash, (), False, "std"),
        (SPLASH_BOOT, "splash", "the splash boot", f"{KERNEL_ARGUMENTS} splash", (), False,
         "std"),
        (FAKE_HWCLOCK_BOOT, "fake-hwclock", "the fake-hwclock boot", no_splash,
         fake_hwclock_extras(debs), False, "std"),
        (ntp_aside, "ntp-aside", "the NTP boot on two consoles", TWO_CONSOLES,
         ntp_extras(debs), True, "std"),
        (ntp_key, "ntp-key", "the NTP boot with a key", no_splash, ntp_extras(debs), False,
         "std"),
        (TRUST_RTC_BOOT, "trust-rtc", "the --trust-rtc boots", no_splash,
         trust_rtc_extras(debs), False, "std"),
        (FRAMEBUFFER_BOOT, "framebuffer", "the framebuffer boot", FRAMEBUFFER_ARGUMENTS, (),
         False, "std"),
        (KEYMAP_BOOT, "keymap-de", "the boot with a German keymap", no_splash, KEYMAP_EXTRAS,
         False, "std"),
        (SERIAL_BOOT, "serial", "the serial boot", SERIAL_ONLY, (), True, "none"),
        (TWO_CONSOLES_BOOT, "two", "the boot on two consoles", TWO_CONSOLES, (), True, "std"),
        (RACE_BOOT, "race", "the race on two consoles", TWO_CONSOLES, (), True, "std"),
    ]

    checks = Checks()
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        guests = []
        for table, name, description, append, extras, serial_console, vga in boots:
            if name not in wanted:
                continue
            if name == "trust-rtc" and not trusting:
                skip_unrun(checks, TRUST_RTC_BOOT, "not run: the program has no --trust-rtc")
                continue
            guests.append(pool.submit(run_guest, checks, table, name, description, args,
                                      pictures, append, extras, serial_console, vga))
        noises = {muting: pool.submit(noise_boot, args, muting, pictures) for muting in MUTINGS
                  if "noise" in wanted}
        for guest in guests:
            guest.result()
        if aside_skipped and "ntp-aside" in wanted:
            skip_unrun(checks, NTP_ASIDE_STEPS, f"not run: {aside_skipped}")
        if key_skipped and "ntp-key" in wanted:
            skip_unrun(checks, NTP_KEY_STEPS, f"not run: {key_skipped}")
        note("one kernel message and one job's status lines, by what the unit mutes: the cells "
             "of the form changed 2 s later, the bytes the program wrote to mend it:")
        for muting, run in noises.items():
            try:
                noise = run.result()
            except Exception:  # a guest that broke off: its checks fail, with what it said
                fail_unrun(checks, noise_table(muting), traceback.format_exc())
                continue
            note(f"  muted {muting:8} {noise.after:5} cells, {noise.mended:5} bytes mended "
                 f"(cells changed before the noise: {noise.before})")
            run_table(checks, noise_table(muting), noise)
    if not checks.failed:
        shutil.rmtree(args.work, ignore_errors=True)
    else:
        # What is kept for the post-mortem: the screendumps and QEMU's own words, not the disks.
        for folder, _, files in os.walk(args.work):
            for name in files:
                if name in ("disk.img", "vmlinuz", "initrd.img"):
                    os.remove(os.path.join(folder, name))
    print(f"     {time.monotonic() - started:.0f} s in the guests ({args.accel})")
    print(f"boot-test: {checks.passed} passed, {len(checks.failed)} failed, "
          f"{len(checks.skipped)} skipped")
    return 0 if not checks.failed else 1


if __name__ == "__main__":
    sys.exit(main())
