#!/usr/bin/env bash
# Runs a command on the current X display with a window manager and a tray (BRELTO_WM, default
# fluxbox; see wm.sh), as a user's desktop has them; the window manager ends with the command.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/wm.sh"
start_wm
"$@"
rc=$?
stop_wm "$wm_pid" "$wm_home"
exit $rc
