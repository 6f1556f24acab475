#!/usr/bin/env python3
# The plain TCP sender of tools/bench-upgrade: streams a package to a
# simulated device the way the program does (command, its reply, the 4-byte
# length field for a sized stream, the package, the final reply), but sends
# the package with sendfile in as large pieces as the kernel takes, as fast
# as the link goes. Run it inside the simulator's tool namespace.
#   plain_stream_sender.py <device ip> <port> <package> [--sized]
import os
import socket
import struct
import sys

TIMEOUT_S = 60


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: plain_stream_sender.py <device ip> <port> <package> [--sized]")
    ip, port, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    sized = "--sized" in sys.argv[4:]
    size = os.path.getsize(path)
    with socket.create_connection((ip, port), timeout=TIMEOUT_S) as sock, open(path, "rb") as package:
        sock.sendall(b"CMD:UPGRADE MCTP/1.0 CS\n@%d@\nEND\n" % size)
        if not sock.recv(1024):
            sys.exit("no reply to the command")
        if sized:
            sock.sendall(struct.pack("<I", size))
        sock.sendfile(package)
        print("final_reply=%r" % sock.recv(1024))


if __name__ == "__main__":
    main()
