'''A GeoClue2 stand-in for python3-dbusmock: one client that reports one location when started.

Parameters: latitude, longitude, accuracy (numbers), deny (true: Start fails as GeoClue does when its agent
refuses the program).
'''

import dbus
import dbusmock

BUS_NAME = 'org.freedesktop.GeoClue2'
MAIN_OBJ = '/org/freedesktop/GeoClue2/Manager'
MAIN_IFACE = 'org.freedesktop.GeoClue2.Manager'
SYSTEM_BUS = True

CLIENT_IFACE = 'org.freedesktop.GeoClue2.Client'
LOCATION_IFACE = 'org.freedesktop.GeoClue2.Location'
CLIENT_PATH = '/org/freedesktop/GeoClue2/Client/1'
LOCATION_PATH = '/org/freedesktop/GeoClue2/Client/1/Location/1'


def load(mock, parameters):
    latitude = float(parameters.get('latitude', 45.0))
    longitude = float(parameters.get('longitude', 7.0))
    accuracy = float(parameters.get('accuracy', 20.0))
    deny = bool(parameters.get('deny', False))

    def start(self):
        if deny:
            raise dbus.exceptions.DBusException('the agent refused', name='org.freedesktop.DBus.Error.AccessDenied')
        if LOCATION_PATH not in dbusmock.get_objects():
            self.AddObject(LOCATION_PATH, LOCATION_IFACE, {
                'Latitude': dbus.Double(latitude),
                'Longitude': dbus.Double(longitude),
                'Accuracy': dbus.Double(accuracy),
                'Altitude': dbus.Double(-1.7976931348623157e308),
                'Speed': dbus.Double(-1.0),
                'Heading': dbus.Double(-1.0),
                'Description': '',
            }, [])
        self.Set(CLIENT_IFACE, 'Active', True)
        self.Set(CLIENT_IFACE, 'Location', dbus.ObjectPath(LOCATION_PATH))
        self.EmitSignal(CLIENT_IFACE, 'LocationUpdated', 'oo', [dbus.ObjectPath('/'), dbus.ObjectPath(LOCATION_PATH)])

    def stop(self):
        self.Set(CLIENT_IFACE, 'Active', False)

    def get_client(self):
        if CLIENT_PATH not in dbusmock.get_objects():
            self.AddObject(CLIENT_PATH, CLIENT_IFACE, {
                'Location': dbus.ObjectPath('/'),
                'DistanceThreshold': dbus.UInt32(0),
                'TimeThreshold': dbus.UInt32(0),
                'DesktopId': '',
                'RequestedAccuracyLevel': dbus.UInt32(0),
                'Active': False,
            }, [])
            client = dbusmock.get_object(CLIENT_PATH)
            client.AddMethod(CLIENT_IFACE, 'Start', '', '', start)
            client.AddMethod(CLIENT_IFACE, 'Stop', '', '', stop)
        return dbus.ObjectPath(CLIENT_PATH)

    def delete_client(self, path):
        pass

    mock.AddMethod(MAIN_IFACE, 'GetClient', '', 'o', get_client)
    mock.AddMethod(MAIN_IFACE, 'CreateClient', '', 'o', get_client)
    mock.AddMethod(MAIN_IFACE, 'DeleteClient', 'o', '', delete_client)
    mock.AddProperties(MAIN_IFACE, {'InUse': False, 'AvailableAccuracyLevel': dbus.UInt32(8)})
