# Sourced by the scripts that run programs on a virtual display: starts a virtual display, and
# starts and stops the window manager (fluxbox, which has a tray), as a user's desktop has one.

# Starts a virtual X server with one screen of SIZE (e.g. 1280x800) and any further server
# options, writing its display number to FILE; sets display_pid and display_number (empty when
# the server did not start). The server picks a free display number itself, so suites starting
# together never race for one.
#   start_display FILE SIZE [OPTION...]
start_display() {
    local file=$1 size=$2
    shift 2
    Xvfb -displayfd 3 "$@" -screen 0 "${size}x24" -nolisten tcp 3>"$file" >/dev/null 2>&1 &
    display_pid=$!
    for _ in $(seq 1 100); do
        [ -s "$file" ] && break
        sleep 0.05
    done
    display_number=$(tr -dc '0-9' <"$file")
}

# Starts fluxbox on $DISPLAY in a home folder of its own; sets wm_pid and wm_home.
start_wm() {
    wm_home=$(mktemp -d)
    mkdir -p "$wm_home/.fluxbox"
    # No toolbar clock or workspace names to fight over; the system tray stays in the toolbar.
    printf 'session.screen0.toolbar.tools: iconbar, systemtray\nsession.screen0.toolbar.visible: true\n' \
        > "$wm_home/.fluxbox/init"
    # No wallpaper: without a wallpaper setter installed, fluxbox's fbsetbg would open a message
    # window saying so, in every test's way.
    mkdir -p "$wm_home/bin"
    printf '#!/bin/sh\nexit 0\n' > "$wm_home/bin/fbsetbg"
    chmod +x "$wm_home/bin/fbsetbg"
    HOME="$wm_home" PATH="$wm_home/bin:$PATH" fluxbox -rc "$wm_home/.fluxbox/init" >/dev/null 2>&1 &
    wm_pid=$!
    # Wait until the window manager has taken the root window.
    for _ in $(seq 1 50); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
}

# Ends the window manager started by start_wm (pid and home folder as given).
stop_wm() {
    local pid=$1 home=$2
    # fluxbox can deadlock in its own TERM handler (it talks to the X server from inside the
    # signal): give it two seconds, then end it for good.
    kill "$pid" 2>/dev/null
    for _ in $(seq 1 20); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    rm -rf "$home"
}
