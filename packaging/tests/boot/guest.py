"""The boot test's virtual machine: QEMU with the guest's own kernel, its VGA text screen, its
keyboard through the monitor (QMP), and a root shell on its serial line.

Nothing here touches the host's clock: the guest's clock is QEMU's emulated one, which starts
at the time given to --rtc and which the guest alone sets.
"""

import base64
import json
import os
import select
import socket
import subprocess
import time

from keyboard import Layout


class GuestError(Exception):
    pass


def connect(path, deadline):
    while True:
        try:
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.connect(path)
            return s
        except OSError:
            s.close()
            if time.monotonic() > deadline:
                raise GuestError(f"QEMU never opened {path}")
            time.sleep(0.1)


class Monitor:
    """QMP: one command at a time, events skipped."""

    def __init__(self, path, deadline):
        self._sock = connect(path, deadline)
        self._buffer = b""
        self._read_message()  # the greeting
        self.command("qmp_capabilities")

    def _read_message(self):
        while b"\n" not in self._buffer:
            chunk = self._sock.recv(65536)
            if not chunk:
                raise GuestError("the QEMU monitor closed")
            self._buffer += chunk
        line, self._buffer = self._buffer.split(b"\n", 1)
        return json.loads(line)

    def command(self, name, **arguments):
        message = {"execute": name}
        if arguments:
            message["arguments"] = arguments
        self._sock.sendall(json.dumps(message).encode() + b"\n")
        while True:
            reply = self._read_message()
            if "return" in reply:
                return reply["return"]
            if "error" in reply:
                raise GuestError(f"QMP {name}: {reply['error']}")

    def close(self):
        self._sock.close()


class SerialShell:
    """The guest's early root shell on a serial line: the first, or the second where the first
    is the guest's console."""

    def __init__(self, path, deadline, tty="ttyS0"):
        self._tty = tty
        self._sock = connect(path, deadline)
        self._sock.setblocking(False)
        self._buffer = b""
        self._count = 0

    def _read_until(self, marker, deadline):
        while marker not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError(f"no {marker!r} from the guest's shell")
            ready, _, _ = select.select([self._sock], [], [], min(left, 1.0))
            if ready:
                chunk = self._sock.recv(65536)
                if not chunk:
                    raise GuestError("the guest's serial line closed")
                # Until stty has run, the line turns each newline into CR LF.
                self._buffer += chunk.replace(b"\r", b"")
        before, self._buffer = self._buffer.split(marker, 1)
        return before

    def wait_ready(self, timeout):
        """Waits until the shell says it is there; then echo and the newline translation are
        switched off."""
        try:
            self._read_until(b"boot-test shell ready\n", time.monotonic() + timeout)
        except TimeoutError:
            raise GuestError("the guest's early shell never came") from None
        self.run(f"stty -echo -onlcr </dev/{self._tty}", timeout=30)
        self._buffer = b""

    def run(self, command, timeout=30, check=True):
        """Runs one shell command; returns (status, output)."""
        self._count += 1
        n = self._count
        line = (f"printf '\\n@B%d@\\n' {n}; {{ {command}\n}} 2>&1 </dev/null; "
                f"printf '\\n@E%d@%d@\\n' {n} $?\n")
        self._sock.sendall(line.encode())
        deadline = time.monotonic() + timeout
        self._read_until(f"\n@B{n}@\n".encode(), deadline)
        output = self._read_until(f"\n@E{n}@".encode(), deadline)
        status = int(self._read_until(b"@\n", deadline))
        text = output.decode(errors="replace").replace("\r", "")
        if check and status != 0:
            raise GuestError(f"in the guest, `{command}` failed ({status}):\n{text}")
        return status, text

    def output(self, command, timeout=30):
        return self.run(command, timeout)[1]

    def read_file(self, path, timeout=30):
        encoded = self.output(f"base64 -w0 {path}", timeout)
        return base64.b64decode(encoded.strip())

    def close(self):
        self._sock.close()


