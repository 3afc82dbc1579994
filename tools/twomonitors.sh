#!/usr/bin/env bash
# Runs a command on a desktop of two monitors side by side, each 1280 x 800: one virtual screen of
# 2560 x 800 split into two RandR monitors (the first the primary), with BRELTO_WM (default
# fluxbox, see wm.sh), whose taskbar stands on the first monitor. The display and the window
# manager end with the command; its exit status is this script's.
#   bash tools/twomonitors.sh COMMAND...
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/wm.sh"
start_own_display twomonitors.sh 2560x800
# The first monitor takes the screen's output, so that no monitor covers the whole.
xrandr --setmonitor '*first' 1280/338x800/211+0+0 screen >/dev/null
xrandr --setmonitor second 1280/338x800/211+1280+0 none
start_wm
"$@"
