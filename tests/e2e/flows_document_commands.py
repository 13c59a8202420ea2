"""The document commands through the real dialogs: New after Open leaves the
opened file alone, the next start brings back the document last saved, and
Save as asks before it replaces a file."""
import os
import subprocess

from harness import area_rect

NOVEL = b'{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs40 Chapter one.\\par}'
OLDER = b'{\\rtf1\\ansi Older notes.\\par}'


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def write(path, data):
    with open(path, 'wb') as f:
        f.write(data)


def document_text(bin_dir, path):
    out = subprocess.run([os.path.join(bin_dir, 'quelmar-doc'), 'text', path], stdout=subprocess.PIPE, check=True)
    return out.stdout.decode().strip()


def ink(s):
    x0, y0, x1, _ = area_rect(s.size[0])
    return s.screenshot().count((x0, y0, x1, y0 + 60), lambda p: sum(p) < 300)


def start_writing(s):
    s.start()
    win = s.find_window('^Quelmar$')
    assert win, 'the writing window did not appear'
    s.focus(win)
    return win


def use_dialog(s, keys, title, path):
    """Runs a file command and types a path into its dialog."""
    s.key(keys)
    dialog = s.find_window('^%s$' % title, timeout=10)
    assert dialog, 'no "%s" dialog after %s' % (title, keys)
    s.focus(dialog)
    s.key('ctrl+a')
    s.type(path)
    s.key('Return')
    return dialog


def dialog_gone(s, dialog):
    return s.wait_until(lambda: dialog not in s.xdotool('search', '--onlyvisible', '--name', '.'), timeout=10)


def flow_new_after_open_and_the_last_document(s, bin_dir):
    novel = os.path.join(s.work, 'novel.rtf')
    older = os.path.join(s.work, 'older.rtf')
    untitled = os.path.join(s.work, 'Untitled.txt')
    write(novel, NOVEL)
    write(older, OLDER)
    settings = os.path.join(s.exe_dir, 'Settings.ini')
    write(settings, ('[Text]\nLastWorkingFilePath=%s\n' % older).encode())
    win = start_writing(s)
    dialog = use_dialog(s, 'ctrl+o', 'Open', novel)
    assert dialog_gone(s, dialog), 'the open dialog stayed'
    s.focus(win)
    assert s.wait_until(lambda: ink(s) > 50), 'the opened file was not shown'
    s.screenshot(os.path.join(s.root, 'opened.png'))
    s.key('ctrl+n')
    assert s.wait_until(lambda: ink(s) == 0), 'New left text on the screen'
    s.type('shopping list')
    s.key('ctrl+s')
    assert s.wait_until(lambda: os.path.exists(untitled)), 'Save after New did not write Untitled.txt'
    s.screenshot(os.path.join(s.root, 'new.png'))
    assert read(novel) == NOVEL, 'Save after New changed the opened file'
    assert document_text(bin_dir, untitled) == 'shopping list'
    assert read(settings) == ('[Text]\nLastWorkingFilePath=%s\n' % untitled).encode(), read(settings)
    s.key('ctrl+q')
    assert s.ended(), 'Ctrl+Q did not end the program'

    # The next start brings back what was saved last, as the current
    # document: a save goes back to it.
    win = start_writing(s)
    assert s.wait_until(lambda: ink(s) > 50), 'the last document did not come back'
    s.screenshot(os.path.join(s.root, 'restarted.png'))
    s.key('ctrl+End')
    s.type(' and milk')
    s.key('ctrl+s')
    assert s.wait_until(lambda: document_text(bin_dir, untitled) == 'shopping list and milk'), \
        document_text(bin_dir, untitled)
    assert read(older) == OLDER and read(novel) == NOVEL
    s.key('ctrl+q')
    assert s.ended()


def flow_save_as_asks_before_replacing(s, bin_dir):
    novel = os.path.join(s.work, 'novel.rtf')
    write(novel, NOVEL)
    win = start_writing(s)
    s.type('draft')
    # Typed without its extension: the question is about novel.rtf.
    dialog = use_dialog(s, 'ctrl+d', 'Save As', os.path.join(s.work, 'novel'))

    def save_as_windows():
        return s.xdotool('search', '--onlyvisible', '--name', '^Save As$')

    # The question is a box of its own, titled as the dialog.
    assert s.wait_until(lambda: len(save_as_windows()) == 2), 'no question before replacing novel.rtf'
    question = [w for w in save_as_windows() if w != dialog][0]
    s.screenshot(os.path.join(s.root, 'question.png'))
    s.focus(question)
    s.key('alt+n')
    assert s.wait_until(lambda: save_as_windows() == [dialog]), '"No" did not go back to the dialog'
    assert read(novel) == NOVEL, 'the file was replaced before the answer'
    s.focus(dialog)
    s.key('ctrl+a')
    s.type(os.path.join(s.work, 'draft'))
    s.key('Return')
    draft = os.path.join(s.work, 'draft.rtf')
    assert s.wait_until(lambda: os.path.exists(draft)), 'Save as did not write draft.rtf'
    assert document_text(bin_dir, draft) == 'draft'
    assert read(novel) == NOVEL
    s.focus(win)
    s.key('ctrl+q')
    assert s.ended(), 'the saved text still counted as unsaved'
