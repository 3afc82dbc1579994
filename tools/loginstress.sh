#!/usr/bin/env bash
# Log-ins under load at fractional display scales: the real program, started afresh (no set.ini)
# on a virtual display of each screen size with a window manager, logs in as the member "vip" by
# its login window at each display scale, with CPU hogs beside it and every answer of the service
# held back. Each log-in must bring the main window up painted, and the program's peak resident
# memory (VmHWM) must stay under the limit. A program whose memory runs away is stopped at once,
# the stacks of all its threads are written down (gdb), and it is killed.
#
#   tools/loginstress.sh [build-dir] [log-ins per scale and screen]     (defaults: ./build, 3)
#
# Environment: SCALES ("1 1.25 1.5 1.75 2 2.25"), SCREENS ("1920x1080 2560x1440"), HOGS (CPU hogs
# beside the program, 3), DELAY_MS (how long the service holds each answer back, 1500), LIMIT_MB
# (400), RUNAWAY_MB (resident memory at which a program is stopped and its stacks taken, 1200).
# Not a test: it takes minutes per scale. It prints one line per log-in, the peak per scale and
# screen, and the work folder with the service's output, the program's output and the stacks.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
rounds=${2:-3}
scales=${SCALES:-1 1.25 1.5 1.75 2 2.25}
screens=${SCREENS:-1920x1080 2560x1440}
hogs=${HOGS:-3}
delay=${DELAY_MS:-1500}
limit_kib=$((${LIMIT_MB:-400} * 1024))
runaway_kib=$((${RUNAWAY_MB:-1200} * 1024))
source "$here/tools/wm.sh"

work=$(mktemp -d /tmp/brelto-loginstress.XXXXXX)
# The program as built now: a build during the run does not change what it measures.
mkdir -p "$work/bin"
cp "$build/app/brelto" "$build/app/brelto-webengine.so" "$build/simservice/brelto-simservice" "$work/bin/"
pids=()
finish() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
}
trap finish EXIT

source "$here/tools/ports.sh"

# The share of the screen's pixels that differ between two pictures of the framebuffer (XWD files
# as Xvfb keeps them with -fbdir), in percent: a main window mapped but never painted leaves the
# screen as it was, so the share stays near nought.
changed_percent() {
    python3 - "$1" "$2" <<'EOF'
import struct, sys
def pixels(path):
    data = open(path, 'rb').read()
    header = struct.unpack('>25I', data[:100])
    return data[header[0] + header[19] * 12:]
a, b = pixels(sys.argv[1]), pixels(sys.argv[2])
n = min(len(a), len(b)) // 4
step = 7  # every seventh pixel is plenty to tell a painted window from an unpainted one
diff = sum(1 for i in range(0, n, step) if a[4 * i:4 * i + 3] != b[4 * i:4 * i + 3])
print(100 * diff // max(1, len(range(0, n, step))))
EOF
}

# One log-in at a scale on the current display; prints its line and sets round_peak (KiB),
# round_ok (1 or 0).
login_once() {
    local scale=$1 tag=$2 fb=$3 host=$4
    local prog="$work/$tag"
    mkdir -p "$prog/tmp" "$prog/run"
    chmod 700 "$prog/run"
    cp "$work/bin/brelto" "$work/bin/brelto-webengine.so" "$prog/"
    (cd "$prog" && exec env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" TMPDIR="$prog/tmp" \
        XDG_RUNTIME_DIR="$prog/run" BRELTO_CONFIG_HOSTS="$host;$host;$host" QTWEBENGINE_DISABLE_SANDBOX=1 \
        ./brelto >"$prog/output.txt" 2>&1) &
    local pid=$!
    pids+=("$pid")
    local login="" main="" painted=0 runaway=0 peak=0 r state="no login window"
    for _ in $(seq 1 600); do
        login=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Quillor' 2>/dev/null | head -1)
        [ -n "$login" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -n "$login" ]; then
        sleep 1
        cp "$fb" "$prog/before.xwd"
        # The fields by their place in the window, in the window's own (scaled) pixels.
        local ux uy py
        ux=$(awk -v s="$scale" 'BEGIN { printf "%d", 184 * s }')
        uy=$(awk -v s="$scale" 'BEGIN { printf "%d", 111 * s }')
        py=$(awk -v s="$scale" 'BEGIN { printf "%d", 143 * s }')
        xdotool windowactivate --sync "$login" >/dev/null 2>&1
        xdotool mousemove --window "$login" "$ux" "$uy" click 1 type --delay 5 vip
        xdotool mousemove --window "$login" "$ux" "$py" click 1 type --delay 5 vip888
        xdotool key Return
        state="no main window"
        local seen_at=0 ticks=0
        # Up to two minutes for the main window; then five seconds more with it on screen.
        while [ "$ticks" -lt 1200 ]; do
            ticks=$((ticks + 1))
            r=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null)
            if [ -z "$r" ]; then state="ended"; break; fi
            [ "$r" -gt "$peak" ] && peak=$r
            if [ "$r" -gt "$runaway_kib" ]; then
                runaway=1
                kill -STOP "$pid"
                gdb -p "$pid" -batch -ex "thread apply all bt 60" >"$work/$tag.stacks.txt" 2>&1
                kill -KILL "$pid"
                state="RUNAWAY (stacks: $work/$tag.stacks.txt)"
                break
            fi
            if [ "$seen_at" -eq 0 ] && [ $((ticks % 10)) -eq 0 ]; then
                main=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Quillor V' 2>/dev/null |
                    grep -vx "$login" | head -1)
                [ -n "$main" ] && seen_at=$ticks
            fi
            if [ "$seen_at" -gt 0 ] && [ $((ticks - seen_at)) -ge 50 ]; then
                cp "$fb" "$prog/after.xwd"
                local changed
                changed=$(changed_percent "$prog/before.xwd" "$prog/after.xwd")
                [ "${changed:-0}" -ge 10 ] && painted=1
                state="main window up, ${changed}% of the screen changed"
                break
            fi
            sleep 0.1
        done
    fi
    local hwm
    hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null)
    [ -n "$hwm" ] && [ "$hwm" -gt "$peak" ] && peak=$hwm
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    round_peak=$peak
    round_ok=0
    [ "$painted" -eq 1 ] && [ "$runaway" -eq 0 ] && [ "$peak" -lt "$limit_kib" ] && round_ok=1
    printf '%-9s scale %-4s log-in %-3s peak %7d KiB  %s  %s\n' "${tag%%-*}" "$scale" "${tag##*-}" "$peak" \
        "$([ "$round_ok" -eq 1 ] && echo ok || echo FAIL)" "$state"
}

