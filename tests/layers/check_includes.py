#!/usr/bin/env python3
"""Checks every #include of the source tree against the layers' arrows.

A file belongs to the layer whose folder is the longest prefix of its path; it may include a header of
its own layer (its subfolders too) and of the layers its arrows name, nothing else. A layer's folder
that does not exist yet is fine; a source file in a folder without a layer, or an include of the
tree's own that resolves to no file, is an error, so that a new folder gets its arrows here first.

Usage: check_includes.py SOURCE_DIR [IGNORED_DIR ...]   (IGNORED_DIR: build trees inside SOURCE_DIR)
Exits 0 when every include follows an arrow, 1 with one line per wrong include otherwise.
"""

import os
import re
import sys

ANYTHING = "*"

# layer folder -> the layers it may include besides itself; "x/*" stands for every layer below x/.
ARROWS = {
    "pc": [],
    "console": ["pc"],
    "fakeide/frame": ["console", "pc"],
    "fakeide/menu": ["console", "pc"],
    "fakeide/tree": ["fakeide/menu", "console", "pc"],
    "fakeide/gags": ["fakeide/frame", "console", "pc"],
    "fakeide/shell": ["fakeide/*", "console", "pc"],
    "roaches": ["console", "pc"],
    "picshow/format": [],
    "picshow/program": ["picshow/format", "pc"],
    "picshow/dos_viewer": ["picshow/program", "picshow/format"],
    "picshow": ["picshow/dos_viewer", "picshow/format", "pc"],
    "host/common": ["pc"],
    "host/headless": ["host/common", "pc"],
    "host/monitor": ["host/common", "pc"],
    "host/tty": ["host/common", "pc"],
    "host/terminal": ["host/tty", "host/common", "pc"],
    "host/audio": ["host/common", "pc"],
    "host/pty": ["host/tty", "host/common", "pc"],
    "host/window": ["host/monitor", "host/pty", "host/tty", "host/audio", "host/common", "pc"],
    "main": [ANYTHING],
    "tests": [ANYTHING],
    "fuzz": [ANYTHING],
    "bench": [ANYTHING],
}

SOURCE_SUFFIXES = (".cpp", ".cc", ".h", ".hpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_of(path, arrows):
    """The layer folder that holds `path` (relative, with /), or None."""
    best = None
    for folder in arrows:
        if (path == folder or path.startswith(folder + "/")) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def allows(arrows, source_layer, target_layer):
    if target_layer == source_layer:
        return True
    for allowed in arrows[source_layer]:
        if allowed == ANYTHING or allowed == target_layer:
            return True
        if allowed.endswith("/*") and target_layer.startswith(allowed[:-1]):
            return True
    return False


def source_files(root, ignored):
    ignored = {os.path.realpath(d) for d in ignored}
    for directory, subdirectories, files in os.walk(root):
        # Build trees (a preset's build/, or one that CMake marks with its cache) hold no sources of ours.
        subdirectories[:] = sorted(
            d
            for d in subdirectories
            if not d.startswith(".")
            and not (directory == root and d == "build")
            and os.path.realpath(os.path.join(directory, d)) not in ignored
            and not os.path.exists(os.path.join(directory, d, "CMakeCache.txt"))
        )
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")


def resolve(root, including, quote, name):
    """The tree's own file that an include names, relative to root, or None when it is not the tree's."""
    candidates = [os.path.join(os.path.dirname(including), name)] if quote == '"' else []
    candidates.append(name)  # the root is the one include directory of every target
    for candidate in candidates:
        full = os.path.normpath(os.path.join(root, candidate))
        if os.path.isfile(full):
            return os.path.relpath(full, root).replace(os.sep, "/")
    return None


def wrong_includes(root, arrows=ARROWS, ignored=()):
    """One message per include that follows no arrow, per source file outside every layer, and per
    quoted include that names no file."""
    problems = []
    for path in source_files(root, ignored):
        source_layer = layer_of(path, arrows)
        if source_layer is None:
            problems.append(f"{path}: in no layer; give its folder its arrows in ARROWS")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                quote, name = match.groups()
                target = resolve(root, path, quote, name)
                if target is None:
                    if quote == '"':
                        problems.append(f'{path}:{number}: #include "{name}" names no file of the tree')
                    continue
                target_layer = layer_of(target, arrows)
                if target_layer is None or not allows(arrows, source_layer, target_layer):
                    may = ", ".join(arrows[source_layer]) or "nothing"
                    problems.append(
                        f"{path}:{number}: {source_layer} may not include {target} "
                        f"({target_layer or 'no layer'}); it may include its own folder and: {may}"
                    )
    return problems


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = os.path.realpath(argv[1])
    problems = wrong_includes(root, ARROWS, argv[2:])
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
