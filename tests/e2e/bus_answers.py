'''Asks a status notifier item for its status again and again, as a status area may, and after each answer
prints the longest wait for one so far: the item lives on the program's main thread, so that is the longest
the main thread kept the desktop waiting.

  bus_answers.py <bus address> <item bus name> [seconds between asks]

Prints, to its standard error, "longest <seconds> after <n> answers" a line; "no answer: <error>" and stops
when the item is gone.
'''

import sys
import time

import dbus

ITEM_PATH = '/StatusNotifierItem'
ITEM_IFACE = 'org.kde.StatusNotifierItem'


def main():
    address, name = sys.argv[1], sys.argv[2]
    gap = float(sys.argv[3]) if len(sys.argv) > 3 else 0.1
    bus = dbus.bus.BusConnection(address)
    item = bus.get_object(name, ITEM_PATH, introspect=False)
    props = dbus.Interface(item, 'org.freedesktop.DBus.Properties')
    longest, answers = 0.0, 0
    while True:
        asked = time.monotonic()
        try:
            props.Get(ITEM_IFACE, 'Status', timeout=600)
        except dbus.DBusException as error:
            print(f'no answer: {error}', file=sys.stderr, flush=True)
            return
        longest = max(longest, time.monotonic() - asked)
        answers += 1
        print(f'longest {longest:.3f} after {answers} answers', file=sys.stderr, flush=True)
        time.sleep(gap)


if __name__ == '__main__':
    main()
