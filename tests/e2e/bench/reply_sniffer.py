#!/usr/bin/python3
"""Counts discovery datagrams on the interfaces of a network namespace, for
tools/bench-discovery. Run inside the tool namespace; it listens until
SIGTERM or SIGINT, then writes key=value lines to the file given:

    reply_sniffer.py <out-file>

Times are milliseconds after the first search request (a datagram to UDP
port 6789 leaving the namespace), from the kernel's time stamps. Counting
happens before any socket of the program: a reply counted here and missing
from the list was lost inside the computer.
"""

import signal
import socket
import struct
import sys

ETH_P_ALL = 0x0003
SO_TIMESTAMPNS = 35
SO_RCVBUFFORCE = 33
PACKET_OUTGOING = 4
DISCOVERY_PORT = 6789
BUFFER_BYTES = 64 * 1024 * 1024

stop = False


def on_signal(signum, frame):
    global stop
    stop = True


def main():
    out = sys.argv[1]
    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    sock = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(ETH_P_ALL))
    sock.setsockopt(socket.SOL_SOCKET, SO_RCVBUFFORCE, BUFFER_BYTES)
    sock.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)
    sock.settimeout(0.2)
    first_request = None
    requests = 0
    replies = 0
    reply_sizes = {}
    last_reply = None
    while not stop:
        try:
            data, ancillary, _, address = sock.recvmsg(2048, 64)
        except socket.timeout:
            continue
        except InterruptedError:
            continue
        stamp = None
        for level, kind, value in ancillary:
            if level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS:
                seconds, nanos = struct.unpack("qq", value[:16])
                stamp = seconds + nanos / 1e9
        if stamp is None or len(data) < 42 or data[12:14] != b"\x08\x00" or data[23] != 17:
            continue
        header = (data[14] & 0x0F) * 4
        source_port, target_port = struct.unpack("!HH", data[14 + header:18 + header])
        payload = len(data) - 14 - header - 8
        outgoing = address[2] == PACKET_OUTGOING
        if outgoing and target_port == DISCOVERY_PORT:
            requests += 1
            if first_request is None:
                first_request = stamp
        elif not outgoing and source_port == DISCOVERY_PORT:
            replies += 1
            reply_sizes[payload] = reply_sizes.get(payload, 0) + 1
            last_reply = stamp
    with open(out, "w") as f:
        f.write("requests=%d\n" % requests)
        f.write("replies=%d\n" % replies)
        f.write("reply_sizes=%s\n" % ",".join("%d:%d" % kv for kv in sorted(reply_sizes.items())))
        if first_request is not None and last_reply is not None:
            f.write("last_reply_ms=%.0f\n" % ((last_reply - first_request) * 1000))


if __name__ == "__main__":
    main()
