"""Side files that are not regular files: start-up neither hangs on them nor
passes them over in silence, and the writing window still comes."""
import os


def full_width(s, wid):
    return 'WIDTH=%d' % s.size[0] in s.xdotool('getwindowgeometry', '--shell', wid)


def dismiss_boxes_until_the_window(s, shots):
    """Answers each error box in turn; the number answered once the writing
    window shows, or None when it never does."""
    boxes = 0
    for _ in range(60):
        shown = s.xdotool('search', '--onlyvisible', '--name', '^Quelmar$')
        if any(full_width(s, wid) for wid in shown):
            return boxes
        small = [wid for wid in shown if not full_width(s, wid)]
        if small:
            s.screenshot(os.path.join(s.root, '%s-%d.png' % (shots, boxes)))
            s.focus(small[0])
            s.key('Return')
            boxes += 1
            s.wait_until(lambda: small[0] not in s.xdotool('search', '--onlyvisible', '--name', '^Quelmar$'), timeout=5)
        else:
            s.wait_until(lambda: s.xdotool('search', '--onlyvisible', '--name', '^Quelmar$'), timeout=1)
    return None


def write_settings(s, text):
    with open(os.path.join(s.exe_dir, 'Settings.ini'), 'w') as f:
        f.write(text)


def flow_fifo_backdrop_and_looping_last_document_are_reported(s, bin_dir):
    backdrop = os.path.join(s.work, 'Backdrop.jpg')
    os.remove(backdrop)
    os.mkfifo(backdrop)  # with no writer: an ordinary open waits for good
    loop = os.path.join(s.work, 'notes.rtf')
    os.symlink(loop + '2', loop)
    os.symlink(loop, loop + '2')
    write_settings(s, '[Text]\nLoadLastFile=1\nLastWorkingFilePath=%s\n' % loop)
    s.start()
    boxes = dismiss_boxes_until_the_window(s, 'box')
    assert boxes is not None, 'the writing window never showed'
    assert boxes == 2, 'expected a box for the backdrop and one for the last document, saw %d' % boxes
    win = [w for w in s.xdotool('search', '--onlyvisible', '--name', 'Quelmar') if full_width(s, w)][0]
    s.focus(win)
    s.key('ctrl+q')
    assert s.ended()


def flow_fifo_settings_file_starts_with_the_defaults(s, bin_dir):
    os.mkfifo(os.path.join(s.exe_dir, 'Settings.ini'))
    s.start()
    boxes = dismiss_boxes_until_the_window(s, 'settings-box')
    assert boxes is not None, 'the writing window never showed'
    win = [w for w in s.xdotool('search', '--onlyvisible', '--name', 'Quelmar') if full_width(s, w)][0]
    s.screenshot(os.path.join(s.root, 'fifo-settings.png'))
    s.focus(win)
    s.key('ctrl+q')
    assert s.ended()
