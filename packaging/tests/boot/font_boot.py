"""The boots with Debian's default console font (Fixed), in VGA text mode and on a
framebuffer: while the form is up the console has a font that draws its double frames and keeps
the bright colours (256 glyphs at most), and after it the operator's font and map are back."""

import time

from boots import FORM_TIMEOUT, STEP_TIMEOUT, indented
from checks import Verdict, note, wait_until
from console_fonts import FIXED_OVERLAY, READER_OVERLAY, loaded_font_file, psf_glyphs, read_font
from framebuffer_boot import error_screen_whole, login_after_confirming, restart_centred
from whole_console import await_placed, form_part, placed_verdict, wait_for_console

FONT_EXTRAS = [f"--files={READER_OVERLAY}", f"--files={FIXED_OVERLAY}"]
# The title's frame and name: bright yellow on blue.
TITLE_ATTRIBUTE = 0x1E


def console_setup_loaded_fixed(boot):
    wait_for_console(boot.machine, "the date step", lambda s: "Date:" in s.text(), FORM_TIMEOUT)
    path, data = loaded_font_file(boot.shell)
    boot.fixed = psf_glyphs(data)
    state = boot.shell.output("systemctl is-active console-setup.service").strip()
    order = boot.shell.output(
        "systemctl show -P ExecMainExitTimestampMonotonic console-setup.service; "
        "systemctl show -P ExecMainStartTimestampMonotonic halvoren.service").split()
    before = len(order) == 2 and 0 < int(order[0]) <= int(order[1])
    width, height, count, _ = boot.fixed
    return Verdict("Fixed" in path and state == "active" and before,
                   f"{state}, console-setup ended, halvoren started (µs): {order}",
                   file=path.rsplit("/", 1)[1], size=f"{width}x{height}, {count} glyphs")


def title_attributes(screen, picture):
    """The attributes of the cells that the picture draws bright yellow (the title box)."""
    part = form_part(screen)
    return {part.cells[row][column][1] | part.cells[row][column][2] << 4
            for row, line in enumerate(picture.cells) for column, cell in enumerate(line)
            if cell[1] == 14 and cell[0] != " "}


def form_with_fixed(shot):
    def check(boot):
        screen = await_placed(boot.machine, boot.pictures["title"], STEP_TIMEOUT)
        boot.shot(shot)
        title = title_attributes(screen, boot.pictures["title"])
        verdict = placed_verdict(screen, boot.pictures["title"])
        verdict.ok = verdict.ok and title == {TITLE_ATTRIBUTE}
        verdict.shown["title"] = " ".join(f"{a:#04x}" for a in sorted(title))
        return verdict
    check.__name__ = "form_with_fixed"
    return check


def form_font_while_up(on_framebuffer):
    def check(boot):
        font = boot.form_font = read_font(boot.shell)
        found = font.double_line_faults() + font.cp437_faults()
        if font.count > 256:
            found.append(f"{font.count} glyphs: the intensity bit is the glyph's ninth")
        if on_framebuffer and (font.width, font.height, font.count) != (8, 16, 256):
            found.append("not the kernel's own 8 x 16 font")
        if not on_framebuffer:
            # The letters and digits are the operator's own.
            for character in "Aa0":
                index = font.glyph_of(character)
                if index is None or font.glyph(index) not in fixed_bitmaps(boot.fixed):
                    found.append(f"{character} is not drawn as the operator's font draws it")
        return Verdict(not found, "\n".join(found), font=font.describe())
    check.__name__ = "form_font_while_up"
    return check


