"""The guest's first console whatever its size (a framebuffer's is larger than 80 x 25): read
from its screen memory, the form's place on it, and the form and its margins compared with a
picture."""

import screens
from checks import Verdict
from guest import GuestError
from tty1 import await_faultless, await_screen, wait_for_screen


def read_console(machine):
    """The whole of tty1, its size from the screen memory's header."""
    vcsa = machine.shell.read_file("/dev/vcsa1")
    vcsu = machine.shell.read_file("/dev/vcsu1")
    rows, columns = vcsa[0], vcsa[1]
    if len(vcsa) != 4 + 2 * rows * columns or len(vcsu) != 4 * rows * columns:
        raise GuestError(f"tty1 changed size between its reads ({columns} x {rows})")
    return screens.from_console(vcsa, vcsu, size=None)


def size(screen):
    return len(screen.cells), len(screen.cells[0])


def form_place(screen):
    """Where the 80 x 25 form's top left cell is (0-based row, column): in the middle, the odd
    cell above and left."""
    rows, columns = size(screen)
    return max(rows - screens.ROWS, 0) // 2, max(columns - screens.COLUMNS, 0) // 2


def form_part(screen):
    """The 80 x 25 cells at the form's place, the cursor counted from there."""
    top, left = form_place(screen)
    cells = [list(row[left:left + screens.COLUMNS])
             for row in screen.cells[top:top + screens.ROWS]]
    cursor = screen.cursor and (screen.cursor[0] - top, screen.cursor[1] - left)
    return screens.Screen(cells, cursor)


def margin_faults(screen, background, limit=12):
    """Every cell outside the form that is not a blank in the background's colour."""
    top, left = form_place(screen)
    found = []
    for row, line in enumerate(screen.cells):
        for column, (character, _, back) in enumerate(line):
            inside = (top <= row < top + screens.ROWS and left <= column < left + screens.COLUMNS)
            if not inside and (character != " " or back != background):
                found.append(f"margin row {row + 1} column {column + 1}: "
                             f"{(character, back)!r}, expected blank on {background}")
    if len(found) > limit:
        found = found[:limit] + [f"... {len(found)} margin cells differ in all"]
    return found


def placed_faults(screen, picture, cursor=True):
    """How the console differs from the picture at the form's place with blank margins in the
    colour of the picture's top left cell (the colour the screen was cleared in)."""
    part = form_part(screen)
    found = screens.differences(part, picture)
    if cursor and picture.cursor and part.cursor != picture.cursor:
        found.append(f"cursor at {part.cursor} of the form, expected {picture.cursor}")
    return found + margin_faults(screen, picture.cells[0][0][2])


def await_console(machine, shown, timeout):
    """tty1 of any size once it shows what shown() looks for, as tty1.await_screen."""
    return await_screen(machine, shown, timeout, read_console)


def wait_for_console(machine, what, shown, timeout):
    return wait_for_screen(machine, what, shown, timeout, read_console)


def form_shows(text):
    """Whether the form's part of the console shows text anywhere."""
    return lambda screen: text in form_part(screen).text()


def await_placed(machine, picture, timeout, cursor=True):
    return await_faultless(machine, lambda s: placed_faults(s, picture, cursor), timeout,
                           read_console)


def placed_verdict(screen, picture, cursor=True, **shown):
    found = placed_faults(screen, picture, cursor)
    rows, columns = size(screen)
    top, left = form_place(screen)
    return Verdict(not found, "\n".join(found) + "\n" + screen.text(), columns=columns,
                   rows=rows, top=top + 1, left=left + 1, **shown)
