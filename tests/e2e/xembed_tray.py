"""A status area of the older kind on an X display: the system tray of the XEmbed protocol, which takes the icons
of the programs that ask it to dock them into a window of its own and passes them the mouse as they are. Talks
to libX11 through ctypes; the display is $DISPLAY.

    python3 xembed_tray.py run <ready file>     owns the screen's tray until it is ended; writes the ready file
                                                once it does, and one line "docked <id>" a docked icon on stdout
    python3 xembed_tray.py icons                one line a docked icon: "<id> <x> <y> <w> <h>", on the screen
    python3 xembed_tray.py click <button>       presses and releases that mouse button (1 left, 3 right) over the
                                                first docked icon, as the pointer does; prints "clicked"
"""
import ctypes
import ctypes.util
import sys
import time

x = ctypes.CDLL(ctypes.util.find_library('X11'))

Window = ctypes.c_ulong
Atom = ctypes.c_ulong


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', Window), ('message_type', Atom),
                ('format', ctypes.c_int), ('data', ctypes.c_long * 5)]


class XAnyEvent(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', Window)]


class XEvent(ctypes.Union):
    _fields_ = [('type', ctypes.c_int), ('xany', XAnyEvent), ('xclient', XClientMessageEvent),
                ('pad', ctypes.c_long * 24)]


class XSetWindowAttributes(ctypes.Structure):
    _fields_ = [('background_pixmap', ctypes.c_ulong), ('background_pixel', ctypes.c_ulong),
                ('border_pixmap', ctypes.c_ulong), ('border_pixel', ctypes.c_ulong), ('bit_gravity', ctypes.c_int),
                ('win_gravity', ctypes.c_int), ('backing_store', ctypes.c_int), ('backing_planes', ctypes.c_ulong),
                ('backing_pixel', ctypes.c_ulong), ('save_under', ctypes.c_int), ('event_mask', ctypes.c_long),
                ('do_not_propagate_mask', ctypes.c_long), ('override_redirect', ctypes.c_int),
                ('colormap', ctypes.c_ulong), ('cursor', ctypes.c_ulong)]


x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = Window
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XDefaultScreen.argtypes = [ctypes.c_void_p]
x.XInternAtom.restype = Atom
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XCreateWindow.restype = Window
x.XCreateWindow.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                            ctypes.c_uint, ctypes.c_int, ctypes.c_uint, ctypes.c_void_p, ctypes.c_ulong,
                            ctypes.POINTER(XSetWindowAttributes)]
x.XSetSelectionOwner.argtypes = [ctypes.c_void_p, Atom, Window, ctypes.c_ulong]
x.XGetSelectionOwner.restype = Window
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, Atom]
x.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
x.XReparentWindow.argtypes = [ctypes.c_void_p, Window, Window, ctypes.c_int, ctypes.c_int]
x.XMoveResizeWindow.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint]
x.XMapRaised.argtypes = [ctypes.c_void_p, Window]
x.XMapWindow.argtypes = [ctypes.c_void_p, Window]
x.XSelectInput.argtypes = [ctypes.c_void_p, Window, ctypes.c_long]
x.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                         ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
x.XTranslateCoordinates.argtypes = [ctypes.c_void_p, Window, Window, ctypes.c_int, ctypes.c_int,
                                    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(Window)]
x.XGetGeometry.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(ctypes.c_int),
                           ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint),
                           ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint)]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XFree.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]

# An icon window that goes between two requests is no reason to end: errors are ignored.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
ignore_errors = ERROR_HANDLER(lambda display, event: 0)
x.XSetErrorHandler(ignore_errors)

CLIENT_MESSAGE = 33
STRUCTURE_NOTIFY_MASK = 1 << 17
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
CW_BACK_PIXEL = 1 << 1
CW_OVERRIDE_REDIRECT = 1 << 9
CW_EVENT_MASK = 1 << 11
COPY_FROM_PARENT = 0
INPUT_OUTPUT = 1
SYSTEM_TRAY_REQUEST_DOCK = 0
XEMBED_EMBEDDED_NOTIFY = 0
ICON = 22
TRAY_AT = (1000, 0, 240, 32)


def selection(display):
    return x.XInternAtom(display, b'_NET_SYSTEM_TRAY_S%d' % x.XDefaultScreen(display), 0)


def client_message(display, window, kind, data):
    event = XEvent()
    event.xclient.type = CLIENT_MESSAGE
    event.xclient.window = window
    event.xclient.message_type = kind
    event.xclient.format = 32
    for i, value in enumerate(data):
        event.xclient.data[i] = value
    return event


