'''A fingerprint daemon for the tests of the biometrics backend: the manager and, unless "device" is
false, one reader whose verification answers "result" a moment after it starts (first a retry, as a
finger placed badly gives one). A "result" of "none" never answers.

Parameters:
  device (bool, default True), name (str), fingers (list of str, default none enrolled),
  result (str, default "verify-match")
'''

import dbus
from dbusmock.mockobject import get_object
from gi.repository import GLib

BUS_NAME = 'net.reactivated.Fprint'
MAIN_OBJ = '/net/reactivated/Fprint/Manager'
MAIN_IFACE = 'net.reactivated.Fprint.Manager'
SYSTEM_BUS = True

DEVICE_PATH = '/net/reactivated/Fprint/Device/0'
DEVICE_IFACE = 'net.reactivated.Fprint.Device'
ERROR = 'net.reactivated.Fprint.Error.'


def fail(name, text):
    raise dbus.exceptions.DBusException(text, name=ERROR + name)


def load(mock, parameters):
    has_device = parameters.get('device', True)
    fingers = [str(f) for f in parameters.get('fingers', [])]
    result = str(parameters.get('result', 'verify-match'))

    def get_default_device(_self):
        if not has_device:
            fail('NoSuchDevice', 'No devices available')
        return dbus.ObjectPath(DEVICE_PATH)

    mock.AddMethod(MAIN_IFACE, 'GetDefaultDevice', '', 'o', get_default_device)
    mock.AddMethod(MAIN_IFACE, 'GetDevices', '', 'ao',
                   lambda _self: [dbus.ObjectPath(DEVICE_PATH)] if has_device else [])
    if not has_device:
        return

    mock.AddObject(DEVICE_PATH, DEVICE_IFACE,
                   {'name': dbus.String(parameters.get('name', 'Test Reader')),
                    'scan-type': dbus.String('press'),
                    'num-enroll-stages': dbus.Int32(5)}, [])
    device = get_object(DEVICE_PATH)
    state = {'claimed': False, 'verifying': False}

    def list_enrolled(_self, _user):
        if not fingers:
            fail('NoEnrolledPrints', 'No fingerprints enrolled')
        return dbus.Array(fingers, signature='s')

    def claim(_self, _user):
        if state['claimed']:
            fail('AlreadyInUse', 'Device was already claimed')
        state['claimed'] = True

    def release(_self):
        if not state['claimed']:
            fail('ClaimDevice', 'Device was not claimed before use')
        state['claimed'] = False

    def status(name, done):
        if state['verifying']:
            device.EmitSignal(DEVICE_IFACE, 'VerifyStatus', 'sb', [name, done])
        return False

    def verify_start(_self, _finger):
        if not state['claimed']:
            fail('ClaimDevice', 'Device was not claimed before use')
        state['verifying'] = True
        if result != 'none':
            GLib.timeout_add(100, status, 'verify-retry-scan', False)
            GLib.timeout_add(200, status, result, True)

    def verify_stop(_self):
        state['verifying'] = False

    device.AddMethod(DEVICE_IFACE, 'ListEnrolledFingers', 's', 'as', list_enrolled)
    device.AddMethod(DEVICE_IFACE, 'Claim', 's', '', claim)
    device.AddMethod(DEVICE_IFACE, 'Release', '', '', release)
    device.AddMethod(DEVICE_IFACE, 'VerifyStart', 's', '', verify_start)
    device.AddMethod(DEVICE_IFACE, 'VerifyStop', '', '', verify_stop)
