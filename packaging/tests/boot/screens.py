"""Screens of the guest's first virtual console, cell by cell, against the pictures that the
end-to-end tests make of the program in their terminal emulator (docs/screens/*.svg).

A cell is (character, foreground, background) in PC colour numbers, the numbers the VGA text
mode keeps in each cell's attribute byte and the program's own colour numbers.
"""

import xml.etree.ElementTree as ElementTree

ROWS, COLUMNS = 25, 80
CELL_WIDTH, CELL_HEIGHT, BASELINE = 9, 18, 14  # as the pictures are drawn

# The pictures' palette, in ANSI order (tools/screens/cga_palette.cpp).
_ANSI_PALETTE = ["#000000", "#AA0000", "#00AA00", "#AA5500", "#0000AA", "#AA00AA", "#00AAAA",
                 "#AAAAAA", "#555555", "#FF5555", "#55FF55", "#FFFF55", "#5555FF", "#FF55FF",
                 "#55FFFF", "#FFFFFF"]


def pc_color(hex_color):
    """ANSI order puts red first, the PC's order blue: swap those two bits."""
    ansi = _ANSI_PALETTE.index(hex_color.upper())
    return (ansi & 0b1010) | ((ansi & 1) << 2) | ((ansi & 4) >> 2)


class Screen:
    def __init__(self, cells, cursor=None):
        self.cells = cells  # [row][column] of (character, foreground, background)
        self.cursor = cursor  # (row, column), 1-based, or None

    def row_text(self, row):
        return "".join(cell[0] for cell in self.cells[row - 1])

    def text(self):
        return "\n".join(self.row_text(row) for row in range(1, len(self.cells) + 1))

    def put(self, row, column, text, foreground, background):
        for offset, character in enumerate(text):
            self.cells[row - 1][column - 1 + offset] = (character, foreground, background)

    def copy(self):
        return Screen([list(row) for row in self.cells], self.cursor)


def from_svg(path):
    """The screen a picture shows: the background rectangles, then the runs of text."""
    svg = "{http://www.w3.org/2000/svg}"
    root = ElementTree.parse(path).getroot()
    cells = [[(" ", 7, 0) for _ in range(COLUMNS)] for _ in range(ROWS)]
    cursor = None
    for element in root:
        if element.tag == svg + "rect":
            x, y = int(element.get("x")), int(element.get("y"))
            if element.get("class") == "cursor":
                cursor = (y // CELL_HEIGHT + 1, x // CELL_WIDTH + 1)
                continue
            background = pc_color(element.get("fill"))
            for row in range(y // CELL_HEIGHT, (y + int(element.get("height"))) // CELL_HEIGHT):
                for column in range(x // CELL_WIDTH,
                                    (x + int(element.get("width"))) // CELL_WIDTH):
                    cells[row][column] = (" ", 7, background)
        elif element.tag == svg + "text":
            row = (int(element.get("y")) - BASELINE) // CELL_HEIGHT
            foreground = pc_color(element.get("fill"))
            for x, character in zip(element.get("x").split(), element.text):
                column = int(x) // CELL_WIDTH
                cells[row][column] = (character, foreground, cells[row][column][2])
    return Screen(cells, cursor)


def from_console(vcsa, vcsu, size=(ROWS, COLUMNS)):
    """The screen of a virtual console from its screen memory: /dev/vcsaN for the attributes
    and the cursor, /dev/vcsuN for the characters as Unicode. The console must be of the size
    given (rows, columns); of any size with none."""
    rows, columns, x, y = vcsa[0], vcsa[1], vcsa[2], vcsa[3]
    if size is not None and (rows, columns) != size:
        raise ValueError(f"the console is {columns} x {rows}, not {size[1]} x {size[0]}")
    cells = []
    for row in range(rows):
        line = []
        for column in range(columns):
            index = row * columns + column
            attribute = vcsa[4 + 2 * index + 1]
            character = chr(int.from_bytes(vcsu[4 * index:4 * index + 4], "little"))
            # Bit 7 is blink (or, with it off, a bright background): kept in the background so
            # that it shows as a difference.
            line.append((character, attribute & 0x0F, attribute >> 4))
        cells.append(line)
    return Screen(cells, (y + 1, x + 1))


def differences(got, expected, limit=12):
    """How the console differs from the picture, one line per cell. The foreground of a blank
    cannot be seen and is not compared; the character, the background, and the foreground of
    every other character are."""
    found = []
    for row in range(ROWS):
        for column in range(COLUMNS):
            have, want = got.cells[row][column], expected.cells[row][column]
            same = have[0] == want[0] and have[2] == want[2] and (
                want[0] == " " or have[1] == want[1])
            if not same:
                found.append(f"row {row + 1} column {column + 1}: {have!r}, expected {want!r}")
    if len(found) > limit:
        found = found[:limit] + [f"... {len(found)} cells differ in all"]
    return found


def count_differences(got, expected):
    return len(differences(got, expected, limit=ROWS * COLUMNS))