# All log-ins on one screen size; writes "SCREEN SCALE PEAK FAILURES" lines to its summary file.
run_screen() {
    local size=$1
    local dir="$work/$size"
    mkdir -p "$dir/fb"
    unset XAUTHORITY
    start_display "$dir/display" "$size" -fbdir "$dir/fb"
    local xpid=$display_pid
    export DISPLAY=":$display_number"
    start_wm
    local http user
    http=$(free_port)
    user=$(free_port)
    "$work/bin/brelto-simservice" --http-port "$http" --user-port "$user" --seed 71 \
        --fault-delay-ms 3000 >"$dir/service.txt" 2>&1 &
    local service=$!
    for _ in $(seq 1 50); do
        curl -s -m 1 "http://127.0.0.1:$http/sim/fault" >/dev/null && break
        sleep 0.1
    done
    curl -s -m 5 "http://127.0.0.1:$http/sim/scenario?clock=2027-2-7%2013:00:00" >/dev/null
    # Every answer held back: the delay fault on every request, for as long as the run lasts.
    if [ "$delay" -gt 0 ]; then
        curl -s -m 5 "http://127.0.0.1:$http/sim/fault?delayms=$delay" >/dev/null
        curl -s -m 5 "http://127.0.0.1:$http/sim/fault?mode=delay&endpoint=any" >/dev/null
    fi
    for scale in $scales; do
        local worst=0 failures=0
        for round in $(seq 1 "$rounds"); do
            login_once "$scale" "$size-$scale-$round" "$dir/fb/Xvfb_screen0" "127.0.0.1:$http"
            [ "$round_peak" -gt "$worst" ] && worst=$round_peak
            [ "$round_ok" -eq 1 ] || failures=$((failures + 1))
        done
        echo "$size $scale $worst $failures" >>"$work/summary.txt"
    done
    kill "$service"
    wait "$service" 2>/dev/null
    stop_wm "$wm_pid" "$wm_home"
    kill "$xpid"
    wait "$xpid" 2>/dev/null
}

hog_pids=()
for _ in $(seq 1 "$hogs"); do
    sh -c 'while :; do :; done' &
    hog_pids+=($!)
done
pids+=("${hog_pids[@]}")

screen_pids=()
for size in $screens; do
    run_screen "$size" &
    screen_pids+=($!)
done
for p in "${screen_pids[@]}"; do wait "$p"; done
for p in "${hog_pids[@]}"; do kill "$p" 2>/dev/null; done

echo
echo "peak resident memory per screen and scale ($rounds log-ins each, $hogs CPU hogs, answers held back $delay ms):"
failed=0
while read -r size scale worst failures; do
    printf '  %-9s scale %-4s  %4d MB  %s\n' "$size" "$scale" $((worst / 1024)) \
        "$([ "$failures" -eq 0 ] && echo ok || echo "FAIL ($failures)")"
    [ "$failures" -eq 0 ] || failed=1
done < <(sort -k1,1 -k2,2n "$work/summary.txt")
echo "work folder: $work"
exit $failed
