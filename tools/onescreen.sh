#!/usr/bin/env bash
# Runs a command on a desktop of one screen of SIZE (e.g. 640x480), with BRELTO_WM (default
# fluxbox, see wm.sh) and its taskbar. The display and the window manager end with the command;
# its exit status is this script's.
#   bash tools/onescreen.sh SIZE COMMAND...
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/wm.sh"
size=$1
shift
start_own_display onescreen.sh "$size"
start_wm
"$@"
