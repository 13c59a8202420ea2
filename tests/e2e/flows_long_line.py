"""A document of one line of several megabytes: it opens showing its text,
Ctrl+End reaches its end, and what is typed there is saved there."""
import json
import os
import subprocess

from harness import area_rect


def inked(shot, rect):
    return shot.count(rect, lambda p: sum(p) < 300) > 20


def flow_typing_at_the_end_of_a_long_line_is_saved(s, bin_dir):
    path = os.path.join(s.work, 'line.txt')
    words = ('the ', 'night ', 'was ', 'long ', 'and ', 'quiet; ', 'she ', 'wrote ', 'letters. ')
    text = ''.join(words[(i * 7) % len(words)] for i in range(1_600_000)) + 'END'
    with open(path, 'w') as f:
        f.write(text)
    with open(os.path.join(s.exe_dir, 'Settings.ini'), 'w') as f:
        f.write('[Text]\nLoadLastFile=1\nLastWorkingFilePath=%s\n' % path)
    s.start()
    win = s.find_window('^Quelmar', timeout=60)
    assert win, 'the writing window did not appear'
    s.focus(win)
    x0, y0, x1, y1 = area_rect(s.size[0])
    top = (x0, y0, x1, y0 + 60)
    bottom = (x0, y1 - 60, x1, y1)
    assert s.wait_until(lambda: inked(s.screenshot(), top), timeout=60), 'the line was not drawn'
    s.key('ctrl+End')
    # The end is a short last line: the area's top shows earlier lines, and
    # its lowest text is the last.
    assert s.wait_until(lambda: inked(s.screenshot(), bottom) or inked(s.screenshot(), top), timeout=20), \
        'nothing drawn after Ctrl+End'
    s.screenshot(os.path.join(s.root, 'long-line-end.png'))
    s.type('Z')
    s.key('ctrl+s')
    assert s.wait_until(lambda: os.path.getsize(path) != len(text), timeout=60), 'nothing was saved'
    out = subprocess.run([os.path.join(bin_dir, 'quelmar-doc'), 'dump', path], stdout=subprocess.PIPE, check=True)
    records = [json.loads(line) for line in out.stdout.decode().splitlines()]
    saved = ''.join(r['run'] for r in records if 'run' in r)
    assert saved == text + 'Z', saved[-40:]
    s.key('ctrl+q')
    assert s.ended(timeout=30), 'Ctrl+Q did not end the program'
