#!/usr/bin/python3
"""Sends many Open calls to the program's application object on the session bus, asking for no answer, as
fast as one connection can: the flood a hostile local program can send.

    bus_flood.py <calls> <link> [<link>...]     each call carries every link given; "{n}" in a link is
                                                replaced by the call's number
"""
import sys

import dbus
import dbus.lowlevel

NAME = "com.quorix.vestagon"
PATH = "/com/quorix/vestagon"


def main():
    calls = int(sys.argv[1])
    links = sys.argv[2:]
    bus = dbus.SessionBus()
    for n in range(calls):
        message = dbus.lowlevel.MethodCallMessage(NAME, PATH, "org.freedesktop.Application", "Open")
        message.append(dbus.Array([link.replace("{n}", str(n)) for link in links], signature="s"),
                       dbus.Dictionary({}, signature="sv"))
        message.set_no_reply(True)
        bus.send_message(message)
    bus.flush()
    print(f"sent {calls}", file=sys.stderr)


if __name__ == "__main__":
    main()
