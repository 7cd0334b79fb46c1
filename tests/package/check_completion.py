#!/usr/bin/env python3
"""Checks the bash completion of cradlewise-cli against the program's own
--help, by running the completion in bash as the shell would: the first
word offers exactly the commands --help lists (with --help and --version),
"-" after a command exactly that command's options, a choice list
(--format svg|png|pdf) its choices, a FILE argument the files of the
directory, and a numeric value nothing.

    check_completion.py CRADLEWISE_CLI COMPLETION_FILE
"""
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging"))
from make_manpage import commands_of, parse_cli11  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from checks import fail, failures, output  # noqa: E402


class Completion:
    """The completion file loaded into a fresh bash for each question."""

    def __init__(self, path, directory):
        self.path = path
        self.directory = directory
        done = subprocess.run(["bash", "--norc", "--noprofile", "-c", 'source "$1" && complete -p cradlewise-cli',
                               "bash", path], capture_output=True, text=True, check=False)
        m = re.search(r"-F (\S+)", done.stdout)
        if done.returncode != 0 or not m:
            raise RuntimeError(f"{path} registers no completion function for cradlewise-cli: {done.stderr}")
        self.function = m.group(1)

    def offers(self, *words):
        """What the completion offers for the last word of the command line."""
        script = ('source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); '
                  f'COMP_LINE="$*"; COMP_POINT=${{#COMP_LINE}}; {self.function} cradlewise-cli; '
                  'printf "%s\\n" "${COMPREPLY[@]}"')
        done = subprocess.run(["bash", "--norc", "--noprofile", "-c", script, "bash", self.path,
                               "cradlewise-cli", *words], capture_output=True, text=True, check=False,
                              cwd=self.directory)
        if done.returncode != 0:
            raise RuntimeError(f"the completion of {words} failed: {done.stderr}")
        return {line for line in done.stdout.splitlines() if line}


def expect(completion, words, wanted):
    got = completion.offers(*words)
    if got != wanted:
        fail(f"cradlewise-cli {' '.join(words)}<TAB> offers {sorted(got)}, expected {sorted(wanted)}")


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    program, path = sys.argv[1], os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as work:
        files = {"figures.txt", "tracing.json"}
        for name in files:
            with open(os.path.join(work, name), "w", encoding="utf-8") as f:
                f.write("1 -1\n")
        try:
            completion = Completion(path, work)
            commands = [name for name, _ in commands_of(output(program, "--help"))]
            if not commands:
                fail("cradlewise-cli --help lists no commands")
            expect(completion, [""], set(commands) | {"-h", "--help", "--version"})
            expect(completion, ["a"], {c for c in commands if c.startswith("a")})
            for command in commands:
                _, _, entries = parse_cli11(output(program, command, "--help"))
                options = {n for section, names, _, _ in entries if section == "Options" for n in names}
                if not options >= {"--help", "--version"}:
                    fail(f"{command} --help lists no --help and --version: {sorted(options)}")
                expect(completion, [command, "-"], options)
                expect(completion, [command, "--"], {o for o in options if o.startswith("--")})
                for section, names, argument, _ in entries:
                    value = argument.split(" ")[0].split(":")[0]
                    if section == "Options" and names[-1].startswith("--") and value.isupper() \
                            and "FILE" not in value:
                        # A number (N, SECONDS, PIXELS): nothing to offer.
                        expect(completion, [command, names[-1], ""], set())
                    elif section == "Options" and "|" in value and value.islower():
                        expect(completion, [command, names[-1], ""], set(value.split("|")))
                    elif "FILE" in value:
                        where = [command, names[-1], ""] if section == "Options" else [command, ""]
                        expect(completion, where, files)
                    elif section == "Positionals":
                        # A sequence: its terms are not names of files.
                        expect(completion, [command, ""], set())
        except (OSError, RuntimeError) as e:
            fail(str(e))
    if failures:
        return 1
    print(f"the completion offers what cradlewise-cli --help lists ({len(commands)} commands)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
