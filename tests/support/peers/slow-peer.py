#!/usr/bin/python3
"""Servers that are slow in the ways real networks are, on a free loopback port, for the
delivery tests.

    slow-peer.py relay PORT --delay SECONDS [--reply N]
        relays every connection to 127.0.0.1:PORT (one of the real peers); the server's
        reply number N (0: the first, its greeting) is held back for SECONDS.
    slow-peer.py trickle [--every SECONDS] [--text TEXT]
        sends TEXT one byte at a time, then one more byte every SECONDS for ever: a reply
        that never ends, each byte arriving well within any time-out.
    slow-peer.py silent
        accepts connections and never says a thing.

Prints "PORT n" once it listens. Ends when its standard input closes (the test that
started it ended) or on SIGTERM.
"""
import argparse
import socket
import sys
import threading
import time


def pump(source, target, delay=0.0, reply=-1):
    count = 0
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            if count == reply:
                time.sleep(delay)
            count += 1
            target.sendall(data)
    except OSError:
        pass
    for end in (source, target):
        try:
            end.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def relay(client, arguments):
    server = socket.create_connection(("127.0.0.1", arguments.port))
    threading.Thread(target=pump, args=(client, server), daemon=True).start()
    pump(server, client, arguments.delay, arguments.reply)


def trickle(client, arguments):
    text = arguments.text.encode().decode("unicode_escape").encode("latin-1")
    try:
        for byte in text:
            client.sendall(bytes([byte]))
            time.sleep(arguments.every)
        while True:
            client.sendall(b"x")
            time.sleep(arguments.every)
    except OSError:
        pass


def silent(client, arguments):
    try:
        while client.recv(65536):
            pass
    except OSError:
        pass


def main():
    parser = argparse.ArgumentParser()
    modes = parser.add_subparsers(dest="mode", required=True)
    relay_mode = modes.add_parser("relay")
    relay_mode.add_argument("port", type=int)
    relay_mode.add_argument("--delay", type=float, required=True)
    relay_mode.add_argument("--reply", type=int, default=0)
    trickle_mode = modes.add_parser("trickle")
    trickle_mode.add_argument("--every", type=float, default=0.1)
    trickle_mode.add_argument("--text", default="220-")
    modes.add_parser("silent")
    arguments = parser.parse_args()
    serve = {"relay": relay, "trickle": trickle, "silent": silent}[arguments.mode]

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print("PORT {}".format(listener.getsockname()[1]), flush=True)

    def accept():
        while True:
            client, _ = listener.accept()
            threading.Thread(target=serve, args=(client, arguments), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    sys.stdin.read()


if __name__ == "__main__":
    main()
