#!/usr/bin/env python3
"""The install in place and the Debian package, made from this build folder's programs as a user would.

The build folder is installed into a temporary prefix that already holds other programs' files, then packaged
(with a umask that would hide files from other users if the package took its modes from it), and the package
is read with dpkg-deb: what it declares, what it ships, and the modes of its files. Last, the uninstall the
install left in the prefix runs, and the prefix is as it was before, with nothing outside it touched.

Then more installs, each undone at once: into a prefix that holds little, which the uninstall leaves exactly as
it was (the folders and the handler cache the install made go too), and into prefixes where folders of the
install were made links to folders outside after it, whose files the uninstall leaves byte for byte.

And README.md's removal of what the program wrote in its user's home: the home is as it was before it ran, the
folders the program made gone, and others' files in them where they were.
"""
import hashlib
import os
import shutil
import stat
import subprocess
import tempfile
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ["VESTAGON_BINARY_DIR"]
CMAKE = os.environ["VESTAGON_CMAKE"]
CPACK = os.environ["VESTAGON_CPACK"]
# "<soname>|<Depends|Recommends>" for each library the program opens by name at run time.
LOADED = [entry.split("|") for entry in os.environ["VESTAGON_LOADED_LIBRARIES"].split()]


# What the stand-in for dpkg-shlibdeps answers: libavutil, which the clip player links and the program loads by
# name too, at a floor below its shlibs file's; libcurl at one above any.
AVUTIL_MAJOR = next(soname.split(".so.")[1] for soname, _ in LOADED if soname.startswith("libavutil.so."))
SHLIBDEPS_ANSWER = f"libc6 (>= 2.34), libavutil{AVUTIL_MAJOR} (>= 7:4.0), libcurl4 (>= 99:0)"


def run(command, umask=None, **kwargs):
    done = subprocess.run(command, capture_output=True, text=True, check=False,
                          preexec_fn=(lambda: os.umask(umask)) if umask is not None else None, **kwargs)
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(command)} ended with {done.returncode}:\n{done.stdout}\n{done.stderr}")
    return done.stdout


def snapshot(root):
    """Every file, link and folder below root: its type, mode and content."""
    seen = {}
    for folder, folders, files in os.walk(root):
        for name in folders + files:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            if stat.S_ISLNK(info.st_mode):
                what = "link " + os.readlink(path)
            elif stat.S_ISDIR(info.st_mode):
                what = "folder"
            else:
                with open(path, "rb") as file:
                    what = "file " + hashlib.sha256(file.read()).hexdigest()
            seen[os.path.relpath(path, root)] = (what, stat.S_IMODE(info.st_mode))
    return seen


def plant(root, files):
    """Writes each (path below root, text, mode)."""
    for path, text, mode in files:
        path = os.path.normpath(os.path.join(root, path))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as file:
            file.write(text)
        os.chmod(path, mode)


def is_elf(path):
    with open(path, "rb") as file:
        return file.read(4) == b"\x7fELF"


