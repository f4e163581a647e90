#!/usr/bin/env python3
"""The demo service keeps nothing once it stops: the file of the vault's private keys it printed is gone after
Ctrl-C, SIGTERM or the terminal closing, and was readable by its user alone while it ran."""
import os
import shutil
import signal
import stat
import subprocess
import tempfile
import unittest

PROGRAM = os.environ["VESTAGON_DEMO_SERVICE"]
KEYS_LINE = "vault private keys in "


class DemoService(unittest.TestCase):
    def setUp(self):
        self.runtime = tempfile.mkdtemp(prefix="vestagon-demo-service-")
        os.chmod(self.runtime, 0o700)

    def tearDown(self):
        shutil.rmtree(self.runtime, ignore_errors=True)

    def start(self):
        service = subprocess.Popen([PROGRAM, "--port", "0"], stdout=subprocess.PIPE, text=True,
                                   env=dict(os.environ, XDG_RUNTIME_DIR=self.runtime))
        self.addCleanup(lambda: service.poll() is None and service.kill())
        for line in service.stdout:
            if line.startswith(KEYS_LINE):
                return service, line[len(KEYS_LINE):].strip()
        self.fail(f"the service printed no key file and ended with {service.wait()}")

    def test_the_key_file_is_gone_once_a_signal_stops_the_service(self):
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal.Signals(number).name):
                service, keys = self.start()
                self.assertEqual(os.path.dirname(keys), self.runtime)
                self.assertEqual(stat.S_IMODE(os.stat(keys).st_mode), 0o600)
                service.send_signal(number)
                self.assertEqual(service.wait(timeout=30), 0)
                service.stdout.close()
                self.assertFalse(os.path.exists(keys), keys)
                self.assertEqual(os.listdir(self.runtime), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
