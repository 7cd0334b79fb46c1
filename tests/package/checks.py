"""What the package checks share: the failures found so far, and the output
of a program run to the end (offscreen, so that no display is needed)."""
import os
import subprocess

failures = []


def fail(message):
    failures.append(message)
    print("FAILED:", message)


def output(program, *args):
    done = subprocess.run([program, *args], capture_output=True, text=True, check=False,
                          env={**os.environ, "QT_QPA_PLATFORM": "offscreen"})
    if done.returncode != 0:
        raise RuntimeError(f"{program} {' '.join(args)} ended with status {done.returncode}: {done.stderr}")
    return done.stdout
