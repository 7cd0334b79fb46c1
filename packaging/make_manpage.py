#!/usr/bin/env python3
"""Makes a program's manual page from its own --help with help2man, and
compresses it as Debian wants it (gzip -9n).

    make_manpage.py --help2man PATH --include FILE.h2m [--commands] PROGRAM OUT.1.gz

--include names the page's own sections (NAME, DESCRIPTION, FILES, SEE ALSO)
in help2man's include format. --commands is for a program whose --help lists
commands under "commands:", each with its own --help in CLI11's layout
(cradlewise-cli): the page then gets a SYNOPSIS line for each command and a
COMMANDS section with each command's description, arguments and options.
The page is written beside OUT under a temporary name and renamed in.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile


def roff(text):
    """Text as roff shows it: backslashes and minus signs escaped, and a
    line that would start with a control character guarded."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    if text.startswith(".") or text.startswith("'"):
        text = "\\&" + text
    return text


def run_help(program, args):
    done = subprocess.run([program, *args, "--help"], capture_output=True, text=True, check=False)
    if done.returncode != 0:
        raise RuntimeError(f"{program} {' '.join(args)} --help ended with status {done.returncode}: {done.stderr}")
    return done.stdout


def commands_of(top_help):
    """The command lines listed under "commands:" in the program's --help:
    (name, the line as written)."""
    found = []
    listing = False
    for line in top_help.splitlines():
        if line.strip().lower() == "commands:":
            listing = True
            continue
        if listing:
            if not line.startswith("  ") or not line.strip():
                break
            found.append((line.split()[0], line.strip()))
    return found


def after_commands(top_help):
    """The text that follows the command list in the program's --help (what
    every command takes, the exit status), as one paragraph."""
    lines = top_help.splitlines()
    start = next((i for i, line in enumerate(lines) if line.strip().lower() == "commands:"), len(lines))
    i = start + 1
    while i < len(lines) and lines[i].startswith("  ") and lines[i].strip():
        i += 1
    return " ".join(line.strip() for line in lines[i:] if line.strip())


def description_column(lines):
    """The column at which CLI11 starts the descriptions of its entries: the
    most frequent one among lines where two spaces or more set it off."""
    columns = {}
    for line in lines:
        m = re.match(r"^  \S.*?\S {2,}(?=\S)", line)
        if m:
            columns[m.end()] = columns.get(m.end(), 0) + 1
    return max(columns, key=columns.get) if columns else None


def parse_cli11(text):
    """A CLI11 help text: (description lines, usage line, entries), each entry
    (section, names, argument, description). An entry whose names and
    argument fill the space before the description column is set off from
    its description by one space only."""
    description, usage, entries = [], "", []
    section = None
    column = description_column(text.splitlines())
    for line in text.splitlines():
        if line.startswith("Usage:"):
            usage = line[len("Usage:"):].strip()
            section = ""
            continue
        if section is None:
            if line.strip():
                description.append(line.strip())
            continue
        if re.match(r"^\S.*:$", line):
            section = line[:-1]
            continue
        if not line.strip():
            continue
        if re.match(r"^  \S", line):
            parts = re.split(r"\s{2,}", line.strip(), maxsplit=1)
            if (len(parts) == 1 and column and len(line) > column and line[column - 1] == " "
                    and line[column] != " "):
                parts = [line[:column].strip(), line[column:].strip()]
            synopsis = parts[0]
            head, _, argument = synopsis.partition(" ")
            names = [n for n in head.split(",") if n]
            entries.append([section, names, argument, parts[1] if len(parts) > 1 else ""])
        elif entries:
            entries[-1][3] = (entries[-1][3] + " " + line.strip()).strip()
    return description, usage, entries


def commands_include(program, name):
    """The SYNOPSIS, EXIT STATUS and COMMANDS sections of a program with
    commands, in help2man's include format."""
    top_help = run_help(program, [])
    commands = commands_of(top_help)
    if not commands:
        raise RuntimeError(f"{program} --help lists no commands")
    out = ["[SYNOPSIS]"]
    for i, (_, line) in enumerate(commands):
        if i:
            out.append(".br")
        out.append(f".B {roff(name)}")
        out.append(roff(line))
    out.append("")
    out.append("[EXIT STATUS]")
    out.append(roff(after_commands(top_help)))
    out.append("")
    out.append("[COMMANDS]")
    for command, _ in commands:
        description, usage, entries = parse_cli11(run_help(program, [command]))
        out.append(f".SS {roff(command)}")
        out.append(f".B {roff(usage)}" if usage else f".B {roff(name + ' ' + command)}")
        out.append(".PP")
        out.extend(roff(d) for d in description)
        for _, names, argument, text in entries:
            out.append(".TP")
            shown = ", ".join(f"\\fB{roff(n)}\\fR" for n in names)
            if argument:
                shown += " " + roff(argument)
            out.append(shown)
            out.append(roff(text))
    out.append("")
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--help2man", required=True)
    parser.add_argument("--include", required=True)
    parser.add_argument("--commands", action="store_true")
    parser.add_argument("program")
    parser.add_argument("output")
    args = parser.parse_args()

    out_dir = os.path.dirname(os.path.abspath(args.output))
    name = os.path.basename(args.program)
    with open(args.include, encoding="utf-8") as f:
        include = f.read()
    with tempfile.TemporaryDirectory(dir=out_dir) as work:
        include_path = os.path.join(work, "page.h2m")
        with open(include_path, "w", encoding="utf-8") as f:
            f.write(include)
            if args.commands:
                f.write("\n" + commands_include(args.program, name))
        page = os.path.join(work, name + ".1")
        subprocess.run([args.help2man, "--no-info", "--include", include_path, "--output", page, args.program],
                       check=True)
        with open(page, "rb") as src, open(page + ".gz", "wb") as dst:
            subprocess.run(["gzip", "-9n", "-c"], stdin=src, stdout=dst, check=True)
        os.replace(page + ".gz", args.output)


if __name__ == "__main__":
    try:
        main()
    except (OSError, RuntimeError, subprocess.CalledProcessError) as e:
        print(f"make_manpage.py: {e}", file=sys.stderr)
        sys.exit(1)
