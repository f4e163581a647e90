#!/usr/bin/env python3
"""Checks the project's includes and library links against the table of allowed unit -> unit edges.

A unit is a folder (or one file) named in the table; a file belongs to the longest unit that holds it. A unit
may include its own files and those of every unit it reaches through the table's edges, downwards. The table
itself must have no cycle, every include of a project file must be granted, and every project library a
CMake target links must be granted to that target's unit. Prints file:line and the edge of each fault.

A header marked "backend PATH" (a live implementation) stays in its folder's unit, but other units may include
it only through an edge that names it, "A -> PATH": such a grant is not passed on upwards, so the screens
above a service never reach the back end the service is built on.

usage: check_layers.py [--root DIR] [--table FILE]
"""
import argparse
import os
import re
import sys

SCANNED = ("Kestrane", "platform", "shared", "KestraneWidgets")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
COMMAND = re.compile(r"\b(vestagon_library|add_executable|target_link_libraries)\s*\(([^()]*)\)", re.S)
KEYWORDS = {"DEPS", "PRIVATE_DEPS", "SOURCES", "PUBLIC", "PRIVATE", "INTERFACE"}
# A name inside a link argument, also inside a generator expression such as $<$<BOOL:${ON}>:kestrane_core>.
NAME = re.compile(r"[A-Za-z_][A-Za-z0-9_.+-]*(?:::[A-Za-z0-9_.+-]+)*")


def read_table(path):
    units, edges, backends, faults = {}, {}, {}, []
    for number, raw in enumerate(open(path, encoding="utf-8"), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        words = line.split()
        if words[0] == "unit" and len(words) >= 2:
            units[words[1]] = number
            edges.setdefault(words[1], set())
        elif words[0] == "backend" and len(words) == 2:
            backends[words[1]] = set()
        elif len(words) == 3 and words[1] == "->":
            edges.setdefault(words[0], set()).add(words[2])
        else:
            faults.append(f"{path}:{number}: neither 'unit PATH', 'backend PATH' nor 'A -> B': {raw.strip()}")
    for source, targets in edges.items():
        for target in list(targets):
            if target in backends:
                backends[target].add(source)
                targets.discard(target)
        for unit in {source, *targets}:
            if unit not in units:
                faults.append(f"{path}: edge {source} -> {unit} names an undeclared unit {unit}")
    return units, edges, backends, faults


def find_cycle(edges):
    state, stack = {}, []

    def visit(unit):
        state[unit] = "open"
        stack.append(unit)
        for target in sorted(edges.get(unit, ())):
            if state.get(target) == "open":
                return stack[stack.index(target):] + [target]
            if target not in state:
                found = visit(target)
                if found:
                    return found
        stack.pop()
        state[unit] = "done"
        return None

    for unit in sorted(edges):
        if unit not in state:
            found = visit(unit)
            if found:
                return found
    return None


def reach(edges):
    closure = {}
    for unit in edges:
        seen, todo = {unit}, [unit]
        while todo:
            for target in edges.get(todo.pop(), ()):
                if target not in seen:
                    seen.add(target)
                    todo.append(target)
        closure[unit] = seen
    return closure


def unit_of(path, units):
    best = None
    for unit in units:
        if (path == unit or path.startswith(unit + "/")) and (best is None or len(unit) > len(best)):
            best = unit
    return best


def project_files(root):
    for top in SCANNED:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                yield os.path.relpath(os.path.join(folder, name), root)


def check_includes(root, units, closure, backends):
    faults = []
    for path in project_files(root):
        if not path.endswith((".h", ".cpp")):
            continue
        source = unit_of(path, units)
        if source is None:
            faults.append(f"{path}: belongs to no unit of the table")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                included = match and resolve(root, path, match.group(1), match.group(2))
                if not included:
                    continue
                target = unit_of(included, units)
                if target is None:
                    faults.append(f"{path}:{number}: includes {included}, which belongs to no unit")
                elif target not in closure[source]:
                    faults.append(f"{path}:{number}: {source} -> {target} not granted ({match.group(2)})")
                elif included in backends and source != target and source not in backends[included]:
                    faults.append(f"{path}:{number}: {source} -> {included} not granted (a back end, granted by name)")
    return faults


def resolve(root, path, quote, name):
    """The project file an include names, relative to the root, or None for a file outside the project.

    A quoted include is looked up beside the including file first, as the compiler does, so that a relative
    path such as "../settings/HomeView.h" is checked like the full one."""
    candidates = [name]
    if quote == '"':
        candidates.insert(0, os.path.normpath(os.path.join(os.path.dirname(path), name)))
    for candidate in candidates:
        if not candidate.startswith("..") and os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def check_links(root, units, closure):
    targets, links = {}, []
    for path in project_files(root):
        if os.path.basename(path) != "CMakeLists.txt":
            continue
        folder = os.path.dirname(path)
        text = open(os.path.join(root, path), encoding="utf-8").read()
        text = re.sub(r"#[^\n]*", "", text)
        for match in COMMAND.finditer(text):
            words = match.group(2).split()
            if not words:
                continue
            number = text.count("\n", 0, match.start()) + 1
            if match.group(1) == "vestagon_library":
                targets[words[0]] = unit_of(folder, units)
                links.append((path, number, words[0], words[1:]))
            elif match.group(1) == "add_executable" and len(words) > 1:
                targets[words[0]] = unit_of(os.path.join(folder, words[1]), units)
            else:
                links.append((path, number, words[0], words[1:]))
    faults = []
    for path, number, target, deps in links:
        source = targets.get(target)
        if source is None:
            continue
        for dep in sorted({name for word in deps for name in NAME.findall(word)}):
            if dep in KEYWORDS or dep not in targets:
                continue
            if targets[dep] not in closure[source]:
                faults.append(f"{path}:{number}: {target} links {dep}: {source} -> {targets[dep]} not granted")
    return faults


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(here)))
    parser.add_argument("--table", default=os.path.join(here, "allowed.txt"))
    args = parser.parse_args()

    units, edges, backends, faults = read_table(args.table)
    cycle = find_cycle(edges)
    if cycle:
        faults.append(f"{args.table}: the table has a cycle: {' -> '.join(cycle)}")
    faults += [f"{args.table}: backend {path} is no file" for path in backends
               if not os.path.isfile(os.path.join(args.root, path))]
    if not faults:
        closure = reach(edges)
        faults += check_includes(args.root, units, closure, backends)
        faults += check_links(args.root, units, closure)
    for fault in faults:
        print(fault)
    if faults:
        print(f"layers: {len(faults)} faults against {os.path.relpath(args.table, args.root)}", file=sys.stderr)
        return 1
    print("layers: every include and link is granted by the table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
