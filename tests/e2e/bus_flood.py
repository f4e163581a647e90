#!/usr/bin/python3
"""Floods the program's application object on the session bus with Open calls: the flood a hostile local
program can send.

    bus_flood.py <calls> <link> [<link>...]
        one connection sends <calls> calls as fast as it can, asking for no answer

    bus_flood.py [--connections N --rate R] [--new-per-second S --most-open M --close-after A] [--seconds T]
                 <link> [<link>...]
        N connections each send R calls a second, and S new connections a second each send one call (at most M
        of them open at once; each closes once answered, or after A seconds without an answer), all asking for
        answers, until T seconds have passed or SIGTERM comes; then it waits for the answers still due (30 s at
        most). On standard error it says "flood: answered" at the first answer, and ends with "tally: " and one
        line of JSON: calls, links, done, doneLinks, errors (by error name), unanswered (no answer, or no
        connection), abandoned (closed before an answer), seconds.

Each call carries every link given; "{c}" in a link is replaced by the connection's number and "{n}" by the
call's. Calls never start the program (no auto-start): a flood before the program owns its name is refused.
"""
import json
import signal
import sys
import time

from gi.repository import Gio, GLib

NAME = "com.quorix.vestagon"
PATH = "/com/quorix/vestagon"
INTERFACE = "org.freedesktop.Application"
ANSWER_MS = 30_000


def connect(address):
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    return Gio.DBusConnection.new_for_address_sync(address, flags, None, None)


def links_for(links, c, n):
    return [link.replace("{c}", str(c)).replace("{n}", str(n)) for link in links]


def silent_flood(calls, links):
    bus = connect(Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None))
    for n in range(calls):
        message = Gio.DBusMessage.new_method_call(NAME, PATH, INTERFACE, "Open")
        message.set_body(GLib.Variant("(asa{sv})", (links_for(links, 0, n), {})))
        message.set_flags(Gio.DBusMessageFlags.NO_REPLY_EXPECTED | Gio.DBusMessageFlags.NO_AUTO_START)
        bus.send_message(message, Gio.DBusSendMessageFlags.NONE)
    bus.flush_sync(None)
    print(f"sent {calls}", file=sys.stderr)


class Flood:
    def __init__(self, links, connections, rate, new_per_second, most_open, close_after, seconds):
        self.links = links
        self.address = Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None)
        self.loop = GLib.MainLoop()
        self.sending = True
        self.tally = {"calls": 0, "links": 0, "done": 0, "doneLinks": 0, "errors": {}, "unanswered": 0,
                      "abandoned": 0}
        self.due = 0
        self.heard = False
        self.open_now = 0
        self.numbers = 0
        self.close_after = close_after
        self.kept = [connect(self.address) for _ in range(connections)]
        for c, bus in enumerate(self.kept):
            # Spread over the second, so that the calls come evenly.
            GLib.timeout_add(int(1000 * c / max(1, connections * rate)) + 1, self.start_steady, bus, c, rate)
        if new_per_second > 0:
            GLib.timeout_add(max(1, int(1000 / new_per_second)), self.new_connection, most_open)
        GLib.timeout_add(int(seconds * 1000), self.stop)
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, self.stop)

    def start_steady(self, bus, c, rate):
        GLib.timeout_add(max(1, int(1000 / rate)), self.steady_call, bus, c)
        self.steady_call(bus, c)
        return False

    def steady_call(self, bus, c):
        if not self.sending:
            return False
        self.call(bus, c, None)
        return True

    def new_connection(self, most_open):
        if not self.sending:
            return False
        if self.open_now < most_open:
            try:
                bus = connect(self.address)
            except GLib.Error:
                self.tally["unanswered"] += 1
                return True
            self.open_now += 1
            call = self.call(bus, len(self.kept) + self.numbers, bus)
            if self.close_after > 0:
                GLib.timeout_add(int(self.close_after * 1000), self.abandon, call)
        return True

    def call(self, bus, c, closing):
        self.numbers += 1
        links = links_for(self.links, c, self.numbers)
        self.tally["calls"] += 1
        self.tally["links"] += len(links)
        self.due += 1
        call = {"links": len(links), "bus": closing, "settled": False}
        bus.call(NAME, PATH, INTERFACE, "Open", GLib.Variant("(asa{sv})", (links, {})), None,
                 Gio.DBusCallFlags.NO_AUTO_START, ANSWER_MS, None, self.answered, call)
        return call

    def abandon(self, call):
        if not call["settled"]:
            self.tally["abandoned"] += 1
            self.settle(call)
        return False

    def answered(self, bus, result, call):
        if call["settled"]:
            return
        if not self.heard:
            self.heard = True
            print("flood: answered", file=sys.stderr, flush=True)
        try:
            bus.call_finish(result)
            self.tally["done"] += 1
            self.tally["doneLinks"] += call["links"]
        except GLib.Error as error:
            name = Gio.DBusError.get_remote_error(error)
            if name:
                self.tally["errors"][name] = self.tally["errors"].get(name, 0) + 1
            else:
                self.tally["unanswered"] += 1
        self.settle(call)

    def settle(self, call):
        call["settled"] = True
        self.due -= 1
        if call["bus"] is not None:
            call["bus"].close(None, None, None)
            self.open_now -= 1
        if not self.sending and self.due == 0:
            self.loop.quit()

    def stop(self):
        if self.sending:
            self.sending = False
            if self.due == 0:
                self.loop.quit()
            GLib.timeout_add(ANSWER_MS + 1000, self.loop.quit)
        return False

    def run(self):
        started = time.monotonic()
        self.loop.run()
        self.tally["unanswered"] += self.due
        self.tally["seconds"] = round(time.monotonic() - started, 2)
        print("tally: " + json.dumps(self.tally), file=sys.stderr, flush=True)


def option(args, name, default):
    if name in args:
        at = args.index(name)
        value = args[at + 1]
        del args[at:at + 2]
        return float(value)
    return default


def main():
    args = sys.argv[1:]
    if not args[0].startswith("--"):
        silent_flood(int(args[0]), args[1:])
        return
    connections = int(option(args, "--connections", 0))
    rate = option(args, "--rate", 1)
    new_per_second = option(args, "--new-per-second", 0)
    most_open = int(option(args, "--most-open", 100))
    close_after = option(args, "--close-after", 0)
    seconds = option(args, "--seconds", 600)
    Flood(args, connections, rate, new_per_second, most_open, close_after, seconds).run()


if __name__ == "__main__":
    main()
