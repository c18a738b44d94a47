"""The guest's console on a serial line as its operator sees it: what the guest writes there
fed to a terminal emulator (pyte) of 80 x 24, the operator's keys written as the line's bytes."""

import select
import threading
import time

import pyte

import screens

ROWS, COLUMNS = 24, 80
# pyte's colour names in ANSI order, the bright ones 8 on.
_ANSI_NAMES = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]


def _ansi(color, bold, default):
    if color == "default":
        return default
    if color in _ANSI_NAMES:
        return _ANSI_NAMES.index(color) + (8 if bold else 0)
    if color.startswith("bright") and color[6:] in _ANSI_NAMES:
        return _ANSI_NAMES.index(color[6:]) + 8
    # Given as red, green and blue: the nearest of the pictures' palette is not needed here.
    return -1


def pc_of_ansi(ansi):
    return ansi if ansi < 0 else (ansi & 0b1010) | ((ansi & 1) << 2) | ((ansi & 4) >> 2)


class _Terminal(pyte.Screen):
    """pyte's screen, erasing as the terminals on serial lines do: every cell of the range, in
    the colours set (pyte's own erases only the cells ever written); and taking xterm's restore
    of its private modes (CSI ? Pm r), which pyte's parser hands to set_margins, as nothing."""

    def set_margins(self, *args, **kwargs):
        if not kwargs.get("private"):
            super().set_margins(*args)

    def erase_in_display(self, how=0, *args, **kwargs):
        if how == 0:
            self.erase_in_line(0)
            rows = range(self.cursor.y + 1, self.lines)
        elif how == 1:
            self.erase_in_line(1)
            rows = range(self.cursor.y)
        else:
            rows = range(self.lines)
        self.dirty.update(rows)
        for y in rows:
            for x in range(self.columns):
                self.buffer[y][x] = self.cursor.attrs

    def erase_in_line(self, how=0, private=False):
        columns = {0: range(self.cursor.x, self.columns), 1: range(self.cursor.x + 1),
                   2: range(self.columns)}.get(how, range(0))
        self.dirty.add(self.cursor.y)
        for x in columns:
            self.buffer[self.cursor.y][x] = self.cursor.attrs


class SerialConsole:
    """Read all the time, as a terminal on the line is, so that the guest never waits for the
    line; `log`, where given, gets every byte as it comes."""

    def __init__(self, sock, log=None):
        self._sock = sock
        self.emulator = _Terminal(COLUMNS, ROWS)
        self._stream = pyte.ByteStream(self.emulator)
        self.raw = bytearray()
        self._log = log
        self.errors = []  # what the emulator could not take, in words
        self._lock = threading.Lock()
        self._closed = False
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        while not self._closed:
            ready, _, _ = select.select([self._sock], [], [], 0.2)
            if not ready:
                continue
            try:
                chunk = self._sock.recv(65536)
            except OSError:
                return
            if not chunk:
                return
            with self._lock:
                self.raw += chunk
                # The line is read on whatever the emulator makes of it: a guest whose line
                # nobody reads waits for good.
                try:
                    self._stream.feed(chunk)
                except Exception as error:  # noqa: BLE001
                    self.errors.append(repr(error))
            if self._log is not None:
                self._log.write(chunk)
                self._log.flush()

    def pump(self, wait=0.0):
        """Gives the reader the time to take in what is on its way."""
        time.sleep(wait)

    def type(self, data, pause=0.05):
        """Writes the bytes, as the keys of a terminal on the line send them."""
        self._sock.sendall(data)
        time.sleep(pause)

    def screen(self):
        """What the line shows, as a screen of the pictures' kind (PC colours), 24 rows."""
        with self._lock:
            return self._screen()

    def _screen(self):
        cells = []
        for row in range(ROWS):
            line = []
            for column in range(COLUMNS):
                char = self.emulator.buffer[row][column]
                foreground = _ansi(char.fg, char.bold, 7)
                background = _ansi(char.bg, False, 0)
                if char.reverse:
                    foreground, background = background, foreground
                line.append((char.data or " ", pc_of_ansi(foreground), pc_of_ansi(background)))
            cells.append(line)
        cursor = self.emulator.cursor
        return screens.Screen(cells, (cursor.y + 1, cursor.x + 1))

    def text(self):
        with self._lock:
            return "\n".join(self.emulator.display)

    def wait_for(self, shown, timeout, still=0.0):
        """Takes in output until shown(screen) holds and the line has been quiet for `still`
        seconds (a repaint at 115200 baud takes a quarter of a second, and what it shows first
        is only its first rows); the screen then, and whether it came."""
        deadline = time.monotonic() + timeout
        while True:
            with self._lock:
                screen, length = self._screen(), len(self.raw)
            if shown(screen) and self._quiet_since(length, still):
                return self.screen(), True
            left = deadline - time.monotonic()
            if left <= 0:
                return screen, False
            time.sleep(min(left, 0.2))

    def _quiet_since(self, length, still):
        time.sleep(still)
        with self._lock:
            return len(self.raw) == length

    def close(self):
        self._closed = True
        self._reader.join(timeout=2)
        self._sock.close()
        if self._log is not None:
            self._log.close()
