"""Starts a service as systemd's socket activation does: a listening
SOCK_SEQPACKET socket at <socket path> handed down as descriptor 3 with
LISTEN_PID and LISTEN_FDS, standard input and outputs on /dev/null. Prints
the service's process id.
Usage: socket_activate.py <socket path> <service> [--mode OCTAL] [--user UID]
       [NAME=value ...]"""
import os
import socket
import sys

path, service = sys.argv[1], sys.argv[2]
mode, user, env = None, None, {}
args = iter(sys.argv[3:])
for arg in args:
    if arg == "--mode":
        mode = int(next(args), 8)
    elif arg == "--user":
        user = int(next(args))
    else:
        name, _, value = arg.partition("=")
        env[name] = value

listener = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
listener.bind(path)
if mode is not None:
    os.chmod(path, mode)
listener.listen(128)
pid = os.fork()
if pid == 0:
    os.dup2(listener.fileno(), 3)
    os.set_inheritable(3, True)
    null = os.open(os.devnull, os.O_RDWR)
    for fd in (0, 1, 2):
        os.dup2(null, fd)
    if user is not None:
        os.setgroups([])
        os.setgid(user)
        os.setuid(user)
    env.update(LISTEN_PID=str(os.getpid()), LISTEN_FDS="1")
    os.execve(service, [service], env)
print(pid)
