"""The boot test's checks: their verdicts, their record, and a guest's table of them run in
order."""

import threading
import time
import traceback


class Verdict:
    """One check's outcome: whether it passed, what to show when it did not, the values its
    name shows, and a report to print after its line."""

    def __init__(self, ok, detail="", report=None, **shown):
        self.ok = bool(ok)
        self.detail = detail
        self.report = report
        self.shown = shown


class _Shown(dict):
    """A check's values for its name; one it never found shows as '?'."""

    def __missing__(self, key):
        return "?"


class Checks:
    """The checks' results; the guests run side by side and report here."""

    def __init__(self):
        self.passed = 0
        self.failed = []
        self.skipped = []
        self._lock = threading.Lock()

    def record(self, name, verdict):
        name = name.format_map(_Shown(verdict.shown))
        with self._lock:
            if verdict.ok:
                self.passed += 1
                print(f"ok   {name}", flush=True)
            else:
                self.failed.append(name)
                print(f"FAIL {name}" + (f"\n{verdict.detail}" if verdict.detail else ""),
                      flush=True)
            if verdict.report is not None:
                print(verdict.report, flush=True)
        return verdict.ok


    def skip(self, name, why):
        """A check that cannot run here: neither passed nor failed, with the reason."""
        name = name.format_map(_Shown())
        with self._lock:
            self.skipped.append(name)
            print(f"skip {name} ({why})", flush=True)


def run_table(checks, table, context):
    """Runs one guest's checks in order. A check that raises fails, and so does every check
    after it, unrun: the guest is then in no known state. Returns the check that broke off."""
    broke = None
    for name, check in table:
        if broke is not None:
            checks.record(name, Verdict(False, f"not run: the guest broke off at {broke!r}"))
            continue
        try:
            verdict = check(context)
        except Exception:  # a guest that broke off: a failure, with what it said
            verdict = Verdict(False, traceback.format_exc())
            broke = name
        checks.record(name, verdict)
    return broke


def fail_unrun(checks, table, why):
    """The checks of a guest that never got as far as them."""
    for index, (name, _) in enumerate(table):
        checks.record(name, Verdict(False, why if index == 0 else "not run (see above)"))


def note(text):
    print(f"     {text}", flush=True)


def wait_until(condition, timeout, poll=0.5):
    """Whether the condition came true within the timeout."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(poll)
    return True


def skip_unrun(checks, table, why):
    """The checks of a guest that is not booted, with the reason."""
    for name, _ in table:
        checks.skip(name, why)