def expected_mode(path):
    """Programs 0755; shared libraries, as Debian has them, and every other file 0644."""
    return 0o755 if is_elf(path) and ".so" not in os.path.basename(path) else 0o644


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="vestagon-package-")
        cls.prefix = os.path.join(cls.work, "prefix")
        # Other programs' files in the prefix, and a file beside it, all of which stay as they are.
        plant(cls.prefix, [("bin/other-tool", "#!/bin/sh\n", 0o755),
                           ("lib/other/libother.so", "other", 0o644),
                           ("share/applications/other.desktop",
                            "[Desktop Entry]\nType=Application\nName=Other\nExec=other-tool %u\n"
                            "MimeType=x-scheme-handler/other;\n", 0o644),
                           ("share/applications/mimeinfo.cache",
                            "[MIME Cache]\nx-scheme-handler/other=other.desktop;\n", 0o644),
                           ("../beside-the-prefix", "mine", 0o600)])
        # An empty folder of the install's that was there before: it stays.
        os.makedirs(os.path.join(cls.prefix, "share/dbus-1"))
        cls.before = snapshot(cls.work)

        cls.install_log = run([CMAKE, "--install", BUILD, "--prefix", cls.prefix], umask=0o077)
        cls.installed = snapshot(cls.prefix)
        # The package is made after the install, from the same build folder.
        cls.packages = os.path.join(cls.work, "packages")
        # dpkg-shlibdeps reads every relocation of this build's sanitized debug programs (minutes): a stand-in
        # answers in its place, at once, with what it would find and more (SHLIBDEPS_ANSWER). The compression is
        # not what is checked here either.
        cls.standins = os.path.join(cls.work, "standins")
        os.makedirs(cls.standins)
        shlibdeps = os.path.join(cls.standins, "dpkg-shlibdeps")
        with open(shlibdeps, "w", encoding="utf-8") as file:
            file.write(f'#!/bin/sh\ncase "$1" in --version|--help) exec {shutil.which("dpkg-shlibdeps")} "$@";; esac\n'
                       f'echo "shlibs:Depends={SHLIBDEPS_ANSWER}"\n')
        os.chmod(shlibdeps, 0o755)
        run([CPACK, "-G", "DEB", "-B", cls.packages, "--config", os.path.join(BUILD, "CPackConfig.cmake"),
             "-D", "CPACK_DEBIAN_COMPRESSION_TYPE=none"],
            umask=0o077, cwd=BUILD, env={**os.environ, "PATH": cls.standins + os.pathsep + os.environ["PATH"]})
        debs = [name for name in os.listdir(cls.packages) if name.endswith(".deb")]
        assert len(debs) == 1, debs
        cls.deb = os.path.join(cls.packages, debs[0])
        cls.unpacked = os.path.join(cls.work, "unpacked")
        run(["dpkg-deb", "-x", cls.deb, cls.unpacked])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def field(self, name):
        value = run(["dpkg-deb", "-f", self.deb, name]).strip()
        return [alternative.split("(")[0].strip() for item in value.split(",") for alternative in item.split("|")
                if alternative.strip()]

    def test_declares_every_library_the_program_loads_by_name(self):
        held = {}
        for name in ("Depends", "Recommends"):
            for package in self.field(name):
                files = subprocess.run(["dpkg-query", "-L", package], capture_output=True, text=True).stdout
                held.setdefault(name, set()).update(os.path.basename(line) for line in files.split("\n"))
        self.assertTrue(LOADED)
        for soname, field in LOADED:
            self.assertIn(soname, held.get(field, set()),
                          f"{soname}: no package in {field} holds it\n{field}: {self.field(field)}")

    def test_depends_names_each_package_once_with_the_higher_floor(self):
        depends = run(["dpkg-deb", "-f", self.deb, "Depends"]).strip()
        floors = {}
        for item in depends.split(","):
            name, _, floor = item.strip().partition(" ")
            self.assertNotIn(name, floors, f"{name} is named twice: {depends}")
            floors[name] = floor
        self.assertEqual(floors.get("libc6"), "(>= 2.34)", depends)
        self.assertEqual(floors.get("libcurl4"), "(>= 99:0)", "the linked floor is above the loaded one")
        arch = run(["dpkg", "--print-architecture"]).strip()
        avutil = f"libavutil{AVUTIL_MAJOR}"
        shlibs = run(["dpkg-query", "--control-show", f"{avutil}:{arch}", "shlibs"])
        loaded = next(line.split(" ", 2)[2] for line in shlibs.splitlines()
                      if line.startswith(f"libavutil {AVUTIL_MAJOR} "))
        self.assertEqual(f"{avutil} {floors.get(avutil)}", loaded, "the loaded floor is above the linked one")

    def test_no_library_a_shipped_file_links_is_only_recommended(self):
        needed = {}
        for folder, _, files in os.walk(self.unpacked):
            for name in files:
                path = os.path.join(folder, name)
                if os.path.islink(path) or not is_elf(path):
                    continue
                for line in run(["readelf", "-d", "-W", path]).splitlines():
                    if "(NEEDED)" in line:
                        soname = line.split("[")[1].split("]")[0]
                        needed.setdefault(soname, []).append(os.path.relpath(path, self.unpacked))
        self.assertIn("libc.so.6", needed)
        for soname, field in LOADED:
            if field == "Recommends" and soname in needed:
                self.fail(f"{soname} is only recommended, but {', '.join(needed[soname])} link it")

    def test_ships_no_debug_information(self):
        programs = 0
        for folder, _, files in os.walk(self.unpacked):
            for name in files:
                path = os.path.join(folder, name)
                if os.path.islink(path) or not is_elf(path):
                    continue
                programs += 1
                sections = run(["readelf", "-S", "-W", path])
                self.assertNotIn(" .debug_", sections, f"{path} carries debug information")
                self.assertNotIn(" .symtab ", sections, f"{path} is not stripped")
        self.assertEqual(programs, 7, "the two programs, the clip writer, the handler lookup, the clip player, "
                                      "the plug-in and the widget kit")
        # Nor does an install in place.
        for path in ("lib/vestagon/Vestagon", "lib/vestagon/vestagon-widgets"):
            self.assertNotIn(" .debug_", run(["readelf", "-S", "-W", os.path.join(self.prefix, path)]), path)

    def test_modes_are_root_s_and_readable_by_everyone(self):
        listing = run(["dpkg-deb", "-c", self.deb])
        self.assertTrue(listing)
        for line in listing.splitlines():
            mode, owner, _, _, _, path = line.split(None, 5)
            path = path.split(" -> ")[0]
            unpacked = os.path.join(self.unpacked, path)
            if mode.startswith("d"):
                expected = "drwxr-xr-x"
            elif mode.startswith("l"):
                expected = "lrwxrwxrwx"
            else:
                expected = stat.filemode(stat.S_IFREG | expected_mode(unpacked))
            self.assertEqual((mode, owner), (expected, "root/root"), path)
        # The install's own list and uninstall belong to an install in place, not to the package.
        self.assertFalse(os.path.exists(os.path.join(self.unpacked, "usr/lib/vestagon/installed-files")))
        self.assertFalse(os.path.exists(os.path.join(self.unpacked, "usr/lib/vestagon/uninstall")))

    def test_the_documented_uninstall_removes_the_install_and_nothing_else(self):
        new = {path: what for path, what in self.installed.items()
               if os.path.join("prefix", path) not in self.before}
        # An install in place is readable by everyone too, whatever the umask of who installs.
        for path, (what, mode) in new.items():
            if what.startswith("link"):
                continue
            if what == "folder" or path.endswith("/uninstall"):
                expected = 0o755
            else:
                expected = expected_mode(os.path.join(self.prefix, path))
            self.assertEqual(oct(mode), oct(expected), path)
        self.assertIn("lib/vestagon/uninstall", new)

        cache = os.path.join(self.prefix, "share/applications/mimeinfo.cache")
        with open(cache, encoding="utf-8") as file:
            self.assertIn("com.quorix.vestagon.desktop;", file.read())

        out = run([os.path.join(self.prefix, "lib/vestagon/uninstall")])
        after = {path: what for path, what in snapshot(self.work).items()
                 if not path.startswith(("packages", "unpacked", "standins"))}
        left = {path for path in after if path not in self.before}
        self.assertEqual(left, set(), f"the uninstall left what the install made\n{out}")
        for path, what in self.before.items():
            if path != os.path.relpath(cache, self.work):
                self.assertEqual(after.get(path), what, f"{path} was changed\n{out}")
        # The desktop's cache of link handlers is shared: it stays, naming the others and no longer the program.
        with open(cache, encoding="utf-8") as file:
            text = file.read()
        self.assertNotIn("vestagon", text)
        self.assertIn("\nx-scheme-handler/other=other.desktop;\n", text)
        self.assertFalse(os.path.exists(os.path.join(self.prefix, "lib/vestagon")), "the program's folder stays")


