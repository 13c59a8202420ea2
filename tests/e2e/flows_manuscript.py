"""A manuscript from a word processor, with footnotes, a comment and a
header: the writer sees its body only, edits it and saves, and the saved
file still holds everything the window did not show."""
import os
import shutil
import subprocess

from harness import area_rect

HERE = os.path.dirname(os.path.abspath(__file__))
MANUSCRIPT = os.path.join(HERE, '..', '..', 'text', 'tests', 'data', 'lo_manuscript.rtf')


def flow_manuscript_keeps_what_it_does_not_show(s, bin_dir):
    # The start-up load reads Untitled.txt from the working folder.
    shutil.copy(MANUSCRIPT, os.path.join(s.work, 'Untitled.txt'))
    s.start()
    win = s.find_window('^Quelmar$')
    assert win, 'the writing window did not appear'
    s.focus(win)
    w, h = s.size
    x0, y0, x1, y1 = area_rect(w)
    assert s.wait_until(lambda: s.screenshot().count((x0, y0, x1, y0 + 60), lambda p: sum(p) < 300) > 200), \
        'the manuscript was not shown'
    s.screenshot(os.path.join(s.root, 'manuscript.png'))
    s.key('ctrl+Home')
    s.type('Edited. ')
    s.key('ctrl+s')
    saved_path = os.path.join(s.work, 'Untitled.txt')
    doc = os.path.join(bin_dir, 'quelmar-doc')

    def saved_text():
        return subprocess.run([doc, 'text', saved_path], stdout=subprocess.PIPE).stdout.decode()

    assert s.wait_until(lambda: saved_text().startswith('Edited. The first chapter')), saved_text()
    with open(saved_path, 'rb') as f:
        saved = f.read()
    for kept in (b'First footnote text.', b'Second footnote text.', b'A comment from the editor.',
                 b'{\\*\\atnauthor Editor Name}', b'Running head of the manuscript', b'{\\*\\bkmkstart place}',
                 b'PAGE'):
        assert kept in saved, kept
    # The body shows no note marks: the first line reads as the text alone.
    assert saved_text().splitlines()[0] == 'Edited. The first chapter begins with a marked place in it.', saved_text()
    s.key('ctrl+q')
    assert s.ended(), 'Ctrl+Q did not end the program'
