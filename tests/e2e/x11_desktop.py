"""What a window manager does for the user on an X display without one: list the top-level windows, bring
another program's window to the front with the focus, and ask a window to close (WM_DELETE_WINDOW, as its
close button would). Talks to libX11 through ctypes; the display is $DISPLAY.

    python3 x11_desktop.py windows              one line a mapped top-level window: "<id> <w>x<h> <title>"
    python3 x11_desktop.py close <id>           sends WM_DELETE_WINDOW to the window
    python3 x11_desktop.py elsewhere <s>        shows a window of its own in front, with the focus, for <s>
                                                seconds (or until ended); "in front" once it has the focus
    python3 x11_desktop.py clients              one line a mapped client window at any depth (a window manager
                                                puts them in frames): "<id> <x> <y> <w> <h> <title>", x and y
                                                on the screen
    python3 x11_desktop.py grab <x> <y> <w> <h> <file.png>
                                                the screen's pixels in that rectangle, as the X server holds
                                                them (not what a program would render), written as a PNG
    python3 x11_desktop.py popups               one line a popup on the screen (a menu, a tooltip: a window
                                                no window manager sees): "<id> <w>x<h>"
    python3 x11_desktop.py key <keysym>         presses and releases a key ("Escape"), as the keyboard does
    python3 x11_desktop.py overlays <s>         watches for <s> seconds (or until ended); "watching" once it
                                                looks, then one line a window that showed itself past the
                                                window manager: "<id> <w>x<h>"
    python3 x11_desktop.py minimum <id>         the smallest size the window asks for (its normal hints), as
                                                "<w>x<h>"; "0x0" when it asks for none
    python3 x11_desktop.py colour <title> <rrggbb> <tolerance>
                                                how many pixels of the window of that title are within
                                                <tolerance> of the colour in each channel
"""
import ctypes
import ctypes.util
import struct
import sys
import time
import zlib

x = ctypes.CDLL(ctypes.util.find_library('X11'))

Window = ctypes.c_ulong
Atom = ctypes.c_ulong


class XWindowAttributes(ctypes.Structure):
    _fields_ = [('x', ctypes.c_int), ('y', ctypes.c_int), ('width', ctypes.c_int), ('height', ctypes.c_int),
                ('border_width', ctypes.c_int), ('depth', ctypes.c_int), ('visual', ctypes.c_void_p),
                ('root', Window), ('class_', ctypes.c_int), ('bit_gravity', ctypes.c_int),
                ('win_gravity', ctypes.c_int), ('backing_store', ctypes.c_int),
                ('backing_planes', ctypes.c_ulong), ('backing_pixel', ctypes.c_ulong),
                ('save_under', ctypes.c_int), ('colormap', ctypes.c_ulong), ('map_installed', ctypes.c_int),
                ('map_state', ctypes.c_int), ('all_event_masks', ctypes.c_long),
                ('your_event_mask', ctypes.c_long), ('do_not_propagate_mask', ctypes.c_long),
                ('override_redirect', ctypes.c_int), ('screen', ctypes.c_void_p)]