def run(display, ready):
    root = x.XDefaultRootWindow(display)
    attributes = XSetWindowAttributes()
    attributes.background_pixel = 0x303030
    attributes.override_redirect = 1
    attributes.event_mask = SUBSTRUCTURE_NOTIFY_MASK | STRUCTURE_NOTIFY_MASK
    left, top, width, height = TRAY_AT
    tray = x.XCreateWindow(display, root, left, top, width, height, 0, 0, INPUT_OUTPUT, None,
                           CW_BACK_PIXEL | CW_OVERRIDE_REDIRECT | CW_EVENT_MASK, ctypes.byref(attributes))
    x.XMapRaised(display, tray)
    tray_selection = selection(display)
    x.XSetSelectionOwner(display, tray_selection, tray, 0)
    x.XSync(display, 0)
    if x.XGetSelectionOwner(display, tray_selection) != tray:
        print('the tray is taken', flush=True)
        return 1
    # Clients that started before the tray learn of it from the manager message on the root window.
    manager = client_message(display, root, x.XInternAtom(display, b'MANAGER', 0), [0, tray_selection, tray, 0, 0])
    x.XSendEvent(display, root, 0, STRUCTURE_NOTIFY_MASK, ctypes.byref(manager))
    x.XSync(display, 0)
    with open(ready, 'w') as out:
        out.write('%d\n' % tray)
    opcode = x.XInternAtom(display, b'_NET_SYSTEM_TRAY_OPCODE', 0)
    xembed = x.XInternAtom(display, b'_XEMBED', 0)
    docked = 0
    event = XEvent()
    while True:
        x.XNextEvent(display, ctypes.byref(event))
        if event.type != CLIENT_MESSAGE or event.xclient.message_type != opcode:
            continue
        if event.xclient.data[1] != SYSTEM_TRAY_REQUEST_DOCK:
            continue
        icon = Window(event.xclient.data[2])
        x.XReparentWindow(display, icon, tray, 4 + docked * (ICON + 4), (height - ICON) // 2)
        x.XMoveResizeWindow(display, icon, 4 + docked * (ICON + 4), (height - ICON) // 2, ICON, ICON)
        notify = client_message(display, icon.value, xembed, [0, XEMBED_EMBEDDED_NOTIFY, 0, tray, 0])
        x.XSendEvent(display, icon, 0, 0, ctypes.byref(notify))
        x.XMapRaised(display, icon)
        x.XSync(display, 0)
        docked += 1
        print('docked %d' % icon.value, flush=True)


def icons(display):
    """The docked icons, with their place on the screen."""
    tray = x.XGetSelectionOwner(display, selection(display))
    if not tray:
        return []
    root, parent = Window(), Window()
    children = ctypes.POINTER(Window)()
    count = ctypes.c_uint()
    if not x.XQueryTree(display, tray, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                        ctypes.byref(count)):
        return []
    found = []
    for i in range(count.value):
        w = children[i]
        at, left, top = Window(), ctypes.c_int(), ctypes.c_int()
        width, height, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        if not x.XGetGeometry(display, w, ctypes.byref(at), ctypes.byref(left), ctypes.byref(top), ctypes.byref(width),
                              ctypes.byref(height), ctypes.byref(border), ctypes.byref(depth)):
            continue
        sx, sy, child = ctypes.c_int(), ctypes.c_int(), Window()
        x.XTranslateCoordinates(display, w, x.XDefaultRootWindow(display), 0, 0, ctypes.byref(sx), ctypes.byref(sy),
                                ctypes.byref(child))
        found.append((w, sx.value, sy.value, width.value, height.value))
    if children:
        x.XFree(children)
    return found


def click(display, button):
    found = icons(display)
    if not found:
        return False
    _, left, top, width, height = found[0]
    xtst = ctypes.CDLL(ctypes.util.find_library('Xtst'))
    xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeMotionEvent(display, -1, left + width // 2, top + height // 2, 0)
    x.XSync(display, 0)
    time.sleep(0.1)  # the icon has seen the pointer come in
    xtst.XTestFakeButtonEvent(display, button, 1, 0)
    xtst.XTestFakeButtonEvent(display, button, 0, 0)
    x.XSync(display, 0)
    return True


def main(args):
    display = x.XOpenDisplay(None)
    if not display:
        print('no display')
        return 1
    try:
        if args[0] == 'run':
            return run(display, args[1])
        if args[0] == 'icons':
            for w, left, top, width, height in icons(display):
                print(f'{w} {left} {top} {width} {height}')
            return 0
        if args[0] == 'click':
            if not click(display, int(args[1])):
                print('no icon')
                return 1
            print('clicked')
            return 0
        print('unknown command')
        return 1
    finally:
        x.XCloseDisplay(display)


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
