#!/usr/bin/env python3
"""The store-write checker's cases, each a line of a screen in a small made-up tree."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "storewrites",
                       "check_store_writes.py")

STORE = """\
class KestraneStore {
    Published<bool> armed{this, false};
    Published<std::optional<std::string>> stateNotice{this, std::nullopt};
    void dismissStateNotice() { stateNotice = std::nullopt; }
};
"""

# (name, a line of Kestrane/views/settings/HomeView.cpp, whether the checker refuses it)
CASES = [
    ("an assignment through a pointer", "store->stateNotice = std::nullopt;", True),
    ("a set() through a reference", "store.armed.set(true);", True),
    ("a modify() through any pointer", "s->armed.modify([](bool& on) { on = !on; });", True),
    ("an assignment through the shared store", "KestraneStore::shared().armed = false;", True),
    ("the tests' probe", 'auto& v = testsupport::KestraneStoreProbe{*store}.quitApproved();', True),
    ("the store's writable side", "KestraneStore::writable(store->armed) = true;", True),
    ("a read", "bool on = store->armed.get();", False),
    ("a comparison", "if (store->armed == true) show();", False),
    ("an observation", "auto c = store->stateNotice.publisher().sink(show);", False),
    ("the store's named method", "store->dismissStateNotice();", False),
    ("a screen's own state of the same name", "s.armed = store->armed.get();", False),
    ("a write in a comment", "// store->armed = true would bypass the store", False),
]


class CheckStoreWrites(unittest.TestCase):
    def run_checker(self, files):
        with tempfile.TemporaryDirectory() as root:
            for path, text in {"Kestrane/core/KestraneStore.h": STORE, **files}.items():
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as out:
                    out.write(text)
            done = subprocess.run([sys.executable, CHECKER, "--root", root], capture_output=True, text=True)
            return done.returncode, done.stdout

    def test_writes_outside_the_store_fail_and_reads_pass(self):
        for name, line, refused in CASES:
            with self.subTest(name):
                code, out = self.run_checker({"Kestrane/views/settings/HomeView.cpp": "// home\n" + line + "\n"})
                self.assertEqual(code, 1 if refused else 0, out)
                if refused:
                    self.assertIn("Kestrane/views/settings/HomeView.cpp:2:", out)

    def test_the_store_itself_and_the_widget_are_told_apart(self):
        code, out = self.run_checker({
            "Kestrane/core/KestraneStoreArming.cpp": "armed = true;\nstore_.armed = true;\n",
            "KestraneWidgets/Widget.cpp": "store->armed = true;\n",
        })
        self.assertEqual(code, 1)
        self.assertEqual(out.splitlines(), ["KestraneWidgets/Widget.cpp:1: writes a store value; call the store's "
                                            "method instead"])


if __name__ == "__main__":
    unittest.main()
