#!/usr/bin/python3
"""Asks the program's application object on the session bus, about every 0.1 s, for an action it does not have,
and says how long each answer took. The program answers that call on its main thread, so the longest wait is the
longest its main thread was held.

    bus_probe.py
        one line per call on standard error, "probe: <seconds since the start> <seconds to the answer> <who>",
        <who> being "program" (the program's own answer), "none" (no program owns the name yet) or "late" (no
        answer within 20 s); until SIGTERM
"""
import signal
import sys
import time

from gi.repository import Gio, GLib

NAME = "com.quorix.vestagon"
PATH = "/com/quorix/vestagon"
INTERFACE = "org.freedesktop.Application"
ANSWER_MS = 20_000
NO_OWNER = ("org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner")


def ask(bus):
    try:
        bus.call_sync(NAME, PATH, INTERFACE, "ActivateAction", GLib.Variant("(sava{sv})", ("probe", [], {})), None,
                      Gio.DBusCallFlags.NO_AUTO_START, ANSWER_MS, None)
    except GLib.Error as error:
        if error.matches(Gio.io_error_quark(), Gio.IOErrorEnum.TIMED_OUT):
            return "late"
        if Gio.DBusError.get_remote_error(error) in NO_OWNER:
            return "none"
    return "program"


def main():
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    start = time.monotonic()
    while True:
        sent = time.monotonic()
        who = ask(bus)
        print(f"probe: {sent - start:.3f} {time.monotonic() - sent:.3f} {who}", file=sys.stderr, flush=True)
        time.sleep(0.1)


if __name__ == "__main__":
    main()
