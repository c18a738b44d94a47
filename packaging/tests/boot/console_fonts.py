"""The font of the guest's first console as the kernel hands it out, read inside by the test
image's boot-test-read-font, and the font files console-setup loads, for the checks to compare
glyph by glyph."""

import gzip
import hashlib
import os
import re

from boots import HERE

# The files the font guests get: the reader, and Debian's default console font.
READER_OVERLAY = os.path.join(HERE, "overlays", "font-reader")
FIXED_OVERLAY = os.path.join(HERE, "overlays", "fixed-font")
GLYPH_ROWS = 32  # the kernel hands every glyph out as 32 rows, whatever its height
# The frame's double lines and, for each, the single line a font without them shows.
DOUBLE_AND_SINGLE = {"═": "─", "║": "│", "╔": "┌", "╗": "┐", "╚": "└", "╝": "┘"}
# Where code page 437 has them, as the kernel's own font does.
CP437 = {"═": 0xCD, "║": 0xBA, "╔": 0xC9, "╗": 0xBB, "╚": 0xC8, "╝": 0xBC, "─": 0xC4,
         "│": 0xB3, "┌": 0xDA, "┐": 0xBF, "└": 0xC0, "┘": 0xD9}


class Font:
    def __init__(self, width, height, count, glyphs, pairs):
        self.width, self.height, self.count = width, height, count
        self.row_bytes = (width + 7) // 8
        self.glyphs = glyphs
        self.map = sorted(pairs)  # (code point, glyph); the kernel's order is its own

    def glyph(self, index):
        """The glyph's rows of its height, without the padding to 32."""
        size = GLYPH_ROWS * self.row_bytes
        return self.glyphs[index * size:index * size + self.height * self.row_bytes]

    def glyph_of(self, character):
        """The glyph the map shows the character with, or None."""
        found = [glyph for point, glyph in self.map if point == ord(character)]
        return found[0] if found else None

    def bitmap_of(self, character):
        index = self.glyph_of(character)
        return None if index is None else self.glyph(index)

    def digest(self):
        """One hash of the size, every glyph and the map."""
        whole = hashlib.sha256(f"{self.width}x{self.height}x{self.count}".encode())
        whole.update(self.glyphs)
        whole.update(b"".join(p.to_bytes(2, "little") + g.to_bytes(2, "little")
                              for p, g in self.map))
        return whole.hexdigest()[:16]

    def describe(self):
        return (f"{self.width}x{self.height}, {self.count} glyphs, {len(self.map)} map entries, "
                f"sha256 {self.digest()}")

    def double_line_faults(self):
        """The frame's double lines the font cannot show apart from the single ones."""
        found = []
        for double, single in DOUBLE_AND_SINGLE.items():
            mine, other = self.bitmap_of(double), self.bitmap_of(single)
            if mine is None:
                found.append(f"U+{ord(double):04X} {double} has no glyph")
            elif not any(mine):
                found.append(f"U+{ord(double):04X} {double}'s glyph is blank")
            elif mine == other:
                found.append(f"U+{ord(double):04X} {double} is drawn as {single}")
        return found

    def cp437_faults(self):
        """Where the map is not code page 437's for the frame's characters."""
        return [f"U+{ord(c):04X} {c} on glyph {self.glyph_of(c)}, not {glyph}"
                for c, glyph in CP437.items() if self.glyph_of(c) != glyph]


def read_font(shell, tty="/dev/tty1"):
    said = shell.output(f"boot-test-read-font {tty} /tmp/font.glyphs /tmp/font.map").split()
    width, height, count, pairs = (int(word) for word in said)
    glyphs = shell.read_file("/tmp/font.glyphs")
    raw = shell.read_file("/tmp/font.map")
    if len(raw) != 4 * pairs:
        raise ValueError(f"{len(raw)} bytes of map for {pairs} entries")
    entries = [(int.from_bytes(raw[i:i + 2], "little"), int.from_bytes(raw[i + 2:i + 4], "little"))
               for i in range(0, len(raw), 4)]
    return Font(width, height, count, glyphs, entries)


def psf_glyphs(data):
    """A PSF file's size and its glyphs, each as the kernel hands it out (32 rows)."""
    if data[:2] == b"\x36\x04":  # PSF 1: 8 pixels wide
        count = 512 if data[2] & 1 else 256
        height, width, header, size = data[3], 8, 4, data[3]
    elif data[:4] == b"\x72\xb5\x4a\x86":
        header, _, count, size, height, width = (int.from_bytes(data[i:i + 4], "little")
                                                  for i in range(8, 32, 4))
    else:
        raise ValueError("not a PSF font")
    row_bytes = (width + 7) // 8
    glyphs = b"".join(data[header + i * size:header + (i + 1) * size]
                      + bytes((GLYPH_ROWS - height) * row_bytes) for i in range(count))
    return width, height, count, glyphs


def loaded_font_file(shell):
    """The font file console-setup's saved script loads on tty1, and its contents."""
    script = shell.output("cat /etc/console-setup/cached_setup_font.sh")
    found = re.search(r"setfont '([^']+\.psf(?:\.gz)?)'", script)
    if not found:
        raise ValueError(f"console-setup loads no font file:\n{script}")
    return found.group(1), gzip.decompress(shell.read_file(found.group(1)))
