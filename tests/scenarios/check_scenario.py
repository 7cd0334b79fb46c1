#!/usr/bin/env python3
"""Runs a scenario file and compares its output with NAME.expected.

usage: check_scenario.py RUNNER SCENARIO.scn [runner flags...]

Each line of the output and of the expected file is one JSON object; they
are compared as parsed objects, in order. The expected file may hold a
first line "# exit N" when the runner must end with status N.
"""
import json
import subprocess
import sys


def main():
    runner, scenario, *flags = sys.argv[1:]
    expected_path = scenario[: -len(".scn")] + ".expected"
    with open(expected_path, encoding="utf-8") as f:
        lines = [l.rstrip("\n") for l in f]
    status = 0
    if lines and lines[0].startswith("# exit "):
        status = int(lines[0][len("# exit "):])
        lines = lines[1:]
    expected = [json.loads(l) for l in lines if l.strip()]

    proc = subprocess.run([runner, *flags, scenario], capture_output=True, timeout=120)
    if proc.returncode != status:
        print(f"exit status {proc.returncode}, expected {status}\n{proc.stderr.decode(errors='replace')}")
        return 1
    got = [json.loads(l) for l in proc.stdout.decode("utf-8").splitlines() if l.strip()]
    if got != expected:
        for i in range(max(len(got), len(expected))):
            g = got[i] if i < len(got) else None
            e = expected[i] if i < len(expected) else None
            if g != e:
                print(f"first difference at output line {i + 1}:\n  got:      {json.dumps(g)}\n  expected: {json.dumps(e)}")
                break
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
