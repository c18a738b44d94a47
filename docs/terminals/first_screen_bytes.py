#!/usr/bin/env python3
"""Bytes halvoren --dry-run writes until its first screen is complete (output quiet 300 ms),
in a pseudo-terminal of 80 x 25, for a TERM and COLORTERM. Usage: first_screen_bytes.py
HALVOREN TERM [COLORTERM]. Runs the program without the right to set the clock."""
import os, pty, select, signal, struct, sys, time, fcntl, termios

program, term = sys.argv[1], sys.argv[2]
env = {"PATH": "/usr/bin:/bin", "TERM": term, "LANG": "C.UTF-8", "TZ": "UTC"}
if len(sys.argv) > 3:
    env["COLORTERM"] = sys.argv[3]
pid, fd = pty.fork()
if pid == 0:
    fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    os.execve("/usr/bin/setpriv", ["setpriv", "--bounding-set", "-sys_time", "--inh-caps",
                                   "-sys_time", program, "--dry-run"], env)
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
out = b""
last = time.monotonic()
while time.monotonic() - last < 0.3:
    r, _, _ = select.select([fd], [], [], 0.05)
    if r:
        try:
            data = os.read(fd, 65536)
        except OSError:
            break
        if not data:
            break
        out += data
        last = time.monotonic()
os.kill(pid, signal.SIGTERM)
os.waitpid(pid, 0)
print(len(out), "bytes", "38;2 sent" if b"38;2;" in out else "palette")
