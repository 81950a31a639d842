#!/usr/bin/env python3
"""Checks that no include runs from a lower layer of the program to a higher one.

Every source folder belongs to one layer (the table below, from the bottom up; docs/ARCHITECTURE.md
draws it). A file may include headers of its own folder and of folders in lower layers only.
Includes name the folder from the project's root ("reading/pmUSentences.h"), so an include that
does not name a folder of the project is reported too. Folders of one layer may include each
other. Tests, benchmarks and fuzz targets sit
above everything and are not checked.

Prints every include that breaks the rule and exits 1 if there is one. With --graph it prints the
folder-to-folder include graph instead.
"""
import os
import re
import sys

LAYERS = [
    # The program's base: install paths, version, shared modes (Qt Core only).
    ["components/base"],
    # Text files, settings files, the text model, logging (Qt Core only).
    ["components/core"],
    # Platform components: widgets, the editor, speech, the single-instance hand-off.
    ["components/widgets", "components/editor", "components/speech", "components/oneinstance"],
    # Components built on those: dialogs, printing, the lexicon dialog.
    ["components/dialogs", "components/printing", "components/speech/ui"],
    # The subsystems' own logic: the display scheme, documents, sentences and voices.
    ["display", "documents", "documents/formats", "reading"],
    # Features built on reading and speech, and the window's interface for subsystems.
    ["export", "help", "host"],
    # The options dialog, which changes all of the above through the host interface.
    ["options"],
    # The window program: the main window, the launcher, and each subsystem's window/ part.
    ["app", "*/window"],
]

UNCHECKED = ("tests", "bench", "fuzz", "testsupport", "build", ".git", "data", "packaging")


def layer_of(folder):
    """The rank of a source folder, or None for a folder the table does not name."""
    for rank, folders in enumerate(LAYERS):
        for pattern in folders:
            if pattern.startswith("*/"):
                if folder.endswith("/" + pattern[2:]):
                    return rank
            elif folder == pattern:
                return rank
    return None


def sources(root):
    for dirpath, dirnames, filenames in os.walk(root):
        rel = os.path.relpath(dirpath, root)
        parts = rel.split(os.sep)
        dirnames[:] = [d for d in dirnames
                       if d not in UNCHECKED and not d.startswith("build")]
        if rel != "." and (parts[0] in UNCHECKED or parts[0].startswith("build")):
            continue
        for name in filenames:
            if name.endswith((".h", ".cpp")):
                yield os.path.normpath(os.path.join(rel, name))


INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def main():
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    graph = "--graph" in sys.argv
    problems = []
    edges = {}
    for path in sorted(sources(root)):
        folder = os.path.dirname(path)
        rank = layer_of(folder)
        if rank is None:
            problems.append(f"{path}: its folder {folder}/ is in no layer (scripts/check-layers.py)")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for match in INCLUDE.finditer(text):
            included = match.group(1)
            if included.endswith(".moc") or included.startswith("ui_"):
                continue
            if not os.path.isfile(os.path.join(root, included)):
                problems.append(f"{path}: #include \"{included}\" does not name a file from the "
                                "project's root")
                continue
            target = os.path.dirname(included)
            if target == folder:
                continue
            edges.setdefault((folder, target), []).append(path)
            target_rank = layer_of(target)
            if target_rank is None or target_rank > rank:
                problems.append(f"{path}: includes {included}, which is in "
                                f"{'no layer' if target_rank is None else 'layer ' + str(target_rank)}"
                                f", above its own layer {rank}")
    if graph:
        for (a, b), files in sorted(edges.items()):
            print(f"{a} -> {b} ({len(files)})")
        return 0
    for p in problems:
        print(p)
    if problems:
        print(f"check-layers: {len(problems)} include(s) break the layers", file=sys.stderr)
        return 1
    print("check-layers: every include points to its own folder or a lower layer")
    return 0


if __name__ == "__main__":
    sys.exit(main())
