# A stand-in for the system bus and logind for whole-program tests: a private
# dbus-daemon and python3-dbusmock's logind template on it. Source after
# common.sh. The program must be started with DBUS_SYSTEM_BUS_ADDRESS set to
# $MOCK_BUS, so no power request can reach this machine's logind.

# The python that has dbusmock; the first python3 on PATH may be another.
MOCK_PYTHON=/usr/bin/python3
MOCK_DATA="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../data" && pwd)"

mock_bus_send() {
    dbus-send --bus="$MOCK_BUS" --print-reply --dest=org.freedesktop.login1 "$@" >/dev/null
}

logind_on_bus() {
    dbus-send --bus="$MOCK_BUS" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.login1 2>/dev/null |
        grep -q "boolean true"
}

# Starts the bus and the mock; sets MOCK_BUS (the bus address) and MOCK_LOG
# (the mock's log of method calls).
start_mock_logind() {
    local socket="$WORK/system_bus_socket"
    dbus-daemon --config-file="$MOCK_DATA/mock_system_bus.conf" --nofork --print-address=3 \
        --address="unix:path=$socket" 3>"$WORK/bus.address" 2>"$WORK/bus.log" &
    E2E_PIDS+=($!)
    wait_until 30 test -s "$WORK/bus.address" || fail "the private bus did not start"
    MOCK_BUS=$(head -n1 "$WORK/bus.address")
    MOCK_LOG="$WORK/logind.calls"
    DBUS_SYSTEM_BUS_ADDRESS="$MOCK_BUS" "$MOCK_PYTHON" -m dbusmock --template logind \
        --logfile "$MOCK_LOG" >"$WORK/logind.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_until 60 logind_on_bus || fail "the logind mock did not come up: $(cat "$WORK/logind.log")"
}

# Adds session <id> of the current user and makes GetSessionByPID answer it
# for any process, as for a program running inside that session.
mock_session() {
    local id=$1
    mock_bus_send /org/freedesktop/login1 org.freedesktop.DBus.Mock.AddSession \
        string:"$id" string:seat0 uint32:"$(id -u)" string:tester boolean:true ||
        fail "cannot add a mock session"
    mock_bus_send /org/freedesktop/login1 org.freedesktop.DBus.Mock.AddMethod \
        string:org.freedesktop.login1.Manager string:GetSessionByPID string:u string:o \
        string:"ret = '/org/freedesktop/login1/session/$id'" ||
        fail "cannot answer GetSessionByPID"
}

# The calls logged so far, one a line, without the time stamps.
mock_calls() {
    sed 's/^[0-9.]* //' "$MOCK_LOG" 2>/dev/null
}

mock_called() { mock_calls | grep -Eq "$1"; }