class Machine:
    """hardware, when given, describes another machine than the PC (see arm64.py). With
    serial_console, the first serial line is the guest's console, read by the test as a
    terminal (console.sock), and the test's shell is on the second; with no vga, the guest has
    no screen at all, a headless board's."""

    def __init__(self, workdir, kernel, initrd, disk, append, accel, rtc, log, hardware=None,
                 serial_console=False, vga="std"):
        self.workdir = workdir
        self._qmp_path = os.path.join(workdir, "qmp.sock")
        self._serial_path = os.path.join(workdir, "serial.sock")
        self.console_path = os.path.join(workdir, "console.sock") if serial_console else None
        self.speaker_path = os.path.join(workdir, "speaker.wav")
        command = [
            "qemu-system-x86_64", "-accel", accel, "-m", "1024", "-smp", "2",
            "-kernel", kernel, "-initrd", initrd, "-append", append,
            "-drive", f"file={disk},format=raw,if=virtio,cache=unsafe",
            "-vga", vga, "-display", "none", "-nic", "none", "-no-reboot",
            "-rtc", f"base={rtc},clock=vm",
            # The PC speaker, recorded: the program's refusal tone comes out here.
            "-audiodev", f"wav,id=speaker,path={self.speaker_path}",
            "-machine", "pc,pcspk-audiodev=speaker",
            *(["-serial", f"unix:{self.console_path},server=on,wait=off"]
              if serial_console else []),
            "-serial", f"unix:{self._serial_path},server=on,wait=off",
            "-qmp", f"unix:{self._qmp_path},server=on,wait=off",
        ]
        for path in (self._qmp_path, self._serial_path, self.console_path):
            # A machine before this one on the same disk left its sockets behind.
            if path and os.path.exists(path):
                os.remove(path)
        if hardware:
            command = hardware.command(kernel, initrd, disk, append, accel, rtc,
                                       self._serial_path, self._qmp_path)
        self._log = open(log, "wb")
        self._process = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                         stdout=self._log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 30
        # The console first: what the guest writes before anyone reads the line is lost. Its
        # emulator is needed there alone.
        if serial_console:
            from serial_console import SerialConsole
        self.console = (SerialConsole(connect(self.console_path, deadline),
                                      open(os.path.join(workdir, "console.log"), "wb"))
                        if serial_console else None)
        self.monitor = Monitor(self._qmp_path, deadline)
        self.shell = SerialShell(self._serial_path, deadline,
                                 hardware.serial_line if hardware
                                 else "ttyS1" if serial_console else "ttyS0")
        self.started = time.monotonic()
        # Until the guest's own keymap is learned (keyboard.learn), a US keyboard's.
        self.layout = Layout.us()

    def seconds(self):
        """Seconds since QEMU started."""
        return time.monotonic() - self.started

    def type(self, text, pause=0.15):
        """Types each character on the key of the guest's layout that gives it (a control
        character with Ctrl: "\x19" is Ctrl+Y)."""
        for character in text:
            self._send(self.layout.keys(character), pause)

    def press(self, names, pause=0.15):
        """Presses keys by QEMU's names for them, as they lie (Enter, the arrows, Space)."""
        self._send([{"type": "qcode", "data": name} for name in names], pause)

    def _send(self, keys, pause):
        self.monitor.command("send-key", keys=keys, **{"hold-time": 60})
        time.sleep(pause)

    def speaker_sound(self):
        """How many bytes of the speaker's recording so far are not silence."""
        with open(self.speaker_path, "rb") as recording:
            samples = recording.read()[44:]  # after the WAV header
        return len(samples) - samples.count(0)

    def screendump(self, path):
        self.monitor.command("screendump", filename=path, format="png")

    def reset_hard(self):
        """The reset button: the guest starts again at once, without shutting down, and its
        clock keeps running."""
        # -no-reboot would make the reset a power-off.
        self.monitor.command("set-action", reboot="reset")
        self.monitor.command("system_reset")

    def wait_powered_off(self, timeout):
        try:
            self._process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise GuestError(f"the guest did not power off within {timeout} s") from None

    def running(self):
        return self._process.poll() is None

    def stop(self):
        if self.running():
            try:
                self.monitor.command("quit")
            except (GuestError, OSError):
                pass
            try:
                self._process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
        self.monitor.close()
        self.shell.close()
        if self.console is not None:
            self.console.close()
        self._log.close()