def install_and_uninstall(test, prefix, between=lambda: None):
    """Installs into prefix, runs `between`, then the install's own uninstall; its output."""
    run([CMAKE, "--install", BUILD, "--prefix", prefix], umask=0o022)
    between()
    done = subprocess.run([os.path.join(prefix, "lib/vestagon/uninstall")], capture_output=True, text=True)
    test.assertEqual(done.returncode, 0, done.stderr)
    return done.stdout + done.stderr


class Uninstall(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="vestagon-uninstall-")
        self.prefix = os.path.join(self.work, "prefix")
        self.outside = os.path.join(self.work, "outside")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def test_leaves_a_prefix_that_held_little_as_it_was_before_the_install(self):
        # No handler cache, no program folders; one icon theme folder that holds another's file, which stays.
        plant(self.prefix, [("bin/other-tool", "#!/bin/sh\n", 0o755),
                            ("share/icons/hicolor/index.theme", "[Icon Theme]\n", 0o644)])
        before = snapshot(self.prefix)
        made = {}

        def look():
            made.update(snapshot(self.prefix))
        out = install_and_uninstall(self, self.prefix, look)
        self.assertIn("share/applications/mimeinfo.cache", made, "the install made the handler cache")
        self.assertIn("share/icons/hicolor/scalable", made)
        self.assertEqual(snapshot(self.prefix), before, out)

    def test_touches_nothing_outside_the_prefix_through_a_folder_made_a_link(self):
        # After the install, folders of it are made links to folders outside the prefix holding files of the same
        # names (and, for the entries' folder, a handler cache naming the program): the uninstall leaves them.
        cases = [
            ("folders in the middle", ["bin", "share/dbus-1", "share/icons/hicolor"]),
            ("the entries' folder", ["share/applications"]),
        ]
        for name, folders in cases:
            with self.subTest(name):
                shutil.rmtree(self.work, ignore_errors=True)
                os.makedirs(self.work)

                def link_out():
                    for folder in folders:
                        inside = os.path.join(self.prefix, folder)
                        copy = os.path.join(self.outside, folder.replace("/", "-"))
                        shutil.copytree(inside, copy, symlinks=True)
                        shutil.rmtree(inside)
                        os.symlink(copy, inside)
                    cache = os.path.join(self.outside, "share-applications", "mimeinfo.cache")
                    if os.path.exists(cache):
                        with open(cache, "w", encoding="utf-8") as file:
                            file.write("[MIME Cache]\nx-scheme-handler/vestagon=com.quorix.vestagon.desktop;\n")
                    self.planted = snapshot(self.outside)
                out = install_and_uninstall(self, self.prefix, link_out)
                self.assertGreater(len([p for p, (what, _) in self.planted.items() if what.startswith("file")]), 0)
                self.assertEqual(snapshot(self.outside), self.planted, out)
                self.assertIn("lies outside", out)
                self.assertFalse(os.path.exists(os.path.join(self.prefix, "lib/vestagon")), out)


