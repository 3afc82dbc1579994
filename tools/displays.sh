#!/usr/bin/env bash
# Runs a command beside N virtual displays (1280 x 800), each with its own window manager, so that
# display tests can run side by side: one test to a display, as ctest hands them out.
#   bash tools/displays.sh N COMMAND...
# COMMAND finds a ctest resource file naming the displays in $BRELTO_DISPLAY_SPEC (resource
# "displays", ids "dNUM" for display :NUM); each display test takes one, and the test's own
# process points DISPLAY at it (tests/support/displayslot.cpp). DISPLAY is the first display, for
# whatever runs without a resource. The displays and window managers end with the command.
# The N displays run BRELTO_WM (default fluxbox); beside them one display for each window manager
# in BRELTO_OTHER_WMS (default "openbox metacity xfwm4 mutter"; empty for none), resource
# "wm_NAME", for the tests that run their rows on every window manager.
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/wm.sh"
count=$1
shift
work=$(mktemp -d)
servers=()
wms=()
homes=()
numbers=()
others=()
export BRELTO_WM=${BRELTO_WM:-fluxbox}
other_wms=${BRELTO_OTHER_WMS-openbox metacity xfwm4 mutter}

finish() {
    for i in "${!wms[@]}"; do stop_wm "${wms[$i]}" "${homes[$i]}"; done
    for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${servers[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap finish EXIT

# Starts a display of 1280 x 800 with the window manager WM; sets number.
display_with() {
    local wm=$1
    start_display "$work/display${#servers[@]}" 1280x800
    servers+=("$display_pid")
    number=$display_number
    if [ -z "$number" ]; then
        echo "displays.sh: a virtual display did not start" >&2
        exit 1
    fi
    DISPLAY=":$number" BRELTO_WM=$wm start_wm || exit 1
    wms+=("$wm_pid")
    homes+=("$wm_home")
}

unset XAUTHORITY
for i in $(seq 1 "$count"); do
    display_with "$BRELTO_WM"
    numbers+=("$number")
done
for wm in $other_wms; do
    display_with "$wm"
    others+=("$wm:$number")
done

{
    printf '{"version": {"major": 1, "minor": 0}, "local": [{"displays": ['
    sep=""
    for number in "${numbers[@]}"; do
        printf '%s{"id": "d%s", "slots": 1}' "$sep" "$number"
        sep=", "
    done
    printf ']'
    for other in "${others[@]}"; do
        printf ', "wm_%s": [{"id": "d%s", "slots": 1}]' "${other%%:*}" "${other##*:}"
    done
    printf '}]}\n'
} >"$work/displays.json"

export BRELTO_DISPLAY_SPEC="$work/displays.json"
export DISPLAY=":${numbers[0]}"
"$@"
