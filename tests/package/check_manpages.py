#!/usr/bin/env python3
"""Checks that the manual pages say what the programs' own --help says: the
version, every command of cradlewise-cli, and every option and argument of
each command and of cradlewise, and nothing that --help does not list.

    check_manpages.py --window PROGRAM --window-page PAGE.1.gz --cli PROGRAM --cli-page PAGE.1.gz
"""
import argparse
import gzip
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging"))
from make_manpage import commands_of, parse_cli11  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from checks import fail, failures, output  # noqa: E402


def read_page(path):
    with gzip.open(path, "rt", encoding="utf-8") as f:
        return f.read().splitlines()


def plain(roff):
    """A roff line as text: fonts dropped, escapes undone."""
    text = re.sub(r"\\f[BIRP]", "", roff)
    return text.replace("\\-", "-").replace("\\e", "\\").replace("\\&", "")


def sections(lines, macro):
    """The page's lines under each heading of the given macro (.SH or .SS)."""
    found, name = {}, None
    for line in lines:
        if line.startswith(macro + " "):
            name = plain(line[len(macro) + 1:]).strip('"')
            found[name] = []
        elif macro == ".SS" and line.startswith(".SH "):
            name = None
        elif name is not None:
            found[name].append(line)
    return found


def tagged_entries(lines):
    """The tags of the page's .TP entries: the names shown in bold, the
    options among them split at the commas."""
    entries = []
    for i, line in enumerate(lines[:-1]):
        if line == ".TP":
            entries.extend(plain(n) for n in re.findall(r"\\fB(.*?)\\fR", lines[i + 1]))
    return set(entries)


def check_version(page, program, name):
    version = output(program, "--version").split()
    header = page[1] if len(page) > 1 else ""
    if not header.startswith(".TH") or f'"{name} {version[-1]}"' not in header:
        fail(f"{name}'s page is not of version {version[-1]}: {header}")


def check_window(program, page_path):
    page = read_page(page_path)
    check_version(page, program, "cradlewise")
    helped = set()
    for line in output(program, "--help").splitlines():
        m = re.match(r"^\s+(-[^\s,]+(?:, -[^\s,]+)*)", line)
        if m:
            helped.update(m.group(1).split(", "))
    if not helped:
        fail("cradlewise --help lists no options")
    shown = tagged_entries(sections(page, ".SH").get("OPTIONS", []))
    if shown != helped:
        fail(f"cradlewise's page lists the options {sorted(shown)}, --help {sorted(helped)}")


def check_cli(program, page_path):
    page = read_page(page_path)
    check_version(page, program, "cradlewise-cli")
    top = sections(page, ".SH")
    commands = commands_of(output(program, "--help"))
    if not commands:
        fail("cradlewise-cli --help lists no commands")
    synopsis = [plain(line) for line in top.get("SYNOPSIS", []) if not line.startswith(".")]
    if synopsis != [line for _, line in commands]:
        fail(f"the synopsis {synopsis} is not the command list of --help {[line for _, line in commands]}")
    described = sections(top.get("COMMANDS", []), ".SS")
    if list(described) != [name for name, _ in commands]:
        fail(f"the page describes the commands {list(described)}, --help lists {[n for n, _ in commands]}")
    for name, _ in commands:
        _, usage, entries = parse_cli11(output(program, name, "--help"))
        helped = {n for _, names, _, _ in entries for n in names}
        shown = tagged_entries(described.get(name, []))
        if shown != helped:
            fail(f"{name}: the page lists {sorted(shown)}, --help {sorted(helped)}")
        if not any(plain(line) == f".B {usage}" for line in described.get(name, [])):
            fail(f"{name}: the page does not show the usage line {usage!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--window", required=True)
    parser.add_argument("--window-page", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--cli-page", required=True)
    args = parser.parse_args()
    try:
        check_window(args.window, args.window_page)
        check_cli(args.cli, args.cli_page)
    except (OSError, RuntimeError) as e:
        fail(str(e))
    if failures:
        return 1
    print("the manual pages list what --help lists")
    return 0


if __name__ == "__main__":
    sys.exit(main())
