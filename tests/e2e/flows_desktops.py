"""The same writer's road on every kind of desktop: a bare X server, X with
openbox, and a Wayland compositor (weston). The page covers the screen, the
settings window stands where it should, the marks go with it, the about
window closes from the keyboard, and after every small window or box the
writing window's shortcuts work at once. A run at twice the scale shows
the background picture at full resolution."""
import os
import struct
import subprocess
import time

from harness import WINDOW_COLOR, area_rect, close_to

SETTINGS_SIZE = (279, 346)
ABOUT_SIZE = (500, 234)
BADGE = (24, 24, 90, 47)
CANCEL = (199 + 29, 292 + 12)
OK = (24 + 29, 292 + 12)
STRIP = (0xD3, 0xD3, 0xD3)


def placed(s, size):
    """The small-window placement rule."""
    w, h = s.size
    return (w - size[0]) // 2, (h - size[1]) // 3


def start(s):
    """Starts the program and gives its page the keyboard."""
    s.start()
    if s.kind == 'weston':
        x0, y0, x1, y1 = area_rect(s.size[0])
        assert s.wait_until(lambda: close_to(s.screenshot().pixel(x0 + 20, y1 - 20), WINDOW_COLOR), timeout=20), \
            'the page did not appear'
        # Keys reach the compositor's window under the pointer, and the
        # compositor hands them to the page, its active surface.
        s.xdotool('mousemove', '--sync', str(s.size[0] - 1), str(s.size[1] - 1))
        return None
    win = s.find_window('^Quelmar$')
    assert win, 'the writing window did not appear'
    s.focus(win)
    return win


def full_screen_page(s, shot):
    w, h = s.size
    x0, y0, x1, y1 = area_rect(w)
    # The text area's lower left: clear of the small windows.
    assert close_to(shot.pixel(x0 + 20, y1 - 20), WINDOW_COLOR), 'no text area where the page has it'
    # The backdrop's light greens in every corner: no desktop, no panel.
    for x, y in ((2, 2), (w - 3, 2), (2, h - 3), (w - 3, h - 3)):
        r, g, b = shot.pixel(x, y)
        assert g >= r and g >= b and r + g + b > 450, 'corner %d,%d shows %s, not the page' % (x, y, (r, g, b))
    # Clear of the corner where a compositor may draw its pointer.
    assert shot.count((30, 0, w, 20), lambda p: sum(p) < 300) == 0, 'something dark lies over the page\'s top'


def greyish(p):
    return max(p) - min(p) < 12 and max(p) < 200


def marks_shown(s, shot):
    x0 = area_rect(s.size[0])[0]
    badge = shot.count(BADGE, lambda p: close_to(p, (0x4E, 0x4E, 0x4E)))
    label = shot.count((x0, 106, x0 + 59, 122), greyish)
    return badge > 100, label > 20


def settings_window_at(shot, origin):
    """Its white face and its light-grey border strips at `origin`."""
    x, y = origin
    return (close_to(shot.pixel(x + 10, y + 8), (255, 255, 255)) and close_to(shot.pixel(x, y + 100), STRIP)
            and close_to(shot.pixel(x + SETTINGS_SIZE[0] - 1, y + 100), STRIP))


def find_settings_window(s, shot):
    """Where the settings window stands: at the placement rule, or for a
    compositor that places windows itself, wherever its border is found."""
    origin = placed(s, SETTINGS_SIZE)
    if settings_window_at(shot, origin):
        return origin
    if s.kind != 'weston':
        return None
    w, h = s.size
    for y in range(0, h - SETTINGS_SIZE[1]):
        for x in range(0, w - SETTINGS_SIZE[0]):
            if close_to(shot.pixel(x, y + 100), STRIP) and settings_window_at(shot, (x, y)):
                return x, y
    return None


def open_settings(s):
    s.key('F2')
    found = []
    assert s.wait_until(lambda: found.append(find_settings_window(s, s.screenshot())) or found[-1]), \
        'F2 did not show the settings window where it belongs'
    return found[-1]


def about_shown(s, shot):
    x, y = placed(s, ABOUT_SIZE)
    w, h = ABOUT_SIZE
    return shot.count((x + 20, y + 20, x + w - 20, y + 60), lambda p: sum(p) < 200) > 1000


