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
work=$(mktemp -d)
unset XAUTHORITY
start_display "$work/display" "$size" -noreset
server=$display_pid
finish() {
    [ -n "${wm_pid:-}" ] && stop_wm "$wm_pid" "$wm_home"
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT
if [ -z "$display_number" ]; then
    echo "onescreen.sh: the virtual display did not start" >&2
    exit 1
fi
export DISPLAY=":$display_number"
start_wm
"$@"
