"""Boots the test guest in QEMU, reads its report from the serial console
and judges it.

The guest announces each sleep with "ZK sleep <seconds>"; should it not
come back by then, the machine is woken from outside (QMP system_wakeup) so
that a failed wake is reported as late instead of hanging the run. Every
other "ZK" line is described at the top of guest_init.sh.

Usage: run_guest.py <kernel> <initramfs> <console log> <scenario,...>
"""

import datetime
import json
import os
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import time

# How long the whole run may take, boot included, on a loaded machine.
RUN_LIMIT = int(os.environ.get("ZORNIK_VM_LIMIT", "1500"))

TITLES = {
    "1": "root, the program's own wake timer",
    "2": "plain user, the package's program and sleep hook, asleep 30 s before the moment",
    "3": "wake switch clear, an RTC alarm set directly later",
    "4": "zornik --check-wake and --test-wake 40 with the package's hook",
    "5": "zornik --check-wake and --test-wake 40 without the hook",
}
NAMES = {"program_wakes": "1", "hook_wakes": "2", "switch_clear": "3",
         "test_wake_hook": "4", "test_wake_no_hook": "5"}
# Scenarios that judge themselves in the guest: only their failures count.
SELF_JUDGED = {"4", "5"}


def qmp_wakeup(path):
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.settimeout(10)
        s.connect(path)
        f = s.makefile("rw")
        f.readline()  # greeting
        for command in ("qmp_capabilities", "system_wakeup"):
            f.write(json.dumps({"execute": command}) + "\n")
            f.flush()
            while True:
                answer = json.loads(f.readline())
                if "return" in answer or "error" in answer:
                    break


def run(kernel, initrd, log_path, scenarios):
    work = tempfile.mkdtemp(prefix="zornik-vm.")
    qmp = os.path.join(work, "qmp.sock")
    # The guest's clock starts at a fixed morning hour of today, so that no
    # wake moment of the run crosses midnight.
    base = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT07:58:00")
    command = [
        "qemu-system-x86_64", "-accel", "tcg", "-m", "1024", "-smp", "1",
        "-net", "none", "-display", "none", "-monitor", "none", "-serial", "stdio",
        "-no-reboot", "-qmp", f"unix:{qmp},server=on,wait=off",
        "-rtc", f"base={base},clock=host",
        # Lets the guest suspend to RAM; its RTC alarm wakes it.
        "-global", "PIIX4_PM.disable_s3=0",
        "-kernel", kernel, "-initrd", initrd,
        "-append", f"console=ttyS0 quiet panic=-1 ZK_SCENARIOS={scenarios}",
    ]
    events = []  # (host monotonic time, line)
    start = time.monotonic()
    wake_by = None
    outside_wakes = 0
    ended = False
    with open(log_path, "w", encoding="utf-8", errors="replace") as log, subprocess.Popen(
        command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT
    ) as qemu:
        pending = b""
        while True:
            now = time.monotonic()
            if now - start > RUN_LIMIT:
                qemu.kill()
                events.append((now, "ZK fail 0 the run took longer than %d s" % RUN_LIMIT))
                break
            if wake_by is not None and now > wake_by:
                wake_by = None
                outside_wakes += 1
                events.append((now, "ZK note the guest was woken from outside"))
                try:
                    qmp_wakeup(qmp)
                except OSError as error:
                    events.append((now, f"ZK note system_wakeup failed: {error}"))
            ready, _, _ = select.select([qemu.stdout], [], [], 0.5)
            if not ready:
                continue
            chunk = os.read(qemu.stdout.fileno(), 65536)
            if not chunk:
                break
            pending += chunk
            *lines, pending = pending.split(b"\n")
            for raw in lines:
                line = raw.decode("utf-8", "replace").rstrip("\r")
                stamp = time.monotonic()
                log.write(f"{stamp - start:8.2f} {line}\n")
                log.flush()
                if not line.startswith("ZK "):
                    continue
                events.append((stamp, line))
                print("   guest:", line[3:], flush=True)
                if line.startswith("ZK sleep "):
                    wake_by = stamp + float(line.split()[2])
                else:
                    wake_by = None
                if line == "ZK end":
                    ended = True
        try:
            qemu.wait(timeout=30)
        except subprocess.TimeoutExpired:
            qemu.kill()
    shutil.rmtree(work, ignore_errors=True)
    return events, ended, outside_wakes


def judge(events, ended, wanted):
    """Prints the figures and returns the failures."""
    failures = []
    figures = {}
    slept = {}
    asleep_since = None
    for stamp, line in events:
        words = line.split()
        if words[1] == "sleep":
            asleep_since = stamp
        elif asleep_since is not None:
            slept_for = stamp - asleep_since
            asleep_since = None
        if words[1] == "fail":
            failures.append(f"scenario {words[2]}: {' '.join(words[3:])}")
        elif words[1] == "figures":
            values = dict(word.split("=", 1) for word in words[3:])
            figures[words[2]] = values
            slept[words[2]] = slept_for
    if not ended:
        failures.append("the guest did not finish its scenarios")

    begun = {line.split()[2] for _, line in events if line.split()[1] == "begin"}
    for scenario in wanted:
        if scenario in SELF_JUDGED:
            if scenario not in begun:
                failures.append(f"scenario {scenario}: did not run")
            continue
        values = figures.get(scenario)
        if values is None:
            if not any(f.startswith(f"scenario {scenario}:") for f in failures):
                failures.append(f"scenario {scenario}: no figures reported")
            continue
        moment = int(values["moment"])
        rel = {k: float(values[k]) - moment for k in ("suspended", "resumed")}
        playlist = values["playlist"]
        rel["playlist"] = None if playlist == "none" else float(playlist) - moment
        clock = datetime.datetime.fromtimestamp(moment, datetime.timezone.utc).strftime("%H:%M:%S UTC")
        text = f"suspended at {rel['suspended']:+.1f} s, resumed at {rel['resumed']:+.1f} s"
        if scenario != "3":
            text += ", playlist asked at " + (
                "never" if rel["playlist"] is None else f"{rel['playlist']:+.1f} s")
        print(f"-- scenario {scenario} ({TITLES[scenario]}), relative to the wake moment"
              f" {clock}: {text}; silent for {slept[scenario]:.1f} s on the host's clock")

        def check(ok, why):
            if not ok:
                failures.append(f"scenario {scenario}: {why}")

        check(rel["suspended"] < -5, "suspended too close to the wake moment to tell")
        # The RTC counts whole seconds: up to one second early; the rest is
        # generous for a slow emulation on a loaded machine.
        check(-2 <= rel["resumed"] <= 20, "did not resume at the wake moment")
        if scenario == "3":
            check(rel["playlist"] is None, "the playlist was opened although the switch was clear")
        else:
            check(rel["playlist"] is not None and 9 <= rel["playlist"] <= 45,
                  "the playlist was not asked for ten seconds after the wake moment")
    return failures


def main():
    kernel, initrd, log_path, scenarios = sys.argv[1:5]
    wanted = [NAMES[name] for name in scenarios.split(",")]
    events, ended, outside = run(kernel, initrd, log_path, scenarios)
    failures = judge(events, ended, wanted)
    if outside:
        print(f"-- the guest was woken from outside {outside} time(s)")
    if failures:
        for failure in failures:
            print("FAIL:", failure, file=sys.stderr)
        print(f"   (the whole console is in {log_path})", file=sys.stderr)
        sys.exit(1)
    print("PASS")


if __name__ == "__main__":
    main()
