#!/usr/bin/env python3
"""Checks the project's include graph and fails on what would tie its parts into knots.

- No cycle between units: a unit is a header with the source file of the same name; a unit
  depends on every unit whose header its header or source includes.
- No program's folder is included from another program's or from shared code.
- The core folders include no Qt Widgets header.
- No two headers share a name: an include by bare name must find one file.

Usage: scripts/check-includes.py [ROOT]    (default: the repository's root)
"""
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
SOURCE_DIRS = ["catalog/format", "foldertree", "catalog", "matching", "browse", "library", "library_index", "gui_common",
               "savetool", "viewer/core", "compare", "duplicates", "viewer/windows", "qdx", "icons", "fuzz", "bench", "tests"]
# Folder -> folders it may include from (itself always). The core folders follow the data
# path: the format, the tree and its scan, catalog files, then what reads them.
ALLOWED = {
    "catalog/format": [],
    "foldertree": ["catalog/format"],
    "catalog": ["catalog/format", "foldertree"],
    "matching": ["catalog/format", "foldertree"],
    "browse": ["catalog/format", "foldertree", "catalog", "matching"],
    "library": ["catalog/format", "foldertree"],
    "library_index": ["catalog/format", "foldertree", "catalog", "matching", "library"],
    "gui_common": [],
    "savetool": ["catalog/format", "foldertree", "catalog", "gui_common", "library"],
    "viewer/core": ["catalog/format", "foldertree", "catalog", "matching", "browse"],
    "compare": ["catalog/format", "foldertree", "catalog", "matching", "browse"],
    "duplicates": ["catalog/format", "foldertree", "catalog", "matching", "browse"],
    "viewer/windows": ["catalog/format", "foldertree", "catalog", "matching", "browse", "viewer/core", "compare",
                       "duplicates", "gui_common", "library", "library_index"],
    "qdx": ["catalog/format", "foldertree", "catalog", "matching", "browse", "compare", "duplicates", "library",
            "library_index"],
}
CORE = ["catalog/format", "foldertree", "catalog", "matching", "browse", "viewer/core", "compare", "duplicates", "library",
        "library_index", "qdx"]
WIDGET_HEADER = re.compile(r"^Q(Widget|Dialog|MainWindow|Application|Menu|Action|PushButton|LineEdit|Label|TreeView|"
                           r"ListView|AbstractItemView|HeaderView|MessageBox|FileDialog|Layout|BoxLayout|GridLayout|"
                           r"Splitter|ToolBar|StatusBar|StyleOption)|^QtWidgets")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def folder_of(rel):
    for d in sorted(SOURCE_DIRS, key=len, reverse=True):
        if rel == d or rel.startswith(d + "/"):
            return d
    return None


def main():
    files = []
    seen = set()
    for d in SOURCE_DIRS:
        top = os.path.join(ROOT, d)
        for dirpath, _, names in os.walk(top):
            for n in names:
                rel = os.path.relpath(os.path.join(dirpath, n), ROOT)
                if n.endswith((".h", ".cpp", ".inc")) and rel not in seen:  # a folder inside another's
                    seen.add(rel)
                    files.append(rel)
    headers = {}
    for f in files:
        if f.endswith(".h"):
            headers.setdefault(os.path.basename(f), []).append(f)
    problems = []
    for name, places in sorted(headers.items()):
        if len(places) > 1:
            problems.append("header name used twice: " + ", ".join(sorted(places)))

    def unit(f):
        return os.path.splitext(f)[0]

    edges = {}
    for f in files:
        src_folder = folder_of(f)
        with open(os.path.join(ROOT, f), encoding="utf-8", errors="replace") as stream:
            text = stream.read()
        for kind, inc in INCLUDE.findall(text):
            base = os.path.basename(inc)
            if kind == "<":
                if src_folder in CORE and WIDGET_HEADER.search(base):
                    problems.append(f"{f}: widget header <{inc}> in core code")
                continue
            local = os.path.normpath(os.path.join(os.path.dirname(f), inc))
            if local in files:
                target = local
            elif len(headers.get(base, [])) == 1:
                target = headers[base][0]
            else:
                continue  # generated or outside the project
            dst_folder = folder_of(target)
            if src_folder in ALLOWED and dst_folder != src_folder and dst_folder not in ALLOWED[src_folder]:
                problems.append(f"{f}: includes {target} from {dst_folder}/, which {src_folder}/ may not use")
            if unit(target) != unit(f):
                edges.setdefault(unit(f), set()).add(unit(target))

    # Cycles between units (Tarjan's strongly connected components, without recursion).
    index, low, on_stack, stack, order = {}, {}, set(), [], [0]
    components = []
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = order[0]; order[0] += 1
        stack.append(start); on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = order[0]; order[0] += 1
                    stack.append(child); on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop(); on_stack.discard(member); component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    components.append(sorted(component))
    for component in components:
        problems.append("include cycle between: " + ", ".join(component))

    for p in problems:
        print("check-includes: " + p, file=sys.stderr)
    print(f"check-includes: {len(files)} files, {sum(len(v) for v in edges.values())} unit dependencies, "
          f"{len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
