#!/usr/bin/env python3
"""A whole dry run of the program on a VT100, VT102 or VT220, read by pyte, a strict parser
that stops at a sequence it does not know: the take-over, the first screen, an update, a
repaint, the hand-back, and the login prompt that follows must all show.

Usage: strict_parser_run.py HALVOREN [TERM...]. Exits 77 (skipped) without pyte or setpriv.
"""

import concurrent.futures
import os
import pty
import select
import shutil
import signal
import struct
import sys
import time

try:
    import pyte
except ImportError:
    print("pyte is not installed", file=sys.stderr)
    sys.exit(77)

ROWS, COLUMNS = 25, 80
LOGIN = "login: "


def read_for(fd, seconds, output):
    """Reads what the program writes for a while, or until it ends; false once it ended."""
    end = time.monotonic() + seconds
    while (left := end - time.monotonic()) > 0:
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            return False
        if not chunk:
            return False
        output.extend(chunk)
    return True


def read_until_quiet(fd, output, quiet=0.15, most=3.0):
    """Reads until the program has written something and then nothing for `quiet` seconds;
    false once it ended."""
    end = time.monotonic() + most
    while time.monotonic() < end:
        before = len(output)
        if not read_for(fd, quiet, output):
            return False
        if before > 0 and len(output) == before:
            return True
    return True


def start(program, term, lang):
    pid, fd = pty.fork()
    if pid == 0:
        import fcntl
        import termios

        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        env = {"TERM": term, "LANG": lang, "LC_ALL": lang, "PATH": "/usr/bin:/bin"}
        # Never with the right to set the clock, whatever the dry run does.
        os.execve(
            shutil.which("setpriv"),
            ["setpriv", "--bounding-set", "-sys_time", "--inh-caps", "-sys_time", program,
             "--dry-run"],
            env,
        )
    return pid, fd


# The run, key by key, and what the screen shows once the program has taken each: the first
# screen; the time step (an update); the same after Ctrl+L (a repaint); the finish; the end.
STEPS = [
    (b"", "the first screen", "correct Date:"),
    (b"\r", "the time step", "correct Time:"),
    (b"\x0c", "the repaint", "correct Time:"),
    (b"\r", "the finish", "correct Time:"),
    (b"x", "the hand-back", "would now read"),
]


def check(program, term, lang):
    name = f"TERM={term} LANG={lang}"
    screen = pyte.Screen(COLUMNS, ROWS)
    stream = pyte.ByteStream(screen)
    stream.use_utf8 = lang != "C"
    pid, fd = start(program, term, lang)
    failures = []
    ended = False
    total = 0
    for key, what, text in STEPS:
        output = bytearray()
        os.write(fd, key)
        if key == STEPS[-1][0]:
            ended = not read_for(fd, 5, output)
        else:
            read_until_quiet(fd, output)
        total += len(output)
        try:
            stream.feed(bytes(output))
        except Exception as error:  # pyte's parser is dead from here on: it shows no more
            failures.append(f"pyte stopped reading at {what}: {error}")
            break
        shown = "\n".join(screen.display)
        if text not in shown:
            failures.append(f"{what} does not show {text!r}")
        if what == "the first screen" and lang == "C":
            if not all(ch in shown for ch in "─│┌┐└┘"):
                failures.append("no frame drawn from the line drawing set")
    if not ended:
        os.kill(pid, signal.SIGKILL)
    os.close(fd)
    _, status = os.waitpid(pid, 0)
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        failures.append(f"the run ended with status {status:#x}")
    # The getty's prompt on the line after what the program left, as it writes it.
    try:
        stream.feed(b"\r\n" + LOGIN.encode())
    except Exception as error:
        failures.append(f"pyte stopped reading: {error}")
    lines = screen.display
    if not lines[screen.cursor.y].startswith(LOGIN) or screen.cursor.x != len(LOGIN):
        failures.append(f"the prompt does not show where the cursor is, row {screen.cursor.y + 1}")
    if failures:
        print(f"FAIL {name}: " + "; ".join(failures), file=sys.stderr)
        print("\n".join(f"{n + 1:2} |{line}|" for n, line in enumerate(lines)), file=sys.stderr)
        return False
    print(f"ok {name}: {total} bytes, the prompt on row {screen.cursor.y + 1}")
    return True


def main():
    if shutil.which("setpriv") is None:
        print("setpriv is not installed", file=sys.stderr)
        return 77
    program = sys.argv[1]
    # Each terminal with DEC's line drawing, and the VT220 also in UTF-8.
    runs = [(term, "C") for term in sys.argv[2:] or ["vt100", "vt102", "vt220"]]
    runs.append((runs[-1][0], "C.UTF-8"))
    # The runs side by side: each waits mostly for the program to go quiet.
    with concurrent.futures.ThreadPoolExecutor(len(runs)) as pool:
        results = list(pool.map(lambda run: check(program, *run), runs))
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