class XSizeHints(ctypes.Structure):
    _fields_ = [('flags', ctypes.c_long), ('x', ctypes.c_int), ('y', ctypes.c_int), ('width', ctypes.c_int),
                ('height', ctypes.c_int), ('min_width', ctypes.c_int), ('min_height', ctypes.c_int),
                ('max_width', ctypes.c_int), ('max_height', ctypes.c_int), ('width_inc', ctypes.c_int),
                ('height_inc', ctypes.c_int), ('min_aspect_x', ctypes.c_int), ('min_aspect_y', ctypes.c_int),
                ('max_aspect_x', ctypes.c_int), ('max_aspect_y', ctypes.c_int), ('base_width', ctypes.c_int),
                ('base_height', ctypes.c_int), ('win_gravity', ctypes.c_int)]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', Window), ('message_type', Atom),
                ('format', ctypes.c_int), ('data', ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [('xclient', XClientMessageEvent), ('pad', ctypes.c_long * 24)]


x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = Window
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                         ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XWindowAttributes)]
x.XFetchName.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(ctypes.c_char_p)]
x.XInternAtom.restype = Atom
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
x.XSetInputFocus.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_ulong]
x.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(Window), ctypes.POINTER(ctypes.c_int)]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XGetWMNormalHints.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XSizeHints), ctypes.POINTER(ctypes.c_long)]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XFree.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
x.XCreateSimpleWindow.restype = Window
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
x.XStoreName.argtypes = [ctypes.c_void_p, Window, ctypes.c_char_p]
x.XMapRaised.argtypes = [ctypes.c_void_p, Window]
x.XDestroyWindow.argtypes = [ctypes.c_void_p, Window]
x.XStringToKeysym.restype = ctypes.c_ulong
x.XStringToKeysym.argtypes = [ctypes.c_char_p]
x.XKeysymToKeycode.restype = ctypes.c_ubyte
x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]



class XImage(ctypes.Structure):
    _fields_ = [('width', ctypes.c_int), ('height', ctypes.c_int), ('xoffset', ctypes.c_int), ('format', ctypes.c_int),
                ('data', ctypes.POINTER(ctypes.c_ubyte)), ('byte_order', ctypes.c_int), ('bitmap_unit', ctypes.c_int),
                ('bitmap_bit_order', ctypes.c_int), ('bitmap_pad', ctypes.c_int), ('depth', ctypes.c_int),
                ('bytes_per_line', ctypes.c_int), ('bits_per_pixel', ctypes.c_int)]


x.XTranslateCoordinates.argtypes = [ctypes.c_void_p, Window, Window, ctypes.c_int, ctypes.c_int,
                                    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(Window)]
x.XGetImage.restype = ctypes.POINTER(XImage)
x.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                        ctypes.c_ulong, ctypes.c_int]

x.XGetWindowProperty.argtypes = [ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int, Atom,
                                ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ubyte))]


# A window that goes between two requests is no reason to end: errors are ignored, the request answers 0.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
ignore_errors = ERROR_HANDLER(lambda display, event: 0)
x.XSetErrorHandler(ignore_errors)

IS_VIEWABLE = 2
Z_PIXMAP = 2
ANY_PROPERTY_TYPE = 0


