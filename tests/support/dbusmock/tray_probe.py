'''Looks at a status notifier item on a bus, as a desktop's status area does, and prints what it finds.

  tray_probe.py <bus address> <item bus name> state          the tooltip's title, and whether the icon's
                                                             centre pixel is drawn ("dot" or "ring")
  tray_probe.py <bus address> <item bus name> menu           AboutToShow, then the labels of GetLayout
  tray_probe.py <bus address> <item bus name> labels         the labels of GetLayout, without AboutToShow: the
                                                             menu as it is, not rebuilt for the asking
  tray_probe.py <bus address> <item bus name> click <label>  sends "clicked" to the item with that label
  tray_probe.py <bus address> <item bus name> find <label>   AboutToShow, then the id of the item with that
                                                             label, as a status area reads it to show it
  tray_probe.py <bus address> <item bus name> event <id>     sends "clicked" to the item of that id, as the
                                                             status area does when it is chosen; "clicked"
  tray_probe.py <bus address> <item bus name> activate       Activate at the screen's top left, as a left
                                                             click on the icon does; prints "activated"
  tray_probe.py <bus address> <item bus name> context        ContextMenu at the screen's top left, as a status
                                                             area that lets the item show its own menu does on
                                                             a right click; prints "asked"
'''

import sys

import dbus

ITEM_PATH = '/StatusNotifierItem'
ITEM_IFACE = 'org.kde.StatusNotifierItem'
MENU_IFACE = 'com.canonical.dbusmenu'


def click(menu, ident):
    menu.Event(dbus.Int32(ident), 'clicked', dbus.Int32(0, variant_level=1), dbus.UInt32(0))
    print('clicked')


def main():
    address, name, command = sys.argv[1], sys.argv[2], sys.argv[3]
    bus = dbus.bus.BusConnection(address)
    item = bus.get_object(name, ITEM_PATH)
    props = dbus.Interface(item, 'org.freedesktop.DBus.Properties')
    if command == 'state':
        tooltip = props.Get(ITEM_IFACE, 'ToolTip')
        pixmaps = props.Get(ITEM_IFACE, 'IconPixmap')
        width, height, data = max(pixmaps, key=lambda p: p[0])
        centre = ((height // 2) * width + width // 2) * 4
        alpha = data[centre]  # ARGB, big-endian
        print(str(tooltip[2]))
        print('dot' if alpha > 128 else 'ring')
        return
    if command == 'activate':
        dbus.Interface(item, ITEM_IFACE).Activate(dbus.Int32(0), dbus.Int32(0))
        print('activated')
        return
    if command == 'context':
        dbus.Interface(item, ITEM_IFACE).ContextMenu(dbus.Int32(0), dbus.Int32(0))
        print('asked')
        return
    menu_path = props.Get(ITEM_IFACE, 'Menu')
    menu = dbus.Interface(bus.get_object(name, menu_path), MENU_IFACE)
    if command == 'event':
        click(menu, int(sys.argv[4]))
        return
    if command != 'labels':
        menu.AboutToShow(0)
    _revision, layout = menu.GetLayout(0, -1, dbus.Array([], signature='s'))
    children = layout[2]
    items = []
    for child in children:
        ident, child_props = child[0], child[1]
        label = str(child_props.get('label', '')).replace('_', '') if 'label' in child_props else ''
        kind = str(child_props.get('type', ''))
        items.append((int(ident), '—' if kind == 'separator' else label, bool(child_props.get('enabled', True))))
    if command in ('menu', 'labels'):
        for _ident, label, enabled in items:
            print(label if enabled else label + ' (disabled)')
        return
    if command in ('click', 'find'):
        wanted = sys.argv[4]
        for ident, label, _enabled in items:
            if label != wanted:
                continue
            if command == 'find':
                print(ident)
            else:
                click(menu, ident)
            return
        print('no such item')
        sys.exit(1)


main()
