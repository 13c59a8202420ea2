"""Quelmar installed as a writer installs it: into a scratch PREFIX with a
scratch home folder, started through the installed launcher from an
unrelated folder, then uninstalled."""
import os
import shutil
import subprocess

from flows_side_files import reference_pixel
from harness import close_to

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SIDE_FILES = ('Backdrop.jpg', 'ambience.mp3', 'sound_on.png', 'sound_off.png')


def files_under(folder):
    """Every file and link below folder, relative to it."""
    found = set()
    for dirpath, dirnames, filenames in os.walk(folder):
        for name in filenames + [d for d in dirnames if os.path.islink(os.path.join(dirpath, d))]:
            found.add(os.path.relpath(os.path.join(dirpath, name), folder))
    return found


def read(path):
    with open(path, 'rb') as f:
        return f.read()


class Installation:
    """A scratch PREFIX, a scratch home and an unrelated folder to start from."""

    def __init__(self, s, bin_dir):
        self.s = s
        self.build = os.path.dirname(os.path.abspath(bin_dir))
        self.prefix = os.path.join(s.root, 'prefix')
        self.home = os.path.join(s.root, 'home')
        self.elsewhere = os.path.join(s.root, 'elsewhere')
        os.makedirs(self.home)
        os.makedirs(self.elsewhere)
        self.launcher = os.path.join(self.prefix, 'bin', 'quelmar')
        self.program_dir = os.path.join(self.prefix, 'lib', 'quelmar')
        self.writing = os.path.join(self.home, 'Documents', 'Quelmar')

    def env(self):
        env = self.s.env() if self.s.display else dict(os.environ)
        env['HOME'] = self.home
        for name in ('XDG_CONFIG_HOME', 'XDG_DOCUMENTS_DIR', 'XDG_DATA_HOME'):
            env.pop(name, None)
        return env

    def install(self):
        subprocess.run(['cmake', '--install', self.build, '--prefix', self.prefix], env=self.env(), check=True,
                       stdout=subprocess.DEVNULL)

    def uninstall(self):
        subprocess.run([os.path.join(TOP, 'scripts', 'uninstall'), self.build, self.prefix], env=self.env(),
                       check=True, stdout=subprocess.DEVNULL)

    def launch(self, *args):
        self.s.program = subprocess.Popen([self.launcher] + list(args), cwd=self.elsewhere, env=self.env(),
                                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        window = self.s.find_window('^Quelmar$')
        assert window, 'the launcher showed no window'
        self.s.focus(window)
        return window


def error_boxes(s):
    """The visible windows captioned "Quelmar" that are not the full-screen one."""
    boxes = []
    for window in s.xdotool('search', '--onlyvisible', '--name', '^Quelmar$'):
        geometry = dict(item.split('=') for item in s.xdotool('getwindowgeometry', '--shell', window))
        if int(geometry['WIDTH']) < s.size[0] // 2:
            boxes.append(window)
    return boxes


def shows_backdrop(s, picture):
    w, h = s.size
    points = [(5, 5), (w - 6, 5), (5, h - 6), (w - 6, h - 6), (w // 2, 40)]
    return s.wait_until(lambda: all(close_to(s.screenshot().pixel(x, y), reference_pixel(picture, s.size, x, y), 16)
                                    for x, y in points))


def desktop_entry(path):
    entry = {}
    for line in open(path, encoding='utf-8').read().splitlines():
        if '=' in line and not line.startswith('#'):
            key, value = line.split('=', 1)
            entry[key] = value
    return entry


def flow_installed_from_the_menu_and_uninstalled(s, bin_dir):
    inst = Installation(s, bin_dir)
    # The prefix already holds things of the writer's that share its folders.
    others = ['bin/their-tool', 'share/applications/their.desktop', 'share/icons/hicolor/48x48/apps/their.png']
    for path in others:
        os.makedirs(os.path.dirname(os.path.join(inst.prefix, path)), exist_ok=True)
        shutil.copy(os.path.join(TOP, 'assets', 'icon-48.png'), os.path.join(inst.prefix, path))
    with open(os.path.join(inst.prefix, others[1]), 'w') as f:
        f.write('[Desktop Entry]\nType=Application\nName=Theirs\nExec=their-tool %F\nMimeType=text/plain;\n')
    before = files_under(inst.prefix)
    inst.install()
    entry_path = os.path.join(inst.prefix, 'share', 'applications', 'quelmar.desktop')
    if shutil.which('desktop-file-validate'):
        out = subprocess.run(['desktop-file-validate', entry_path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        assert out.returncode == 0 and not out.stdout.strip(), out.stdout.decode()
    entry = desktop_entry(entry_path)
    assert entry['Exec'] == '"%s" %%F' % inst.launcher, entry['Exec']
    assert entry['TryExec'] == inst.launcher and entry['Icon'] == 'quelmar'
    assert {'application/rtf', 'text/rtf', 'text/plain'} <= set(entry['MimeType'].split(';'))
    for size in (16, 32, 48, 64, 128, 256):
        icon = os.path.join(inst.prefix, 'share', 'icons', 'hicolor', '%dx%d' % (size, size), 'apps', 'quelmar.png')
        assert subprocess.run(['identify', '-format', '%wx%h', icon], stdout=subprocess.PIPE,
                              check=True).stdout.decode() == '%dx%d' % (size, size)
    for tool in ('quelmar-doc', 'quelmar-pic'):
        assert os.access(os.path.join(inst.prefix, 'bin', tool), os.X_OK), tool + ' is not beside the launcher'

    # First start: the writing folder is made and given the side files; the
    # backdrop shows and no error box does.
    s.start_display()
    window = inst.launch()
    wm_class = subprocess.run(['xprop', '-id', window, 'WM_CLASS'], env=s.env(), stdout=subprocess.PIPE).stdout
    assert wm_class.decode().split('"')[3] == entry['StartupWMClass'], wm_class
    shared = os.path.join(inst.prefix, 'share', 'quelmar')
    for name in SIDE_FILES:
        assert read(os.path.join(inst.writing, name)) == read(os.path.join(shared, name)), name
    assert shows_backdrop(s, os.path.join(inst.writing, 'Backdrop.jpg')), 'the backdrop is not drawn'
    s.screenshot(os.path.join(s.root, 'installed.png'))
    assert error_boxes(s) == []
    s.type('first words')
    s.key('ctrl+s')
    untitled = os.path.join(inst.writing, 'Untitled.txt')
    assert s.wait_until(lambda: os.path.exists(untitled) and b'first words' in read(untitled)), \
        'Ctrl+S did not write Untitled.txt into the writing folder'
    assert not os.path.exists(os.path.join(inst.elsewhere, 'Untitled.txt'))
    s.key('ctrl+q')
    assert s.ended()

    # The writer's own backdrop stays and is drawn; only the missing sound
    # comes back.
    own = os.path.join(inst.writing, 'Backdrop.jpg')
    subprocess.run(['convert', '-size', '64x48', 'gradient:rgb(40,60,140)-rgb(200,90,40)', '-quality', '95', own],
                   check=True)
    mine = read(own)
    os.remove(os.path.join(inst.writing, 'ambience.mp3'))
    inst.launch()
    assert shows_backdrop(s, own), "the writer's backdrop is not drawn"
    assert read(own) == mine, "the writer's backdrop was replaced"
    assert os.path.exists(os.path.join(inst.writing, 'ambience.mp3'))
    assert error_boxes(s) == []
    s.key('ctrl+q')
    assert s.ended()

    # What the writer made stays; everything installed goes.
    with open(os.path.join(inst.program_dir, 'Settings.ini'), 'w') as f:
        f.write('[Text]\nFontSize=14\n')
    writers = files_under(inst.writing)
    inst.uninstall()
    after = {path for path in files_under(inst.prefix) if not path.endswith('.cache')}
    kept = before | {os.path.join('lib', 'quelmar', 'Settings.ini')}
    assert after == kept, sorted(after ^ kept)
    # The desktop's caches, refreshed, no longer know the program.
    for cache in ('share/applications/mimeinfo.cache', 'share/icons/hicolor/icon-theme.cache'):
        path = os.path.join(inst.prefix, cache)
        assert not os.path.exists(path) or b'quelmar' not in read(path), cache
    assert files_under(inst.writing) == writers
    assert read(own) == mine


def flow_file_named_on_the_command_line(s, bin_dir):
    inst = Installation(s, bin_dir)
    inst.install()
    # A documents folder of the writer's own choosing, and a last document
    # that is not even read: one that cannot be loaded would show its box.
    os.makedirs(os.path.join(inst.home, '.config'))
    with open(os.path.join(inst.home, '.config', 'user-dirs.dirs'), 'w') as f:
        f.write('XDG_DOCUMENTS_DIR="$HOME/Papers"\n')
    last = os.path.join(inst.elsewhere, 'not-a-document')
    os.makedirs(last)
    with open(os.path.join(inst.program_dir, 'Settings.ini'), 'w') as f:
        f.write('[Text]\nLoadLastFile=1\nLastWorkingFilePath=%s\n' % last)
    draft = os.path.join(inst.elsewhere, 'draft.txt')
    with open(draft, 'w') as f:
        f.write('opened from the file manager')

    s.start_display()
    inst.launch('draft.txt', 'second.txt')
    papers = os.path.join(inst.home, 'Papers', 'Quelmar')
    assert all(os.path.exists(os.path.join(papers, name)) for name in SIDE_FILES), 'the configured folder is unused'
    assert not os.path.exists(os.path.join(inst.home, 'Documents'))
    assert error_boxes(s) == []
    # The named file is the current document: Ctrl+S writes its text back.
    s.key('ctrl+End')
    s.type(' and more')
    s.key('ctrl+s')
    assert s.wait_until(lambda: b'and more' in read(draft)), 'Ctrl+S did not write the named file'
    saved = read(draft)
    assert b'opened from the file manager' in saved, saved
    assert not os.path.exists(os.path.join(papers, 'Untitled.txt'))
    s.key('ctrl+q')
    assert s.ended()

    # A file that cannot be opened is reported in the error box, and the
    # editor stays.
    inst.launch('missing.txt')
    assert s.wait_until(lambda: error_boxes(s)), 'no error box for a missing file'
    s.screenshot(os.path.join(s.root, 'missing.png'))
    box = error_boxes(s)[0]
    s.focus(box)
    s.key('Return')
    assert s.wait_until(lambda: not error_boxes(s))
    assert s.program.poll() is None, 'the program ended after the failed open'


def flow_packaged_install_stays_inside_destdir(s, bin_dir):
    inst = Installation(s, bin_dir)
    stage = os.path.join(s.root, 'stage')
    env = inst.env()
    env['DESTDIR'] = stage
    subprocess.run(['cmake', '--install', inst.build, '--prefix', '/usr'], env=env, check=True,
                   stdout=subprocess.DEVNULL)
    installed = files_under(stage)
    assert installed and all(path.startswith('usr' + os.sep) for path in installed), sorted(installed)
    assert not any(path.endswith('.cache') for path in installed), 'caches are the packager\'s to make'
    entry = desktop_entry(os.path.join(stage, 'usr', 'share', 'applications', 'quelmar.desktop'))
    assert entry['Exec'] == '"/usr/bin/quelmar" %F' and entry['TryExec'] == '/usr/bin/quelmar'
    assert os.readlink(os.path.join(stage, 'usr', 'bin', 'quelmar-doc')) == '../lib/quelmar/quelmar-doc'
    subprocess.run([os.path.join(TOP, 'scripts', 'uninstall'), inst.build, '/usr'], env=env, check=True,
                   stdout=subprocess.DEVNULL)
    assert files_under(stage) == set()


def flow_launcher_finds_the_writing_folder_and_the_files(s, bin_dir):
    """The launcher alone, in front of a stand-in program that reports its
    working folder and arguments; with and without xdg-user-dir on the PATH."""
    inst = Installation(s, bin_dir)
    inst.install()
    program = os.path.join(inst.program_dir, 'quelmar')
    with open(program, 'w') as f:
        f.write('#!/bin/sh\npwd\nfor a; do printf "%s\\n" "$a"; done\n')
    # Only what the launcher needs, so the lookup without xdg-user-dir runs.
    bare = os.path.join(s.root, 'bare-bin')
    os.makedirs(bare)
    for tool in ('sh', 'readlink', 'dirname', 'mkdir', 'cp', 'mv', 'rm'):
        os.symlink(shutil.which(tool), os.path.join(bare, tool))
    home = inst.home
    config = os.path.join(home, '.config', 'user-dirs.dirs')
    os.makedirs(os.path.dirname(config))
    cases = [
        # (user-dirs.dirs or None, arguments, expected folder, expected arguments)
        (None, [], home + '/Documents/Quelmar', []),
        ('XDG_DOCUMENTS_DIR="$HOME/Papers"\n', [], home + '/Papers/Quelmar', []),
        ('XDG_DOCUMENTS_DIR="$HOME/"\n', [], home + '/Documents/Quelmar', []),
        ('XDG_DOCUMENTS_DIR="%s/Shared docs"\n' % s.root, [], s.root + '/Shared docs/Quelmar', []),
        (None, ['a b.txt', '/abs/c.rtf', '../up.txt'], home + '/Documents/Quelmar',
         [inst.elsewhere + '/a b.txt', '/abs/c.rtf', inst.elsewhere + '/../up.txt']),
        (None, ['-style', '--', '-draft.txt', '--'], home + '/Documents/Quelmar',
         ['-style', '--', inst.elsewhere + '/-draft.txt', inst.elsewhere + '/--']),
    ]
    for with_xdg in (True, False):
        for dirs, args, folder, expected in cases:
            if dirs is None:
                if os.path.exists(config):
                    os.remove(config)
            else:
                with open(config, 'w') as f:
                    f.write(dirs)
            env = inst.env()
            if not with_xdg:
                env['PATH'] = bare
            out = subprocess.run([inst.launcher] + args, cwd=inst.elsewhere, env=env, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, check=True).stdout.decode().splitlines()
            assert out == [folder] + expected, (with_xdg, dirs, args, out)
            assert sorted(os.listdir(folder)) == sorted(SIDE_FILES), os.listdir(folder)

    # A dangling link is the writer's: nothing is written through it.
    writing = home + '/Documents/Quelmar'
    os.remove(os.path.join(writing, 'Backdrop.jpg'))
    target = os.path.join(s.root, 'gone', 'Backdrop.jpg')
    os.symlink(target, os.path.join(writing, 'Backdrop.jpg'))
    subprocess.run([inst.launcher], cwd=inst.elsewhere, env=inst.env(), stdout=subprocess.DEVNULL, check=True)
    assert os.path.islink(os.path.join(writing, 'Backdrop.jpg')) and not os.path.exists(target)

    # A documents folder that cannot hold the writing folder: the program
    # still starts, in the home folder, and says why.
    with open(config, 'w') as f:
        f.write('XDG_DOCUMENTS_DIR="$HOME/notes.txt"\n')
    open(os.path.join(home, 'notes.txt'), 'w').close()
    out = subprocess.run([inst.launcher], cwd=inst.elsewhere, env=inst.env(), stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, check=True)
    assert out.stdout.decode().splitlines() == [home]
    assert b'writing folder' in out.stderr