def title_of(display, window):
    """The window's title as the window manager shows it: _NET_WM_NAME (UTF-8), else WM_NAME; none when unnamed."""
    kind, size, count, left = Atom(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
    data = ctypes.POINTER(ctypes.c_ubyte)()
    name = x.XInternAtom(display, b'_NET_WM_NAME', 0)
    if x.XGetWindowProperty(display, window, name, 0, 1024, 0, ANY_PROPERTY_TYPE, ctypes.byref(kind), ctypes.byref(size),
                            ctypes.byref(count), ctypes.byref(left), ctypes.byref(data)) == 0 and data:
        text = ctypes.string_at(data, count.value).decode('utf-8', 'replace')
        x.XFree(data)
        if kind.value:
            return text
    fetched = ctypes.c_char_p()
    if x.XFetchName(display, window, ctypes.byref(fetched)) and fetched.value is not None:
        text = fetched.value.decode('utf-8', 'replace')
        x.XFree(fetched)
        return text
    return None
CLIENT_MESSAGE = 33
REVERT_TO_PARENT = 2
P_MIN_SIZE = 1 << 4


def windows(display, popups=False):
    """The mapped top-level windows (the popups, which no window manager sees, when `popups`)."""
    root = x.XDefaultRootWindow(display)
    parent, root_out = Window(), Window()
    children = ctypes.POINTER(Window)()
    count = ctypes.c_uint()
    if not x.XQueryTree(display, root, ctypes.byref(root_out), ctypes.byref(parent), ctypes.byref(children),
                        ctypes.byref(count)):
        return []
    found = []
    for i in range(count.value):
        w = children[i]
        attributes = XWindowAttributes()
        if not x.XGetWindowAttributes(display, w, ctypes.byref(attributes)):
            continue
        if attributes.map_state != IS_VIEWABLE or bool(attributes.override_redirect) != popups:
            continue
        name = ctypes.c_char_p()
        title = ''
        if x.XFetchName(display, w, ctypes.byref(name)) and name.value is not None:
            title = name.value.decode('utf-8', 'replace')
            x.XFree(name)
        found.append((w, attributes.width, attributes.height, title))
    if children:
        x.XFree(children)
    return found


def clients(display):
    """Every viewable named window below the root, with its place on the screen."""
    root = x.XDefaultRootWindow(display)
    found = []

    def visit(window):
        parent, root_out = Window(), Window()
        children = ctypes.POINTER(Window)()
        count = ctypes.c_uint()
        if not x.XQueryTree(display, window, ctypes.byref(root_out), ctypes.byref(parent), ctypes.byref(children),
                            ctypes.byref(count)):
            return
        for i in range(count.value):
            w = children[i]
            attributes = XWindowAttributes()
            if not x.XGetWindowAttributes(display, w, ctypes.byref(attributes)) or attributes.map_state != IS_VIEWABLE:
                continue
            title = title_of(display, w)
            if title is not None:
                sx, sy, child = ctypes.c_int(), ctypes.c_int(), Window()
                x.XTranslateCoordinates(display, w, root, 0, 0, ctypes.byref(sx), ctypes.byref(sy), ctypes.byref(child))
                found.append((w, sx.value, sy.value, attributes.width, attributes.height, title))
            else:
                visit(w)
        if children:
            x.XFree(children)

    visit(root)
    return found


def grab(display, left, top, width, height, path):
    image = x.XGetImage(display, x.XDefaultRootWindow(display), left, top, width, height, 0xFFFFFFFF, Z_PIXMAP)
    if not image:
        return False
    img = image.contents
    base = ctypes.addressof(img.data.contents)
    rows = bytearray()
    for row in range(height):
        line = ctypes.string_at(base + row * img.bytes_per_line, width * 4)
        rows.append(0)  # no filter
        rgb = bytearray(width * 3)
        rgb[0::3] = line[2::4]
        rgb[1::3] = line[1::4]
        rgb[2::3] = line[0::4]
        rows += rgb
    x.XFree(img.data)
    x.XFree(image)

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)

    with open(path, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
                  chunk(b'IDAT', zlib.compress(bytes(rows), 6)) + chunk(b'IEND', b''))
    return True


def minimum(display, window):
    hints, supplied = XSizeHints(), ctypes.c_long()
    if not x.XGetWMNormalHints(display, window, ctypes.byref(hints), ctypes.byref(supplied)):
        return 0, 0
    if not hints.flags & P_MIN_SIZE:
        return 0, 0
    return hints.min_width, hints.min_height


def key(display, name):
    xtst = ctypes.CDLL(ctypes.util.find_library('Xtst'))
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    code = x.XKeysymToKeycode(display, x.XStringToKeysym(name.encode()))
    if not code:
        return False
    xtst.XTestFakeKeyEvent(display, code, 1, 0)
    xtst.XTestFakeKeyEvent(display, code, 0, 0)
    x.XSync(display, 0)
    return True


def close(display, window):
    event = XEvent()
    event.xclient.type = CLIENT_MESSAGE
    event.xclient.window = window
    event.xclient.message_type = x.XInternAtom(display, b'WM_PROTOCOLS', 0)
    event.xclient.format = 32
    event.xclient.data[0] = x.XInternAtom(display, b'WM_DELETE_WINDOW', 0)
    x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x.XSync(display, 0)


