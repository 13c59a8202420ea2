"""Formatting with the keys: a word made bold and a paragraph centred by the
writer are in the saved file."""
import json
import os
import subprocess

from harness import WINDOW_COLOR, area_rect, centre, close_to


def dump(bin_dir, path):
    out = subprocess.run([os.path.join(bin_dir, 'quelmar-doc'), 'dump', path], stdout=subprocess.PIPE, check=True)
    return [json.loads(line) for line in out.stdout.decode().splitlines()]


def ink_left_edge(shot, rect):
    x0, y0, x1, y1 = rect
    for x in range(x0, x1):
        if any(sum(shot.pixel(x, y)) < 300 for y in range(y0, y1)):
            return x
    return None


def flow_bold_word_and_centred_line_are_saved(s, bin_dir):
    s.start()
    win = s.find_window('^Quelmar$')
    assert win, 'the writing window did not appear'
    s.focus(win)
    s.wait_until(lambda: close_to(s.screenshot().pixel(*centre(s)), WINDOW_COLOR), timeout=10)
    x0, y0, x1, y1 = area_rect(s.size[0])
    line = (x0, y0, x1, y0 + 30)
    s.type('make this bold')
    assert s.wait_until(lambda: ink_left_edge(s.screenshot(), line) is not None), 'typed text was not drawn'
    left_before = ink_left_edge(s.screenshot(), line)
    s.key('shift+ctrl+Left', 'ctrl+b', 'End', 'ctrl+e')
    # Centred: the line's ink moves right, away from the left edge.
    assert s.wait_until(lambda: (ink_left_edge(s.screenshot(), line) or 0) > left_before + 100), \
        'Ctrl+E did not centre the line'
    s.screenshot(os.path.join(s.root, 'formatted.png'))
    s.key('ctrl+s')
    saved = os.path.join(s.work, 'Untitled.txt')
    assert s.wait_until(lambda: os.path.exists(saved))
    records = dump(bin_dir, saved)
    paragraphs = [r for r in records if 'paragraph' in r]
    runs = [(r['run'], r['bold']) for r in records if 'run' in r]
    assert [p['paragraph'] for p in paragraphs] == ['center'], paragraphs
    assert runs == [('make this ', False), ('bold', True)], runs
    s.key('ctrl+q')
    assert s.ended(), 'Ctrl+Q did not end the program (the save should have cleared the modified flag)'
