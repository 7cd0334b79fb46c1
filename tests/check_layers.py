"""Checks the layer rules of docs/ARCHITECTURE.md against the includes.

Each source directory may include headers of the directories listed for it
and no others; the standard-library layers include no Qt header; Regina's
headers appear only in topology/, GMP's only in tracing/, OpenCV's only in
vision/. Test and benchmark code is not checked.

usage: check_layers.py SOURCE_DIR
"""
import os
import re
import sys

# Directory -> the project directories its code may include.
ALLOWED = {
    "core": {"core"},
    "tracing": {"core", "tracing"},
    "vision": {"core", "tracing", "vision"},
    "topology": {"core", "topology"},
    "drawing": {"core", "topology", "drawing"},
    "ui": {"core", "topology", "drawing", "tracing", "vision", "ui"},
    "tools": {"core", "topology", "drawing", "tracing", "vision", "ui", "tools"},
}
# Layers of standard C++ only.
NO_QT = {"core", "tracing", "drawing", "vision"}
# Where Regina may be included.
REGINA = {"topology"}
REGINA_HEADERS = ("link/", "triangulation/", "maths/", "utilities/", "regina-core", "census/", "algebra/",
                  "surface/", "packet/")
# Where GMP may be included (the tracing geometry's exact arithmetic).
GMP = {"tracing"}
GMP_HEADERS = ("gmp.h", "gmpxx.h")
# Where OpenCV may be included (finding the string in a picture).
OPENCV = {"vision"}
SKIP_DIRS = {"tests", "bench", "build"}
SOURCES = (".h", ".hpp", ".cpp")

PROJECT = re.compile(r'#\s*include\s+"([a-z_]+)/')
SYSTEM = re.compile(r"#\s*include\s+<([^>]+)>")


def layer_of(rel):
    return rel.split(os.sep)[0]


def main():
    root = os.path.abspath(sys.argv[1])
    problems = []
    checked = 0
    for layer in ALLOWED:
        base = os.path.join(root, layer)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames[:] = [d for d in dirnames if d not in SKIP_DIRS]
            for name in filenames:
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                checked += 1
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = PROJECT.search(line)
                        if m and m.group(1) in ALLOWED and m.group(1) not in ALLOWED[layer]:
                            problems.append(f"{rel}:{number}: {layer}/ may not include {m.group(1)}/")
                        m = SYSTEM.search(line)
                        if not m:
                            continue
                        header = m.group(1)
                        if layer in NO_QT and re.match(r"Q[A-Za-z]|Qt", header):
                            problems.append(f"{rel}:{number}: {layer}/ uses the standard library only, not <{header}>")
                        if layer not in GMP and header in GMP_HEADERS:
                            problems.append(f"{rel}:{number}: only tracing/ includes GMP, not {layer}/ (<{header}>)")
                        if layer not in OPENCV and header.startswith("opencv"):
                            problems.append(f"{rel}:{number}: only vision/ includes OpenCV, not {layer}/ (<{header}>)")
                        if layer not in REGINA and header.startswith(REGINA_HEADERS):
                            problems.append(f"{rel}:{number}: only topology/ includes Regina, not {layer}/ (<{header}>)")
    for p in problems:
        print(p)
    print(f"{checked} files checked, {len(problems)} broken layer rules")
    return 1 if problems or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
