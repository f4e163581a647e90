#!/usr/bin/env python3
"""The include checker's cases, each over a small tree written to a temporary folder."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "layers",
                       "check_layers.py")

TABLE = """\
unit platform/foundation   # the floor
unit Kestrane/account      # a service
Kestrane/account -> platform/foundation
unit Kestrane/core         # the store
Kestrane/core -> Kestrane/account
unit Kestrane/app/main.cpp # one file as a unit
Kestrane/app/main.cpp -> Kestrane/core
unit Kestrane/app
"""


class CheckLayers(unittest.TestCase):
    def run_checker(self, files, table=TABLE):
        with tempfile.TemporaryDirectory() as root:
            for path, text in {"allowed.txt": table, **files}.items():
                os.makedirs(os.path.dirname(os.path.join(root, path)) or root, exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as out:
                    out.write(text)
            done = subprocess.run([sys.executable, CHECKER, "--root", root, "--table",
                                   os.path.join(root, "allowed.txt")], capture_output=True, text=True)
            return done.returncode, done.stdout

    def test_includes_down_the_table_pass_even_past_a_floor(self):
        code, out = self.run_checker({
            "platform/foundation/Data.h": "",
            "Kestrane/account/Account.h": '#include "platform/foundation/Data.h"\n',
            "Kestrane/core/Store.h": '#include "Kestrane/account/Account.h"\n#include "platform/foundation/Data.h"\n',
            "Kestrane/app/main.cpp": '#include "Kestrane/core/Store.h"\n#include <vector>\n',
        })
        self.assertEqual(code, 0, out)

    def test_an_upward_include_fails_with_its_file_line_and_edge(self):
        code, out = self.run_checker({
            "Kestrane/core/Store.h": "",
            "Kestrane/account/Account.cpp": '// the account\n#include "Kestrane/core/Store.h"\n',
        })
        self.assertEqual(code, 1)
        self.assertIn("Kestrane/account/Account.cpp:2: Kestrane/account -> Kestrane/core not granted", out)

    def test_a_file_unit_is_told_apart_from_its_folder(self):
        code, out = self.run_checker({
            "Kestrane/core/Store.h": "",
            "Kestrane/app/Windows.cpp": '#include "Kestrane/core/Store.h"\n',
        })
        self.assertEqual(code, 1)
        self.assertIn("Kestrane/app/Windows.cpp:1: Kestrane/app -> Kestrane/core not granted", out)

    def test_a_file_outside_every_unit_fails(self):
        code, out = self.run_checker({"Kestrane/newfolder/Thing.h": ""})
        self.assertEqual(code, 1)
        self.assertIn("Kestrane/newfolder/Thing.h: belongs to no unit", out)

    def test_a_cycle_in_the_table_fails(self):
        code, out = self.run_checker({}, TABLE + "Kestrane/account -> Kestrane/core\n")
        self.assertEqual(code, 1)
        self.assertIn("cycle: Kestrane/account -> Kestrane/core -> Kestrane/account", out)

    def test_a_library_linking_upwards_fails(self):
        code, out = self.run_checker({
            "Kestrane/core/CMakeLists.txt": "vestagon_library(kestrane_core DEPS kestrane_account Qt6::Core)\n",
            "Kestrane/account/CMakeLists.txt":
                "# the account\nvestagon_library(kestrane_account DEPS kestrane_core\n  PRIVATE_DEPS ICU::uc)\n",
            "Kestrane/app/CMakeLists.txt": "add_executable(Program main.cpp)\n"
                                           "target_link_libraries(Program PRIVATE kestrane_core)\n",
        })
        self.assertEqual(code, 1)
        self.assertIn("Kestrane/account/CMakeLists.txt:2: kestrane_account links kestrane_core: "
                      "Kestrane/account -> Kestrane/core not granted", out)
        self.assertNotIn("kestrane_core links", out)
        self.assertNotIn("Program links", out)

    def test_a_relative_include_is_checked_as_the_file_it_names(self):
        code, out = self.run_checker({
            "Kestrane/core/Store.h": "",
            "Kestrane/account/Account.cpp": '#include "../core/Store.h"\n#include "Account.h"\n',
            "Kestrane/account/Account.h": "",
        })
        self.assertEqual(code, 1)
        self.assertIn("Kestrane/account/Account.cpp:1: Kestrane/account -> Kestrane/core not granted", out)
        self.assertNotIn("Account.cpp:2", out)

    def test_a_link_inside_a_generator_expression_is_checked(self):
        code, out = self.run_checker({
            "Kestrane/core/CMakeLists.txt": "vestagon_library(kestrane_core)\n",
            "Kestrane/account/CMakeLists.txt": "vestagon_library(kestrane_account)\n"
                                               "target_link_libraries(kestrane_account PRIVATE\n"
                                               "  $<$<BOOL:${WITH_STORE}>:kestrane_core>)\n",
        })
        self.assertEqual(code, 1)
        self.assertIn("Kestrane/account/CMakeLists.txt:2: kestrane_account links kestrane_core", out)

    def test_a_back_end_is_granted_by_name_and_not_passed_on(self):
        table = TABLE + ("backend platform/foundation/LiveClock.h\n"
                         "Kestrane/account -> platform/foundation/LiveClock.h\n")
        code, out = self.run_checker({
            "platform/foundation/Clock.h": "",
            "platform/foundation/LiveClock.h": '#include "platform/foundation/Clock.h"\n',
            "platform/foundation/LiveClock.cpp": '#include "LiveClock.h"\n',
            "Kestrane/account/Account.cpp": '#include "platform/foundation/LiveClock.h"\n',
            "Kestrane/core/Store.cpp": '#include "platform/foundation/Clock.h"\n'
                                       '#include "platform/foundation/LiveClock.h"\n',
        }, table)
        self.assertEqual(code, 1)
        self.assertEqual(out.count("not granted"), 1, out)
        self.assertIn("Kestrane/core/Store.cpp:2: Kestrane/core -> platform/foundation/LiveClock.h not granted", out)

    def test_a_back_end_that_is_no_file_fails(self):
        code, out = self.run_checker({}, TABLE + "backend platform/foundation/Gone.h\n")
        self.assertEqual(code, 1)
        self.assertIn("backend platform/foundation/Gone.h is no file", out)


if __name__ == "__main__":
    unittest.main()