def readme_removal():
    """The commands README.md gives for what the program wrote for its user, as one shell script."""
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as file:
        text = file.read()
    section = text.split("Then remove what the program wrote", 1)[1].split("\nYour unlocks, photos", 1)[0]
    return "\n".join(line[4:] for line in section.splitlines() if line.startswith("    "))


class UserFiles(unittest.TestCase):
    """README.md's removal of what the program wrote in its user's home while it ran."""

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="vestagon-home-")

    def tearDown(self):
        shutil.rmtree(self.home, ignore_errors=True)

    def test_the_readme_s_removal_leaves_the_home_as_it_was_and_others_files_where_they_are(self):
        others = [("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/other=other.desktop;\n", 0o644),
                  ("local/share/applications/other.desktop", "[Desktop Entry]\n", 0o644)]
        cases = [
            ("a home with nothing else in the program's folders", []),
            ("folders that hold others' files", [("config/autostart/other.desktop", "[Desktop Entry]\n", 0o644),
                                                 ("local/share/dbus-1/services/org.other.service", "x", 0o644),
                                                 ("cache/vestagon/fonts/Face.ttf", "x", 0o644)]),
        ]
        script = readme_removal()
        self.assertIn("rm -f", script)
        for name, kept in cases:
            with self.subTest(name):
                shutil.rmtree(self.home)
                plant(self.home, [("." + path, text, mode) for path, text, mode in others + kept])
                os.makedirs(os.path.join(self.home, ".cache"), exist_ok=True)  # as every desktop's home has
                before = snapshot(self.home)
                plant(self.home, [
                    (".config/autostart/com.quorix.vestagon.desktop", "[Desktop Entry]\n", 0o644),
                    (".local/share/applications/com.quorix.vestagon.desktop", "[Desktop Entry]\n", 0o644),
                    (".local/share/applications/com.quorix.vestagon.widgets.desktop", "[Desktop Entry]\n", 0o644),
                    (".local/share/dbus-1/services/com.quorix.vestagon.service", "[D-BUS Service]\n", 0o644),
                    (".cache/vestagon/boot-time", "1", 0o600)])
                with open(os.path.join(self.home, ".config/mimeapps.list"), "a", encoding="utf-8") as file:
                    file.write("x-scheme-handler/vestagon=com.quorix.vestagon.desktop;\n")
                subprocess.run(["sh", "-c", script], env={**os.environ, "HOME": self.home}, capture_output=True,
                               check=False)
                self.assertEqual(snapshot(self.home), before, script)


if __name__ == "__main__":
    unittest.main(verbosity=2)