def fixed_bitmaps(fixed):
    width, height, count, glyphs = fixed
    size = 32 * ((width + 7) // 8)
    return {glyphs[i * size:i * size + height * ((width + 7) // 8)] for i in range(count)}


def font_kept_through_error(boot):
    font = read_font(boot.shell)
    return Verdict(font.digest() == boot.form_font.digest(), font.describe(),
                   font=font.describe())


def operator_font_back(boot):
    font = boot.after_font = read_font(boot.shell)
    width, height, count, glyphs = boot.fixed
    found = []
    if (font.width, font.height, font.count) != (width, height, count):
        found.append(f"{font.width}x{font.height}, {font.count} glyphs, the file's "
                     f"{width}x{height}, {count}")
    elif font.glyphs != glyphs:
        differing = sum(font.glyph(i) != glyphs[i * 32 * font.row_bytes:
                                                (i * 32 + height) * font.row_bytes]
                        for i in range(count))
        found.append(f"{differing} glyphs differ from the file's")
    if font.digest() == boot.form_font.digest():
        found.append("still the form's font")
    return Verdict(not found, "\n".join(found), font=font.describe())


def same_as_console_setup_loads(boot):
    # console-setup's own script loads the operator's font again: what the boot had before.
    boot.shell.output("sh /etc/console-setup/cached_setup_font.sh")
    font = read_font(boot.shell)
    after = boot.after_font
    found = []
    if font.glyphs != after.glyphs:
        found.append("the glyphs differ")
    if font.map != after.map:
        missing = sorted(set(font.map) - set(after.map))[:8]
        extra = sorted(set(after.map) - set(font.map))[:8]
        found.append(f"the maps differ: missing after the form {missing}, extra {extra}")
    report = indented("the fonts:", "\n".join([f"during the form: {boot.form_font.describe()}",
                                               f"after the form:  {after.describe()}",
                                               f"console-setup's: {font.describe()}"]))
    return Verdict(not found and font.digest() == after.digest(), "\n".join(found),
                   report=report, font=font.describe())


def killed_font_back(boot):
    """The next boot's form killed outright: the unit's own stop gives the font back."""
    began = time.monotonic()
    boot.reset_hard()
    # The form shows the date confirmed in the first boot, not the picture's.
    wait_for_console(boot.machine, "the next boot's date step", lambda s: "Date:" in s.text(),
                     FORM_TIMEOUT)
    wait_until(lambda: boot.shell.run("test -e /run/halvoren/font-tty1", check=False)[0] == 0,
               STEP_TIMEOUT)
    note(f"the next boot's form is up {time.monotonic() - began:.0f} s after the reset")
    during = read_font(boot.shell)
    kept = boot.shell.output("ls /run/halvoren").split()
    boot.shell.output("systemctl kill --signal=KILL halvoren.service")
    killed = time.monotonic()
    stopped = wait_until(lambda: boot.shell.output(
        "systemctl is-active halvoren.service || true").strip() == "failed", STEP_TIMEOUT)
    note(f"the unit had stopped {time.monotonic() - killed:.0f} s after the kill")
    font = read_font(boot.shell)
    left = boot.shell.output("ls /run/halvoren 2>/dev/null || true").split()
    found = []
    if during.digest() != boot.form_font.digest():
        found.append(f"the form's font was not loaded before the kill: {during.describe()}")
    if not stopped:
        found.append("the unit did not stop")
    if font.digest() != boot.after_font.digest():
        found.append(f"after the kill: {font.describe()}")
    return Verdict(not found and "font-tty1" in kept and "font-tty1" not in left,
                   "\n".join(found) + f"\nkept while up: {kept}, left: {left}",
                   font=font.describe())


def font_table(where, shot, on_framebuffer):
    return [
        (f"Fixed {where}: console-setup loaded {{file}} ({{size}}) before the program started",
         console_setup_loaded_fixed),
        (f"Fixed {where}: the form at row {{top}}, column {{left}} of {{columns}} x {{rows}}, "
         "cell for cell, the title {title}", form_with_fixed(shot)),
        (f"Fixed {where}: while the form is up, {{font}}: the double lines their own glyphs, "
         "code page 437's places, 256 glyphs at most", form_font_while_up(on_framebuffer)),
        (f"Fixed {where}: 02-30-2027 brings the error screen, yellow on red", error_screen_whole),
        (f"Fixed {where}: after a key the form again from the title", restart_centred),
        (f"Fixed {where}: the form's font stays through the error screen", font_kept_through_error),
        (f"Fixed {where}: the operator confirms, the login prompt appears on tty1",
         login_after_confirming),
        (f"Fixed {where}: after the form the operator's font is back ({{font}}), glyph for glyph "
         "the file's", operator_font_back),
        (f"Fixed {where}: console-setup loading it again reads back the same font and map",
         same_as_console_setup_loads),
        (f"Fixed {where}: the next boot's form killed (SIGKILL), the unit's stop gives the "
         "operator's font back ({font})", killed_font_back),
    ]


FONT_VGA_BOOT = font_table("in VGA text mode", "font-fixed-vga.png", on_framebuffer=False)
FONT_FB_BOOT = font_table("on the framebuffer", "font-fixed-fb.png", on_framebuffer=True)
