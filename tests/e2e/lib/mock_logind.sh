# A stand-in for the system bus and logind for whole-program tests: a private
# dbus-daemon and python3-dbusmock's logind template on it. Source this file,
# then:
#
#   mock_logind_start "$workdir"   # exports DBUS_SYSTEM_BUS_ADDRESS; our
#                                  # session "c1" answers GetSessionByPID;
#                                  # Suspend and Hibernate sleep and resume
#                                  # at once (PrepareForSleep true, false)
#   ... run the program; it talks to the mock only ...
#   mock_logind_answer CanHibernate na           # changes a Can… answer
#   mock_logind_wait_call 'Hibernate False' 10   # waits for a logged call
#   mock_logind_inhibitors idle    # how many "idle" inhibitors are held now
#   mock_logind_calls              # every method call so far, one a line,
#                                  # e.g. "PowerOff False", "Terminate"
#   mock_logind_stop               # also run it from an EXIT trap
#
# Never run the program under test without DBUS_SYSTEM_BUS_ADDRESS pointing at
# this bus: a click on a power button would act on the machine.

MOCK_LOGIND_CONFIG="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../data" && pwd)/mock_system_bus.conf"
MOCK_LOGIND_DIR=
MOCK_LOGIND_BUS_PID=
MOCK_LOGIND_PID=

_mock_logind_send() {
    dbus-send --bus="$DBUS_SYSTEM_BUS_ADDRESS" --print-reply "$@"
}

mock_logind_start() {
    MOCK_LOGIND_DIR="$1/mock-logind"
    mkdir -p "$MOCK_LOGIND_DIR"
    local socket="$MOCK_LOGIND_DIR/system_bus_socket"
    dbus-daemon --config-file="$MOCK_LOGIND_CONFIG" --nofork --print-address=3 \
        --address="unix:path=$socket" 3>"$MOCK_LOGIND_DIR/address" \
        >/dev/null 2>"$MOCK_LOGIND_DIR/bus.log" &
    MOCK_LOGIND_BUS_PID=$!
    local i
    for i in $(seq 100); do
        [ -s "$MOCK_LOGIND_DIR/address" ] && break
        sleep 0.1
    done
    if [ ! -s "$MOCK_LOGIND_DIR/address" ]; then
        echo "mock_logind: dbus-daemon did not start" >&2
        return 1
    fi
    export DBUS_SYSTEM_BUS_ADDRESS="$(head -n1 "$MOCK_LOGIND_DIR/address")"

    # The python that has dbusmock; the first python3 on PATH may be another.
    /usr/bin/python3 -m dbusmock --template logind --logfile "$MOCK_LOGIND_DIR/calls.log" \
        >"$MOCK_LOGIND_DIR/logind.out" 2>&1 &
    MOCK_LOGIND_PID=$!
    for i in $(seq 600); do
        if _mock_logind_send --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.login1 2>/dev/null |
            grep -q 'boolean true'; then
            break
        fi
        sleep 0.1
    done
    if ! kill -0 "$MOCK_LOGIND_PID" 2>/dev/null; then
        echo "mock_logind: the logind mock did not start" >&2
        cat "$MOCK_LOGIND_DIR/logind.out" >&2
        return 1
    fi

    # Our session, answered for any process.
    _mock_logind_send --dest=org.freedesktop.login1 /org/freedesktop/login1 \
        org.freedesktop.DBus.Mock.AddSession string:c1 string:seat0 uint32:"$(id -u)" \
        string:"$(id -un)" boolean:true >/dev/null || return 1
    _mock_logind_send --dest=org.freedesktop.login1 /org/freedesktop/login1 \
        org.freedesktop.DBus.Mock.AddMethod string:org.freedesktop.login1.Manager \
        string:GetSessionByPID string:u string:o \
        string:"ret = '/org/freedesktop/login1/session/c1'" >/dev/null || return 1
    # A sleep that begins and ends, as logind signals it: the program's
    # request returns only after the resume.
    local method emit="self.EmitSignal('org.freedesktop.login1.Manager', 'PrepareForSleep', 'b'"
    for method in Suspend Hibernate; do
        _mock_logind_send --dest=org.freedesktop.login1 /org/freedesktop/login1 \
            org.freedesktop.DBus.Mock.AddMethod string:org.freedesktop.login1.Manager \
            string:$method string:b string: \
            string:"$emit, [True]); $emit, [False])" >/dev/null || return 1
    done
    : >"$MOCK_LOGIND_DIR/calls.skip"
    wc -l <"$MOCK_LOGIND_DIR/calls.log" >"$MOCK_LOGIND_DIR/calls.skip"
}

# mock_logind_answer METHOD ANSWER: makes a Can… method (CanHibernate,
# CanSuspend, ...) answer ANSWER ("yes", "no", "na", "challenge") from now on.
mock_logind_answer() {
    _mock_logind_send --dest=org.freedesktop.login1 /org/freedesktop/login1 \
        org.freedesktop.DBus.Mock.AddMethod string:org.freedesktop.login1.Manager \
        string:"$1" string: string:s string:"ret = '$2'" >/dev/null
}

# The logind method calls since the mock was set up, without time stamps,
# property reads or the mock's signals.
mock_logind_calls() {
    local skip
    skip=$(cat "$MOCK_LOGIND_DIR/calls.skip" 2>/dev/null || echo 0)
    tail -n +"$((skip + 1))" "$MOCK_LOGIND_DIR/calls.log" | cut -d' ' -f2- |
        grep -v -e '^Get ' -e '^GetAll ' -e '^emit ' || true
}

# mock_logind_wait_call CALL [SECONDS]: waits until the exact line CALL is logged.
mock_logind_wait_call() {
    local want="$1" seconds="${2:-10}" i
    for i in $(seq $((seconds * 10))); do
        mock_logind_calls | grep -qxF -- "$want" && return 0
        sleep 0.1
    done
    echo "mock_logind: no call '$want'; calls were:" >&2
    mock_logind_calls >&2
    return 1
}

# mock_logind_inhibitors WHAT: how many inhibitors of WHAT ("idle", "sleep"...) logind holds now.
mock_logind_inhibitors() {
    _mock_logind_send --dest=org.freedesktop.login1 /org/freedesktop/login1 \
        org.freedesktop.login1.Manager.ListInhibitors | grep -c "string \"$1\""
}

mock_logind_stop() {
    local pid
    for pid in $MOCK_LOGIND_PID $MOCK_LOGIND_BUS_PID; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    MOCK_LOGIND_PID=
    MOCK_LOGIND_BUS_PID=
    return 0
}
