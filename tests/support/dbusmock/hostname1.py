'''The host name service for the tests of the computer name: org.freedesktop.hostname1 with its
PrettyHostname and Hostname properties. Tests change the pretty name with the mock's SetPrettyName, which
emits PropertiesChanged as the real service does.

Parameters:
  pretty (str, default ""), hostname (str, default "testhost")
'''

import dbus

BUS_NAME = 'org.freedesktop.hostname1'
MAIN_OBJ = '/org/freedesktop/hostname1'
MAIN_IFACE = 'org.freedesktop.hostname1'
SYSTEM_BUS = True

MOCK_IFACE = 'org.freedesktop.hostname1.Mock'


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, {
        'PrettyHostname': dbus.String(parameters.get('pretty', '')),
        'Hostname': dbus.String(parameters.get('hostname', 'testhost')),
        'StaticHostname': dbus.String(parameters.get('hostname', 'testhost')),
    })

    def set_pretty_name(self, name):
        # Set stores the value and emits PropertiesChanged.
        self.Set(MAIN_IFACE, 'PrettyHostname', dbus.String(name))

    mock.AddMethod(MOCK_IFACE, 'SetPrettyName', 's', '', set_pretty_name)
