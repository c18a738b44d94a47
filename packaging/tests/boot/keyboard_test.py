#!/usr/bin/env python3
"""The typing helper's layouts: the US one it starts with, and one learned from a guest's
keymap as dumpkeys prints it."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from keyboard import CTRL_Y, Layout, character_of  # noqa: E402

# A German guest's `dumpkeys --full-table`, cut down to four of its tables (plain, Shift,
# Control, Shift+Control) and the keys the boot test types.
GERMAN = """keymaps 0-1,4-5
keycode   2 = one exclam one exclam
keycode   3 = two quotedbl two quotedbl
keycode   4 = three section three section
keycode   5 = four dollar four dollar
keycode   6 = five percent five percent
keycode   7 = six ampersand six ampersand
keycode   8 = seven slash Escape slash
keycode   9 = eight parenleft Escape parenleft
keycode  10 = nine parenright Control_bracketright parenright
keycode  11 = zero equal Control_bracketright equal
keycode  12 = +ssharp question Delete Delete
keycode  21 = +z +Z Control_z Control_z
keycode  28 = Return Return Control_m Control_m
keycode  44 = +y +Y Control_y Control_y
keycode  52 = period colon Compose Compose
keycode  53 = minus underscore Control_underscore Control_underscore
keycode  57 = space space nul nul
keycode  74 = KP_Subtract KP_Subtract KP_Subtract KP_Subtract
"""


def number(keycode, *modifiers):
    return [{"type": "qcode", "data": m} for m in modifiers] + [{"type": "number",
                                                                 "data": keycode}]


class LearnedLayout(unittest.TestCase):
    def test_each_character_on_the_key_that_gives_it(self):
        layout = Layout.from_dumpkeys(GERMAN)
        rows = [("y", number(44)), ("Y", number(44, "shift")), ("z", number(21)),
                (CTRL_Y, number(44, "ctrl")), ("-", number(53)), (":", number(52, "shift")),
                (".", number(52)), ("/", number(8, "shift")), ("0", number(11)),
                ("7", number(8)), (" ", number(57)), ("\n", number(28))]
        for character, keys in rows:
            with self.subTest(character=character):
                self.assertEqual(layout.keys(character), keys)

    def test_a_character_no_key_gives_is_refused_by_name(self):
        with self.assertRaisesRegex(KeyError, "no key on the guest's keyboard types '@'"):
            Layout.from_dumpkeys(GERMAN).keys("@")

    def test_keys_before_the_tables_or_none_at_all(self):
        with self.assertRaises(ValueError):
            Layout.from_dumpkeys("keycode 2 = one exclam\n")
        with self.assertRaises(ValueError):
            Layout.from_dumpkeys("keymaps 0-1\n")


class Entries(unittest.TestCase):
    def test_what_each_form_of_entry_types(self):
        rows = [("+U+007a", "z"), ("U+00df", "\xdf"), ("0x0b79", "y"), ("0x002d", "-"),
                ("0x0201", None), ("+y", "y"), ("minus", "-"), ("Control_y", CTRL_Y),
                ("Return", "\n"), ("dead_acute", None), ("KP_Subtract", None)]
        for symbol, character in rows:
            with self.subTest(symbol=symbol):
                self.assertEqual(character_of(symbol), character)


class UsLayout(unittest.TestCase):
    def test_qemu_names_of_a_us_keyboard(self):
        layout = Layout.us()
        self.assertEqual(layout.keys("y"), [{"type": "qcode", "data": "y"}])
        self.assertEqual(layout.keys(CTRL_Y), [{"type": "qcode", "data": "ctrl"},
                                               {"type": "qcode", "data": "y"}])
        self.assertEqual(layout.keys(":"), [{"type": "qcode", "data": "shift"},
                                            {"type": "qcode", "data": "semicolon"}])


if __name__ == "__main__":
    unittest.main()