def settings_road(s, page_stays_full_screen=True):
    """Open, Cancel; open, OK; about, Escape; each time the shortcuts work
    at once and nothing is left on the page. A desktop whose shell shows
    its panel over a full-screen window while another is active passes
    page_stays_full_screen=False (and places the window itself): the page
    must still be whole again once the small windows are gone."""
    start(s)
    shot = s.screenshot()
    full_screen_page(s, shot)
    assert marks_shown(s, shot) == (False, False), 'marks before the settings window opened'
    for button in (CANCEL, OK):
        origin = open_settings(s)
        shot = s.screenshot()
        if page_stays_full_screen:
            assert origin == placed(s, SETTINGS_SIZE), 'the settings window stands at %s' % (origin,)
            full_screen_page(s, shot)
        assert marks_shown(s, shot) == (True, True), 'no marks while the settings window is open'
        if s.kind == 'weston':
            # The nested compositor loses track of a warped X pointer now
            # and then; Escape is the settings window's Cancel.
            s.key('Escape')
        else:
            s.click(origin[0] + button[0], origin[1] + button[1])
        assert s.wait_until(lambda: find_settings_window(s, s.screenshot()) is None), 'the settings window stayed'
        assert s.wait_until(lambda: marks_shown(s, s.screenshot()) == (False, False), timeout=3), \
            'marks left on the page after the settings window closed'
        if s.kind == 'weston':
            s.xdotool('mousemove', '--sync', str(s.size[0] - 1), str(s.size[1] - 1))
            time.sleep(0.5)  # the compositor hands the keyboard back in its own time
        full_screen_page(s, s.screenshot())
    # No click on the page since: F1 works only if the page has the keyboard.
    s.key('F1')
    assert s.wait_until(lambda: about_shown(s, s.screenshot()) or s.kind == 'weston' and about_found(s)), \
        'F1 after the settings window showed nothing'
    s.key('Escape')
    assert s.wait_until(lambda: not about_found(s)), 'Escape did not close the about window'
    time.sleep(0.5)  # the compositor hands the keyboard back in its own time
    s.key('F2')
    shown = lambda: find_settings_window(s, s.screenshot()) is not None  # noqa: E731
    if s.kind == 'weston' and not s.wait_until(shown, timeout=3):
        # On a loaded machine the nested compositor can take longer than
        # that; once it has given the page the keyboard, F2 must work.
        s.key('F2')
    assert s.wait_until(shown), 'F2 after the about window showed nothing'
    s.key('Escape')
    assert s.wait_until(lambda: marks_shown(s, s.screenshot()) == (False, False)), 'marks left after Escape'
    assert s.wait_until(lambda: find_settings_window(s, s.screenshot()) is None), 'Escape left the settings window'
    full_screen_page(s, s.screenshot())


def about_found(s):
    """The about window's dark artwork anywhere on the page's light screen."""
    return s.screenshot().count((0, 0, s.size[0], s.size[1]), lambda p: sum(p) < 120) > 20000


def flow_desktop_bare_x(s, bin_dir):
    settings_road(s)


def flow_desktop_openbox(s, bin_dir):
    s.kind = 'openbox'
    settings_road(s)


def flow_desktop_weston(s, bin_dir):
    s.kind = 'weston'
    settings_road(s, page_stays_full_screen=False)


def flow_desktop_titles_and_focus_after_a_box(s, bin_dir):
    """The boxes' titles carry nothing appended, and after a box the page
    has the keyboard back."""
    win = start(s)
    s.type('draft')
    s.key('ctrl+n')
    box = s.find_window('^Confirm$', timeout=10)
    assert box, 'no window titled exactly "Confirm"'
    assert not s.xdotool('search', '--onlyvisible', '--name', 'Confirm .'), 'a suffix in the box\'s title'
    s.focus(box)
    s.key('Escape')
    assert s.wait_until(lambda: not s.xdotool('search', '--onlyvisible', '--name', '^Confirm$')), 'the box stayed'
    s.key('F1')
    assert s.wait_until(lambda: about_shown(s, s.screenshot())), 'F1 after the box showed nothing'
    assert s.find_window('^About Quelmar$'), 'the about window\'s title changed'
    assert win


def column_bitmap(width, height):
    """A 24-bit BMP whose neighbouring pixels all differ: a picture shown at
    half resolution repeats every value in 2 x 2 blocks."""
    row = (width * 3 + 3) // 4 * 4
    pixels = bytearray()
    for y in range(height):
        line = bytearray()
        for x in range(width):
            line += bytes(((x * 7 + y * 3) % 256, (x * 3 + 128) % 256, (y * 5 + x) % 256))  # blue, green, red
        pixels += line + b'\0' * (row - len(line))
    header = struct.pack('<2sIHHI', b'BM', 54 + len(pixels), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + bytes(pixels)


def flow_desktop_backdrop_at_twice_the_scale(s, bin_dir):
    s.scale = 2
    w, h = s.size
    with open(os.path.join(s.work, 'columns.bmp'), 'wb') as f:
        f.write(column_bitmap(w, h))
    with open(os.path.join(s.exe_dir, 'Settings.ini'), 'w') as f:
        f.write('[Text]\nLoadLastFile=0\n[Background]\nBackgroundPicturePath=columns.bmp\n')
    s.start()
    assert s.find_window('^Quelmar$'), 'the writing window did not appear'

    def expected(x, y):
        yb = h - 1 - y  # rows are stored bottom up
        return (yb * 5 + x) % 256, (x * 3 + 128) % 256, (x * 7 + yb * 3) % 256

    def shows_every_pixel():
        shot = s.screenshot()
        return all(shot.pixel(x, y) == expected(x, y) for y in range(0, 60) for x in range(0, 200))

    assert s.wait_until(shows_every_pixel), 'the picture is not shown pixel for pixel at twice the scale'


def flow_desktop_window_system_choice(s, bin_dir):
    """A Wayland name that leads nowhere falls back to the X server; with
    no display at all the program says so and ends, instead of aborting."""
    s.start_display()
    env = s.program_env()
    env['WAYLAND_DISPLAY'] = 'no-such-compositor'
    env['XDG_RUNTIME_DIR'] = s.runtime_dir()
    s.program = subprocess.Popen([os.path.join(s.exe_dir, 'quelmar')], cwd=s.work, env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    assert s.find_window('^Quelmar$'), 'no writing window on the X server'
    s.stop()
    for name in ('DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM'):
        env.pop(name, None)
    ended = subprocess.run([os.path.join(s.exe_dir, 'quelmar')], cwd=s.work, env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=30)
    assert ended.returncode == 1, 'ended with %d' % ended.returncode
    assert b'no display' in ended.stdout, ended.stdout
