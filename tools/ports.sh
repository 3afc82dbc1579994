# Sourced by the scripts that start the simulated service beside a user's own: a free local TCP port.
free_port() {
    local p
    while :; do
        p=$((20000 + RANDOM % 40000))
        ss -ltn | grep -q ":$p " || { echo "$p"; return; }
    done
}
