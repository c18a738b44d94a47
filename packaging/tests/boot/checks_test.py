#!/usr/bin/env python3
"""The boot test's table of checks, without a guest: each check's line, the count, and a guest
that breaks off."""

import contextlib
import io
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from checks import Checks, Verdict, fail_unrun, run_table, skip_unrun  # noqa: E402
from fake_hwclock_boot import FAKE_HWCLOCK_BOOT  # noqa: E402
from font_boot import FONT_FB_BOOT, FONT_VGA_BOOT  # noqa: E402
from framebuffer_boot import FRAMEBUFFER_BOOT  # noqa: E402
from guest import GuestError  # noqa: E402
from keymap_boot import KEYMAP_BOOT  # noqa: E402
from main_boot import MAIN_BOOT  # noqa: E402
from noise_boots import MUTINGS, noise_table  # noqa: E402
from ntp_boot import NTP_ASIDE_BOOT, NTP_ASIDE_STEPS, NTP_KEY_BOOT, NTP_KEY_STEPS  # noqa: E402
from serial_boots import RACE_BOOT, SERIAL_BOOT, TWO_CONSOLES_BOOT  # noqa: E402
from splash_boot import SPLASH_BOOT  # noqa: E402
from trust_rtc_boot import TRUST_RTC_BOOT  # noqa: E402

GUEST_TABLES = [MAIN_BOOT, SPLASH_BOOT, FAKE_HWCLOCK_BOOT, NTP_ASIDE_BOOT + NTP_ASIDE_STEPS,
                NTP_KEY_BOOT + NTP_KEY_STEPS, TRUST_RTC_BOOT, FRAMEBUFFER_BOOT, FONT_VGA_BOOT,
                FONT_FB_BOOT, KEYMAP_BOOT, SERIAL_BOOT, TWO_CONSOLES_BOOT, RACE_BOOT]


def passes(context):
    context.append("passes")
    return Verdict(True, level="7")


def fails(context):
    context.append("fails")
    return Verdict(False, "what was found", status=1)


def breaks(context):
    context.append("breaks")
    raise GuestError("the serial line closed")


class TableTest(unittest.TestCase):
    def run_quietly(self, run, *arguments):
        output = io.StringIO()
        with contextlib.redirect_stdout(output):
            result = run(*arguments)
        return result, output.getvalue()

    def test_each_check_has_its_line_with_its_values(self):
        checks, ran = Checks(), []
        table = [("back ({level})", passes), ("fails (status {status} after {took} s)", fails)]
        broke, output = self.run_quietly(run_table, checks, table, ran)
        self.assertIsNone(broke)
        self.assertEqual(ran, ["passes", "fails"])
        self.assertEqual(output, "ok   back (7)\n"
                                 "FAIL fails (status 1 after ? s)\nwhat was found\n")
        self.assertEqual((checks.passed, checks.failed), (1, ["fails (status 1 after ? s)"]))

    def test_a_check_that_raises_fails_and_the_rest_fail_unrun(self):
        checks, ran = Checks(), []
        table = [("first", passes), ("second", breaks), ("third", passes), ("fourth", passes)]
        broke, output = self.run_quietly(run_table, checks, table, ran)
        self.assertEqual(broke, "second")
        self.assertEqual(ran, ["passes", "breaks"])
        self.assertIn("GuestError: the serial line closed", output)
        self.assertEqual((checks.passed, checks.failed), (1, ["second", "third", "fourth"]))

    def test_a_guest_that_never_came_fails_all_its_checks(self):
        checks = Checks()
        _, output = self.run_quietly(fail_unrun, checks, noise_table("both"), "no disk")
        self.assertEqual(checks.passed, 0)
        self.assertEqual(len(checks.failed), 4)
        self.assertIn("FAIL muted both: the form whole 2 s after the noise\nno disk\n", output)

    def test_skipped_checks_are_neither_passed_nor_failed(self):
        checks = Checks()
        _, output = self.run_quietly(skip_unrun, checks, TRUST_RTC_BOOT, "no --trust-rtc")
        self.assertEqual((checks.passed, checks.failed), (0, []))
        self.assertEqual(len(checks.skipped), 4)
        self.assertIn("skip --trust-rtc with no record: the form (?), the clock not trusted "
                      "(no --trust-rtc)\n", output)

    def test_the_tables_hold_every_check_once(self):
        names = [name for table in GUEST_TABLES + [noise_table(m) for m in MUTINGS]
                 for name, _ in table]
        # Each check's line names it in the report: no two alike.
        self.assertEqual(len(set(names)), len(names))
        functions = [check for _, check in MAIN_BOOT + SPLASH_BOOT]
        self.assertEqual(len(set(functions)), len(functions))
        # Within one guest's table, each check is its own function.
        for table in GUEST_TABLES:
            functions = [check for _, check in table]
            self.assertEqual(len(set(functions)), len(functions))


if __name__ == "__main__":
    unittest.main()
