'''A status notifier watcher for the tests of the tray: a desktop whose status area is there. Items
register with RegisterStatusNotifierItem (by their bus name) and are listed in
RegisteredStatusNotifierItems; a host is always registered, so that toolkits show their tray icons here.
'''

import dbus

BUS_NAME = 'org.kde.StatusNotifierWatcher'
MAIN_OBJ = '/StatusNotifierWatcher'
MAIN_IFACE = 'org.kde.StatusNotifierWatcher'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, {
        'IsStatusNotifierHostRegistered': dbus.Boolean(True),
        'ProtocolVersion': dbus.Int32(0),
        'RegisteredStatusNotifierItems': dbus.Array([], signature='s'),
    })

    def register_item(self, service):
        props = self.props[MAIN_IFACE]
        items = [str(i) for i in props['RegisteredStatusNotifierItems']]
        if str(service) not in items:
            items.append(str(service))
        props['RegisteredStatusNotifierItems'] = dbus.Array(items, signature='s')
        self.EmitSignal(MAIN_IFACE, 'StatusNotifierItemRegistered', 's', [service])

    mock.AddMethod(MAIN_IFACE, 'RegisterStatusNotifierItem', 's', '', register_item)
    mock.AddMethod(MAIN_IFACE, 'RegisterStatusNotifierHost', 's', '', '')