def viewable(display, window):
    attributes = XWindowAttributes()
    return x.XGetWindowAttributes(display, window, ctypes.byref(attributes)) and attributes.map_state == IS_VIEWABLE


def focused(display):
    window, revert = Window(), ctypes.c_int()
    x.XGetInputFocus(display, ctypes.byref(window), ctypes.byref(revert))
    return window.value


def elsewhere(display, seconds):
    own = x.XCreateSimpleWindow(display, x.XDefaultRootWindow(display), 0, 0, 400, 300, 0, 0, 0)
    x.XStoreName(display, own, b'Elsewhere')
    x.XMapRaised(display, own)
    x.XSync(display, 0)
    end = time.monotonic() + seconds
    told = False
    while time.monotonic() < end:
        # Only a viewable window takes the focus (a window manager maps it a moment later); it is taken again
        # while the program may ask for it back.
        if viewable(display, own):
            x.XSetInputFocus(display, own, REVERT_TO_PARENT, 0)
            x.XSync(display, 0)
            if not told and focused(display) == own:
                print('in front', flush=True)
                told = True
        time.sleep(0.05)
    x.XDestroyWindow(display, own)
    x.XSync(display, 0)


def overlays(display, seconds):
    seen = set()
    end = time.monotonic() + seconds
    looking = False
    while time.monotonic() < end:
        for w, width, height, _ in windows(display, popups=True):
            if (w, width, height) not in seen:
                seen.add((w, width, height))
                print(f'{w} {width}x{height}', flush=True)
        if not looking:
            print('watching', flush=True)
            looking = True
        time.sleep(0.02)


def colour(display, title, rgb, tolerance):
    want = [int(rgb[i:i + 2], 16) for i in (0, 2, 4)]
    count = 0
    for w, width, height, name in windows(display):
        if name != title:
            continue
        image = x.XGetImage(display, w, 0, 0, width, height, 0xffffffff, Z_PIXMAP)
        if not image or image.contents.bits_per_pixel != 32:
            continue
        im = image.contents
        data = ctypes.string_at(im.data, im.bytes_per_line * im.height)
        for row in range(im.height):
            line = data[row * im.bytes_per_line:row * im.bytes_per_line + im.width * 4]
            # 32 bits a pixel on a little-endian display: blue, green, red, unused.
            for b, g, r in zip(line[0::4], line[1::4], line[2::4]):
                if abs(r - want[0]) <= tolerance and abs(g - want[1]) <= tolerance and abs(b - want[2]) <= tolerance:
                    count += 1
    return count


def main(args):
    display = x.XOpenDisplay(None)
    if not display:
        print('no display')
        return 1
    try:
        if args[0] == 'windows':
            for w, width, height, title in windows(display):
                print(f'{w} {width}x{height} {title}')
        elif args[0] == 'clients':
            for w, left, top, width, height, title in clients(display):
                print(f'{w} {left} {top} {width} {height} {title}')
        elif args[0] == 'grab':
            left, top, width, height = (int(a) for a in args[1:5])
            if not grab(display, left, top, width, height, args[5]):
                print('no image')
                return 1
            print('grabbed')
        elif args[0] == 'close':
            close(display, int(args[1]))
            print('closed')
        elif args[0] == 'elsewhere':
            elsewhere(display, float(args[1]))
            print('done')
        elif args[0] == 'popups':
            for w, width, height, _ in windows(display, popups=True):
                print(f'{w} {width}x{height}')
        elif args[0] == 'key':
            if not key(display, args[1]):
                print('no such key')
                return 1
            print('pressed')
        elif args[0] == 'minimum':
            width, height = minimum(display, int(args[1]))
            print(f'{width}x{height}')
        elif args[0] == 'colour':
            print(colour(display, args[1], args[2], int(args[3])))
        elif args[0] == 'overlays':
            overlays(display, float(args[1]))
        else:
            print('unknown command')
            return 1
    finally:
        x.XCloseDisplay(display)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
