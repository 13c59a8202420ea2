"""The recovery journal: typed text survives kill -9 and SIGTERM, the next
start offers it back, No sets it aside, and a kill in the middle of a write
of a whole novel never leaves a journal that cannot be read."""
import glob
import os
import signal
import stat
import subprocess
import time


def write(path, data):
    with open(path, 'wb') as f:
        f.write(data)


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def journal(s):
    return os.path.join(s.exe_dir, 'Recovery.rtf')


def document_text(bin_dir, path):
    out = subprocess.run([os.path.join(bin_dir, 'quelmar-doc'), 'text', path], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, timeout=60)
    assert out.returncode == 0, 'unreadable: %s %s' % (path, out.stderr[:200])
    return out.stdout.decode()


def window_size(s, window):
    out = s.xdotool('getwindowgeometry', window)
    size = out[out.index('Geometry:') + 1]
    return tuple(int(v) for v in size.split('x'))


def find_box(s, timeout=20):
    """The offer: a small window titled like the program, shown before the
    writing window."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        for window in s.xdotool('search', '--onlyvisible', '--name', '^Quelmar$'):
            if window_size(s, window)[0] < s.size[0] // 2:
                return window
        time.sleep(0.2)
    return None


def answer_offer(s, key):
    box = find_box(s)
    assert box, 'no offer after an unclean exit'
    s.focus(box)
    s.key(key)


def start_and_type(s, *keys_and_text):
    # An existing document keeps the start-up free of the first-start box.
    if not os.path.exists(os.path.join(s.work, 'Untitled.txt')):
        write(os.path.join(s.work, 'Untitled.txt'), b'{\\rtf1\\ansi }')
    s.start()
    win = s.find_window('^Quelmar$')
    assert win, 'the writing window did not appear'
    s.focus(win)
    for item in keys_and_text:
        if item.startswith('+'):
            s.key(item[1:])
        else:
            s.type(item)
    return win


def flow_kill_then_yes_restores_formatted_text(s, bin_dir):
    write(os.path.join(s.work, 'Untitled.txt'), b'{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Plain and {\\b bold}\\par}')
    start_and_type(s, '+ctrl+End', ' words')
    assert s.wait_until(lambda: os.path.exists(journal(s)), timeout=5), 'no journal after a pause'
    assert stat.S_IMODE(os.stat(journal(s)).st_mode) == 0o600
    s.program.send_signal(signal.SIGKILL)
    s.program.wait()
    s.start()
    answer_offer(s, 'Return')
    win = s.find_window('^Quelmar$')
    s.focus(win)
    s.key('ctrl+s')
    saved = os.path.join(s.work, 'Untitled.txt')
    assert s.wait_until(lambda: b'words' in read(saved)), read(saved)[:200]
    assert document_text(bin_dir, saved).strip() == 'Plain and bold words'
    rtf = read(saved)
    assert b'\\b bold' in rtf, rtf
    assert not os.path.exists(journal(s)) or s.wait_until(lambda: not os.path.exists(journal(s))), \
        'the journal outlived the save'
    s.key('ctrl+q')
    assert s.ended(), 'Exit asked after the save'
    assert not os.path.exists(journal(s))


def flow_kill_then_no_sets_journal_aside(s, bin_dir):
    start_and_type(s, 'words to set aside')
    assert s.wait_until(lambda: os.path.exists(journal(s)), timeout=5)
    s.program.send_signal(signal.SIGKILL)
    s.program.wait()
    s.start()
    answer_offer(s, 'alt+n')
    pattern = os.path.join(s.exe_dir, 'Recovery-????????-??????.rtf')
    assert s.wait_until(lambda: glob.glob(pattern)), os.listdir(s.exe_dir)
    aside = glob.glob(pattern)
    assert len(aside) == 1, aside
    assert stat.S_IMODE(os.stat(aside[0]).st_mode) == 0o600
    assert not os.path.exists(journal(s))
    assert document_text(bin_dir, aside[0]).strip() == 'words to set aside'
    # Nothing was restored, so nothing is unsaved and Exit asks nothing.
    assert s.wait_until(lambda: find_box(s, timeout=0.5) is None)
    win = s.find_window('^Quelmar$')
    s.focus(win)
    s.key('ctrl+q')
    assert s.ended()


def flow_sigterm_and_sighup_keep_unsaved_text(s, bin_dir):
    for number, sig in enumerate((signal.SIGTERM, signal.SIGHUP)):
        words = 'typed just before the end %d' % number
        start_and_type(s, words)
        # No pause: the signal itself must write the journal.
        s.program.send_signal(sig)
        assert s.ended(), '%s did not end the program' % sig.name
        assert document_text(bin_dir, journal(s)).strip() == words
        s.start()
        answer_offer(s, 'Return')
        win = s.find_window('^Quelmar$')
        s.focus(win)
        s.key('ctrl+q')
        box = s.find_window('^Confirm$', timeout=10)
        assert box, 'restored text is not marked modified'
        s.focus(box)
        s.key('alt+y')
        assert s.ended()


def novel_rtf():
    words = ['the', 'night', 'was', 'long', 'and', 'quiet', 'she', 'wrote', 'letters', 'to', 'nobody']
    body = []
    for p in range(80000):
        line = ' '.join(words[(p + i) % len(words)] for i in range(9))
        body.append('{\\b %s} %s.\\par\n' % (line[:20], line[20:]))
    return ('{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 ' + ''.join(body) + 'END}').encode()


def flow_kill_during_novel_write_leaves_a_readable_journal(s, bin_dir):
    write(os.path.join(s.work, 'Untitled.txt'), novel_rtf())
    start_and_type(s)
    win = s.find_window('^Quelmar$')
    s.key('ctrl+End')
    s.type('A')
    assert s.wait_until(lambda: os.path.exists(journal(s)), timeout=15), 'no journal of the novel'
    time.sleep(1)
    first = read(journal(s))
    for delay in (1.45, 1.5, 1.55, 1.6, 1.7, 1.8):
        if s.program is None:
            s.start()
            answer_offer(s, 'Return')
            win = s.find_window('^Quelmar$')
            s.focus(win)
            s.key('ctrl+End')
        s.type('B')
        time.sleep(delay)
        s.program.send_signal(signal.SIGKILL)
        s.program.wait()
        s.program = None
        assert os.path.exists(journal(s)), (delay, os.listdir(s.exe_dir))
        text = document_text(bin_dir, journal(s))
        assert text.rstrip().endswith(('A', 'AB', 'ABB', 'ABBB', 'ABBBB', 'ABBBBB', 'ABBBBBB')), text[-40:]
        leftovers = [n for n in os.listdir(s.exe_dir) if n.startswith('.Recovery')]
        for name in leftovers:  # a killed write's temporary is no journal
            os.remove(os.path.join(s.exe_dir, name))
    assert first


def flow_exit_answered_yes_keeps_the_discarded_text(s, bin_dir):
    start_and_type(s, 'thrown away on purpose')
    s.key('ctrl+q')
    box = s.find_window('^Confirm$', timeout=10)
    assert box
    s.focus(box)
    s.key('alt+y')
    assert s.ended()
    discarded = os.path.join(s.exe_dir, 'Discarded.rtf')
    assert document_text(bin_dir, discarded).strip() == 'thrown away on purpose'
    assert stat.S_IMODE(os.stat(discarded).st_mode) == 0o600
    assert not os.path.exists(journal(s))
    # Never offered back: the next start goes straight to the writing window.
    s.start()
    assert s.find_window('^Quelmar$'), 'the writing window did not appear'
    assert find_box(s, timeout=2) is None, 'discarded text was offered back'
    s.key('ctrl+q')
