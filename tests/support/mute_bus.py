#!/usr/bin/python3
"""A bus that takes connections and then never answers, as a stuck bus daemon does.

    mute_bus.py SOCKET [--sasl]

Listens on the unix socket SOCKET (made afresh) and keeps every connection open, reading and dropping what
comes. With --sasl it first completes the authentication as a bus does (OK to AUTH, AGREE_UNIX_FD to
NEGOTIATE_UNIX_FD, then BEGIN), so that the client's Hello is sent and goes unanswered; without it not even
the authentication is answered. Runs until a signal ends it; its connections close with it.
"""
import os
import selectors
import socket
import sys


def main():
    path = sys.argv[1]
    sasl = "--sasl" in sys.argv[2:]
    try:
        os.unlink(path)
    except FileNotFoundError:
        pass
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path + ".new")
    server.listen(64)
    # The socket appears under its name only once it listens: a client that finds it is taken.
    os.rename(path + ".new", path)
    selector = selectors.DefaultSelector()
    selector.register(server, selectors.EVENT_READ)
    pending = {}  # connection -> the authentication's bytes not yet answered; None once past it or not answered
    while True:
        for key, _ in selector.select():
            if key.fileobj is server:
                client, _ = server.accept()
                selector.register(client, selectors.EVENT_READ)
                pending[client] = b"" if sasl else None
                # Told on standard error, which the tests keep as a log: a client is held from now on.
                print("accepted", flush=True, file=sys.stderr)
                continue
            client = key.fileobj
            data = client.recv(65536)
            if not data:
                selector.unregister(client)
                client.close()
                pending.pop(client, None)
                continue
            if pending.get(client) is None:
                continue
            lines = pending[client] + data
            while b"\r\n" in lines and pending[client] is not None:
                line, lines = lines.split(b"\r\n", 1)
                line = line.lstrip(b"\0")
                if line.startswith(b"AUTH"):
                    client.sendall(b"OK 0123456789abcdef0123456789abcdef\r\n")
                elif line.startswith(b"NEGOTIATE_UNIX_FD"):
                    client.sendall(b"AGREE_UNIX_FD\r\n")
                elif line.startswith(b"BEGIN"):
                    pending[client] = None
            if pending[client] is not None:
                pending[client] = lines


if __name__ == "__main__":
    main()
