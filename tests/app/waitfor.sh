# Sourced by the start-up tests. wait_for TENTHS COMMAND...: waits up to TENTHS tenths of a
# second for COMMAND to succeed.
wait_for() {
    local tenths="$1"
    shift
    for _ in $(seq "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# free_port: a port on 127.0.0.1 that nothing listens on now, drawn from 20000-31999, below the
# kernel's ephemeral range (32768-60999), so that no client's outgoing socket can take it between
# this check and the server's bind.
free_port() {
    python3 - <<'PY'
import random, socket
for _ in range(200):
    port = random.randint(20000, 31999)
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", port))
    except OSError:
        continue
    finally:
        s.close()
    print(port)
    break
PY
}
