#!/usr/bin/env python3
"""Checks that only the store changes its published values.

Outside Kestrane/core/, code reads and observes the store's published values and changes them through the
store's named methods. The compiler refuses a plain write (set() and modify() are private to the store); this
check catches what the compiler lets through: a write the friend and escape holes allow, and any use of those
holes (the tests' probe, the store's writable()) in the program's own code. The names come from the
`Published<...> name{...}` members of Kestrane/core/KestraneStore.h. Prints file:line of each fault.

usage: check_store_writes.py [--root DIR]
"""
import argparse
import os
import re
import sys

STORE = os.path.join("Kestrane", "core", "KestraneStore.h")
SCANNED = ("Kestrane", "KestraneWidgets")
EXEMPT = os.path.join("Kestrane", "core") + os.sep
MEMBER = re.compile(r"^\s*(?:platform::)?Published<.*>\s+(\w+)\{")
# What opens a way around the store's door; only tests may use it.
HOLES = re.compile(r"\bKestraneStoreProbe\b|\bKestraneStore::writable\b|\bwritable\(\s*[\w.>()-]*store|"
                   r"friend\s+(class|struct)\s+[\w:]*KestraneStore\b")


def published_names(root):
    with open(os.path.join(root, STORE), encoding="utf-8") as header:
        return [m.group(1) for m in map(MEMBER.match, header) if m]


def write_pattern(names):
    # Through a pointer (`->x`) whatever the receiver is called; through a reference or value (`.x`) only when the
    # receiver's name says it is a store, since screens' own state structs share some names (`s.armed`).
    name = "(?:" + "|".join(map(re.escape, names)) + ")"
    change = r"(?:\s*=(?!=)|\s*\.\s*(?:set|modify)\s*\()"
    return re.compile(r"(?:->\s*" + name + r"|\b(?:\w*[Ss]tore\w*|shared\(\))\s*\.\s*" + name + r")\b" + change)


def faults(root):
    names = published_names(root)
    if not names:
        return [f"{STORE}: no Published members found"]
    writes = write_pattern(names)
    found = []
    for top in SCANNED:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for file in sorted(files):
                path = os.path.join(folder, file)
                rel = os.path.relpath(path, root)
                if not file.endswith((".h", ".cpp")) or rel.startswith(EXEMPT):
                    continue
                with open(path, encoding="utf-8") as source:
                    for number, line in enumerate(source, 1):
                        code = line.split("//", 1)[0]
                        if writes.search(code):
                            found.append(f"{rel}:{number}: writes a store value; call the store's method instead")
                        elif HOLES.search(code):
                            found.append(f"{rel}:{number}: opens the store's values to writes; only tests may")
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    args = parser.parse_args()
    found = faults(args.root)
    for fault in found:
        print(fault)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
