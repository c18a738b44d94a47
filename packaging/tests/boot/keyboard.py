"""The keys the test presses for the characters it types. A guest's keyboard is a PC's, read
through the guest's own keymap: the US one unless the guest says otherwise, and then the layout
is learned from the keymap the guest's kernel has (dumpkeys), so that each character is typed on
the key that gives it there, as an operator at that keyboard types it."""

import re

# The modifier tables of a Linux keymap that the test uses, by their number in the keymap.
PLAIN, SHIFT, CONTROL = 0, 1, 4
_MODIFIER_KEYS = {PLAIN: [], SHIFT: ["shift"], CONTROL: ["ctrl"]}

# The names dumpkeys gives the characters the test types, where it gives no U+ code.
_NAMES = {"zero": "0", "one": "1", "two": "2", "three": "3", "four": "4", "five": "5",
          "six": "6", "seven": "7", "eight": "8", "nine": "9", "minus": "-", "period": ".",
          "colon": ":", "slash": "/", "space": " ", "Return": "\n", "nul": "\0"}

# QEMU's names for the keys of a US keyboard, for the characters the test types.
_US_KEYS = {"-": ["minus"], ".": ["dot"], ":": ["shift", "semicolon"], "/": ["slash"],
            " ": ["spc"], "\n": ["ret"]}


def character_of(symbol):
    """The character a keymap's entry types, or None (a dead key, a function, nothing)."""
    symbol = symbol.lstrip("+")
    if re.fullmatch(r"U\+[0-9a-fA-F]{4}", symbol):
        return chr(int(symbol[2:], 16))
    if re.fullmatch(r"0x[0-9a-fA-F]{4}", symbol):
        value = int(symbol, 16)
        # Only the Latin-1 and letter types (0x00, 0x0b) are characters.
        return chr(value & 0xFF) if value >> 8 in (0x00, 0x0B) else None
    if len(symbol) == 1:
        return symbol
    if re.fullmatch(r"Control_[a-z]", symbol):
        return chr(ord(symbol[-1]) & 0x1F)
    return _NAMES.get(symbol)


def _keymap_numbers(listed):
    """`keymaps 0-2,4-6,8` as its list of numbers, in the order of the columns."""
    numbers = []
    for span in listed.split(","):
        first, _, last = span.partition("-")
        numbers.extend(range(int(first), int(last or first) + 1))
    return numbers


class Layout:
    """Which keys give each character: QMP key values, modifiers first."""

    def __init__(self, keys, name):
        self._keys = keys
        self.name = name

    def keys(self, character):
        if character not in self._keys:
            raise KeyError(f"no key on the {self.name} keyboard types {character!r}")
        return self._keys[character]

    def keycode(self, character):
        """The Linux keycode of the key that types the character (without its modifiers)."""
        return self._keys[character][-1]["data"]

    @classmethod
    def us(cls):
        keys = {}
        for character in "0123456789abcdefghijklmnopqrstuvwxyz":
            keys[character] = [character]
            if character.isalpha():
                keys[character.upper()] = ["shift", character]
                keys[chr(ord(character) & 0x1F)] = ["ctrl", character]
        keys.update(_US_KEYS)
        return cls({c: [{"type": "qcode", "data": n} for n in names]
                    for c, names in keys.items()}, "US")

    @classmethod
    def from_dumpkeys(cls, text, name="guest's"):
        """The layout of `dumpkeys --full-table`: each character on the key, and with the fewest
        modifiers, that gives it (plain before Shift before Control)."""
        columns = None
        found = {}
        for line in text.splitlines():
            words = line.split()
            if words[:1] == ["keymaps"]:
                columns = _keymap_numbers(words[1])
            elif len(words) > 3 and words[0] == "keycode" and words[2] == "=":
                if columns is None:
                    raise ValueError("dumpkeys gave no keymaps line before its keys")
                keycode = int(words[1])
                for column, symbol in zip(columns, words[3:]):
                    character = character_of(symbol)
                    if column not in _MODIFIER_KEYS or character is None:
                        continue
                    rank = (list(_MODIFIER_KEYS).index(column), keycode)
                    if character not in found or rank < found[character][0]:
                        found[character] = (rank, column, keycode)
        if not found:
            raise ValueError("dumpkeys gave no keys:\n" + text[:400])
        return cls({c: [{"type": "qcode", "data": m} for m in _MODIFIER_KEYS[column]]
                    + [{"type": "number", "data": keycode}]
                    for c, (_, column, keycode) in found.items()}, name)


def learn(shell, console="/dev/tty1"):
    """The layout of the keymap the guest's kernel has now."""
    return Layout.from_dumpkeys(shell.output(f"dumpkeys --full-table -C {console}"))


# The editor's key that clears the field, typed before each date and time.
CTRL_Y = "\x19"
