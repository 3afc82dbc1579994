# Sourced by the scripts that run programs on a virtual display: starts a virtual display, and
# starts and stops a window manager with a system tray, as a user's desktop has them.
# BRELTO_WM chooses the window manager: fluxbox (the default), openbox, icewm, metacity, xfwm4 or
# mutter. Those without a tray of their own get a stand-alone one (trayer); those that want a
# session bus get one of their own (a dbus-daemon the script starts and ends), which only the
# window manager and its tray see.

# The window managers start_wm knows.
known_wms="fluxbox openbox icewm metacity xfwm4 mutter"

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

# Whether a client owns the X selection NAME on $DISPLAY (the tray's is _NET_SYSTEM_TRAY_S0).
selection_owned() {
    python3 - "$1" 2>/dev/null <<'EOF'
import ctypes, ctypes.util, sys
x = ctypes.CDLL(ctypes.util.find_library("X11"))
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
d = x.XOpenDisplay(None)
sys.exit(0 if d and x.XGetSelectionOwner(d, x.XInternAtom(d, sys.argv[1].encode(), 0)) else 1)
EOF
}

# Waits (up to LIMIT tenths of a second) until a window manager has taken the root window of
# $DISPLAY (it names its check window there).
wait_for_wm() {
    local limit=$1
    for _ in $(seq 1 "$limit"); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    return 1
}

# Starts the window manager BRELTO_WM (default fluxbox) on $DISPLAY in a home folder of its own,
# with a tray; sets wm_pid (the window manager) and wm_home. Whatever else it started (its session
# bus, its tray) is listed in $wm_home/pids and ended by stop_wm.
start_wm() {
    local wm=${BRELTO_WM:-fluxbox}
    wm_home=$(mktemp -d)
    : > "$wm_home/pids"
    case " $known_wms " in
    *" $wm "*) ;;
    *)
        echo "wm.sh: unknown window manager '$wm' (known: $known_wms)" >&2
        wm_pid=""
        return 1
        ;;
    esac
    local env=(HOME="$wm_home" XDG_CONFIG_HOME="$wm_home/.config" XDG_CACHE_HOME="$wm_home/.cache"
        XDG_DATA_HOME="$wm_home/.local/share" XDG_RUNTIME_DIR="$wm_home/run")
    mkdir -p "$wm_home/run" "$wm_home/.config"
    chmod 700 "$wm_home/run"
    case $wm in
    metacity | xfwm4 | mutter)
        # A session bus of the window manager's own, ended with it; the programs under test keep
        # theirs (or none), so that nothing of this bus changes what they do.
        local address
        address=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=3 \
            3>"$wm_home/dbus.pid" </dev/null 2>/dev/null | head -n 1)
        [ -s "$wm_home/dbus.pid" ] && cat "$wm_home/dbus.pid" >> "$wm_home/pids"
        env+=(DBUS_SESSION_BUS_ADDRESS="$address")
        ;;
    esac
    case $wm in
    fluxbox)
        mkdir -p "$wm_home/.fluxbox"
        # No toolbar clock or workspace names to fight over; the system tray stays in the toolbar.
        printf 'session.screen0.toolbar.tools: iconbar, systemtray\nsession.screen0.toolbar.visible: true\n' \
            > "$wm_home/.fluxbox/init"
        # No wallpaper: without a wallpaper setter installed, fluxbox's fbsetbg would open a
        # message window saying so, in every test's way.
        mkdir -p "$wm_home/bin"
        printf '#!/bin/sh\nexit 0\n' > "$wm_home/bin/fbsetbg"
        chmod +x "$wm_home/bin/fbsetbg"
        env PATH="$wm_home/bin:$PATH" "${env[@]}" fluxbox -rc "$wm_home/.fluxbox/init" >/dev/null 2>&1 &
        ;;
    openbox)
        env "${env[@]}" openbox --sm-disable >/dev/null 2>&1 &
        ;;
    icewm)
        # icewm's taskbar holds a tray; no start-up programs, no sounds.
        mkdir -p "$wm_home/.icewm"
        printf 'TaskBarShowTray=1\nTaskBarShowClock=0\nTaskBarShowMailboxStatus=0\n' > "$wm_home/.icewm/preferences"
        env "${env[@]}" icewm --replace >/dev/null 2>&1 &
        ;;
    metacity)
        env "${env[@]}" metacity --replace --sm-disable >/dev/null 2>&1 &
        ;;
    xfwm4)
        # No compositor: on a virtual display it costs cores and changes nothing the tests look at.
        env "${env[@]}" xfwm4 --replace --compositor=off --sm-client-disable >/dev/null 2>&1 &
        ;;
    mutter)
        env "${env[@]}" mutter --x11 --replace --sm-disable >/dev/null 2>&1 &
        ;;
    esac
    wm_pid=$!
    # Wait until the window manager has taken the root window (mutter takes a while on a busy
    # machine).
    if ! wait_for_wm 600; then
        echo "wm.sh: $wm did not take the display $DISPLAY" >&2
    fi
    case $wm in
    openbox | metacity | xfwm4 | mutter)
        # No tray of its own: a stand-alone one along the bottom edge, as a taskbar.
        env "${env[@]}" trayer --edge bottom --align center --widthtype percent --width 100 --height 24 \
            --SetDockType true --SetPartialStrut true --expand true >/dev/null 2>&1 &
        echo $! >> "$wm_home/pids"
        ;;
    esac
    # Wait until the tray is there, so a program started now gets its icon into it.
    for _ in $(seq 1 300); do
        selection_owned _NET_SYSTEM_TRAY_S0 && break
        sleep 0.1
    done
    selection_owned _NET_SYSTEM_TRAY_S0 || echo "wm.sh: no tray on $DISPLAY under $wm" >&2
    return 0
}

# Ends the window manager started by start_wm (pid and home folder as given), and what it started.
stop_wm() {
    local pid=$1 home=$2
    local others=()
    [ -f "$home/pids" ] && mapfile -t others < "$home/pids"
    # The tray first, while the window manager still answers it.
    for other in "${others[@]}"; do kill "$other" 2>/dev/null; done
    if [ -n "$pid" ]; then
        # fluxbox can deadlock in its own TERM handler (it talks to the X server from inside the
        # signal): give it two seconds, then end it for good.
        kill "$pid" 2>/dev/null
        for _ in $(seq 1 20); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    fi
    for other in "${others[@]}"; do kill -KILL "$other" 2>/dev/null; done
    rm -rf "$home"
}

# For a script that runs one command on a desktop of its own: starts a virtual display of SIZE
# (kept from resetting, which would forget its monitors) and points DISPLAY at it; the display, the
# window manager the script starts on it and a work folder ($desktop_work) end with the script.
# Exits the script, naming it, when the display does not start.
#   start_own_display SCRIPT-NAME SIZE
start_own_display() {
    desktop_work=$(mktemp -d)
    unset XAUTHORITY
    start_display "$desktop_work/display" "$2" -noreset
    desktop_server=$display_pid
    trap finish_own_display EXIT
    if [ -z "$display_number" ]; then
        echo "$1: the virtual display did not start" >&2
        exit 1
    fi
    export DISPLAY=":$display_number"
}
finish_own_display() {
    [ -n "${wm_pid:-}" ] && stop_wm "$wm_pid" "$wm_home"
    kill "$desktop_server" 2>/dev/null
    wait "$desktop_server" 2>/dev/null
    rm -rf "$desktop_work"
}
