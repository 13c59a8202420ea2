#!/bin/sh
# Starts Quelmar, installed as PREFIX/bin/quelmar, in the writer's own folder:
# "Quelmar" inside the documents folder. The program resolves "Untitled.txt",
# "Backdrop.jpg" and the other side files against its working directory, so
# that folder is where the writer finds the text and replaces the backdrop or
# the sound; whichever side file is missing there is copied in from
# PREFIX/share/quelmar, and the writer's own are never replaced.
prefix=$(dirname "$(dirname "$(readlink -f "$0")")")
program="$prefix/lib/quelmar/quelmar"
shared="$prefix/share/quelmar"

# The documents folder as the desktop configures it; where none is, the
# lookup answers the home folder itself, and "Documents" in it is used.
documents_dir() {
  if command -v xdg-user-dir >/dev/null 2>&1; then
    dir=$(xdg-user-dir DOCUMENTS 2>/dev/null)
  else
    dir=$(
      config="${XDG_CONFIG_HOME:-$HOME/.config}/user-dirs.dirs"
      # shellcheck disable=SC1090
      [ -f "$config" ] && . "$config" >/dev/null 2>&1
      printf '%s' "${XDG_DOCUMENTS_DIR:-}"
    )
  fi
  case "${dir%/}" in
    "" | "${HOME%/}") dir="$HOME/Documents" ;;
    /*) ;;
    *) dir="$HOME/Documents" ;;
  esac
  printf '%s' "$dir"
}

# Files named on the command line are the writer's, relative to the folder
# the launcher started in, not to the writing folder.
count=$#
options_ended=
while [ "$count" -gt 0 ]; do
  arg=$1
  shift
  count=$((count - 1))
  case "$options_ended$arg" in
    --) options_ended=yes ;;
    -?*) ;;
    *) case "$arg" in /*) ;; *) arg="$PWD/$arg" ;; esac ;;
  esac
  set -- "$@" "$arg"
done

work="$(documents_dir)/Quelmar"
if mkdir -p "$work" 2>/dev/null && cd "$work" 2>/dev/null; then
  for name in Backdrop.jpg ambience.mp3 sound_on.png sound_off.png; do
    # A dangling link is the writer's too; copying through it would write
    # wherever it points.
    if [ ! -e "$name" ] && [ ! -L "$name" ] && [ -f "$shared/$name" ]; then
      # Copied under another name first, so a failed copy never leaves a
      # broken side file that would then count as the writer's own.
      if cp "$shared/$name" ".$name.part" 2>/dev/null; then
        mv -f ".$name.part" "$name"
      else
        rm -f ".$name.part"
      fi
    fi
  done
else
  echo "quelmar: cannot use the writing folder $work; starting in $HOME" >&2
  cd "$HOME" || exit 1
fi
exec "$program" "$@"
