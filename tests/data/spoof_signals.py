"""Another user's connection on the system bus sending logind's, systemd's
and the bus's signals straight to every connection of one process, as the
bus's policy lets anyone send a signal. Writes
"connected" to the record file once connected, then each connection it sent to.

Usage: spoof_signals.py <bus address> <pid> <record file> <resume|fail>
  resume: PrepareForSleep(true) then PrepareForSleep(false), a sleep that
          never happened made to look over;
  fail:   logind leaving the bus and the suspend's job failing.
"""

import os
import sys
import time

import dbus
import dbus.lowlevel

address, target, record, mode = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
out = open(record, "a", buffering=1)  # before giving up root
if os.getuid() == 0:
    os.setgroups([])
    os.setgid(65534)
    os.setuid(65534)
bus = dbus.bus.BusConnection(address)
driver = dbus.Interface(bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus"),
                        "org.freedesktop.DBus")


def signal(destination, path, interface, member, signature, *args):
    message = dbus.lowlevel.SignalMessage(path, interface, member)
    message.set_destination(destination)
    message.append(*args, signature=signature)
    bus.send_message(message)


out.write("connected\n")
sent = set()
while True:
    for name in driver.ListNames():
        if not name.startswith(":") or name in sent or name == bus.get_unique_name():
            continue
        try:
            if driver.GetConnectionUnixProcessID(name) != target:
                continue
        except dbus.DBusException:
            continue
        if mode == "resume":
            for starting in (True, False):
                signal(name, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                       "PrepareForSleep", "b", starting)
        else:
            signal(name, "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                   "sss", "org.freedesktop.login1", ":1.1", "")
            signal(name, "/org/freedesktop/systemd1", "org.freedesktop.systemd1.Manager",
                   "JobRemoved", "uoss", 7, "/org/freedesktop/systemd1/job/7", "suspend.target",
                   "failed")
        bus.flush()
        sent.add(name)
        out.write(f"{name} uid {os.getuid()}\n")
    time.sleep(0.02)
