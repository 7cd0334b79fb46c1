#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/<target>/.

Run from anywhere; the files are committed, so this only needs to run again
when the seeds change. The samples are read from ui/catalogue.cpp.
"""
import pathlib
import re

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent


def samples():
    text = (ROOT / "ui" / "catalogue.cpp").read_text()
    body = text[text.index("kSampleCatalogue"):]
    seqs = []
    for entry in re.finditer(r"\{kSampleItems\[\d+\],((?:\s*\"[^\"]*\")+)\}", body):
        seqs.append("".join(re.findall(r"\"([^\"]*)\"", entry.group(1))))
    assert len(seqs) == 12, len(seqs)
    return seqs


def write(target, name, data):
    d = HERE / "corpus" / target
    d.mkdir(parents=True, exist_ok=True)
    (d / name).write_bytes(data.encode("latin-1") if isinstance(data, str) else data)


SAMPLES = samples()
pairs400 = "".join(f"{l} -{l} " for l in range(1, 201))

check_inputs = {
    "worked_10": "1 2 3 -1 4 -5 -2 -4 5 -3",
    "repeat_guard_16": "-5 -6 -3 1 6 2 -7 3 4 5 -8 -4 -1 8 -2 7",
    "minus_after_digit": "5-3",
    "double_minus": "--5",
    "zero": "0",
    "same_sign": "1 1",
    "label_once": "1 -1 2 3",
    "odd_gap": "1 2 -1 -2",
    "terms_400": pairs400.strip(),
    "terms_401": pairs400 + "7",
    "crlf": "1 -1\r\n2 -2",
    "leading_zeros": "007 -007 999 -999",
    "four_digits": "0007 -7",
    "lone_minus": "1 -1 -",
    "letters": "1 -1a2 -2",
    "spaces": "   ",
    "no_change": "1 -2 3 -1 2 -3",
}
for i, s in enumerate(SAMPLES):
    check_inputs[f"sample_{i:02d}"] = s
for name, text in check_inputs.items():
    write("check_input", name, text)

# First byte: sample index (low bits) and 0x80 to analyse before the change.
weave_entries = {
    "three_five": (0, "3 5"),
    "trace_on": (0, "+"),
    "trace_off": (0, "-"),
    "zero_zero": (0, "0 0"),
    "four_digits": (0, "1000"),
    "letter": (0, "3 a"),
    "spaces_only": (0, "  "),
    "outside_design": (0, "6"),
    "twice": (0, "3 3"),
    "after_analysis": (0x80, "1"),
    "removed_crossing": (0x80 | 1, "1"),
    "many": (1, " ".join(str(l) for l in range(1, 18))),
    "eighty_two": (9, " ".join(str(l % 59 + 1) for l in range(82))),
}
for name, (first, entry) in weave_entries.items():
    write("weave", name, bytes([first]) + entry.encode())


def text_op(code, s):
    b = s.encode()
    assert len(b) < 256
    return bytes([code, len(b)]) + b


CHECK, ANALYSE, WEAVE, HELP, CLEAR, QUIT = 2, 3, 4, 5, 6, 7
def choose(i): return bytes([8, i + 1])
def answer(a): return bytes([9, a - 1])

handler_series = {
    "sample0_weave_analyse": choose(0) + bytes([CHECK]) + text_op(1, "3 5") + bytes([WEAVE, ANALYSE]),
    "worked_trace_cancel": text_op(0, "1 2 3 -1 4 -5 -2 -4 5 -3") + text_op(1, "+") + bytes([WEAVE, CHECK])
    + answer(2) + bytes([ANALYSE, ANALYSE]),
    "repeat_guard": text_op(0, "-5 -6 -3 1 6 2 -7 3 4 5 -8 -4 -1 8 -2 7") + bytes([CHECK, ANALYSE, ANALYSE]),
    "edit_sample": choose(3) + text_op(10, " 30 -30") + bytes([CHECK, ANALYSE]) + text_op(1, "1 2") + bytes([WEAVE]),
    "clear_help_quit": choose(5) + bytes([CHECK, CLEAR, ANALYSE, WEAVE, HELP, QUIT]),
    "empty_item": choose(4) + bytes([CHECK, ANALYSE]) + choose(-1) + bytes([CHECK]),
}
for i in range(12):
    item = i if i < 4 else i + 1
    handler_series[f"sample_{item:02d}"] = choose(item) + bytes([CHECK, ANALYSE]) + text_op(1, "1") + bytes([WEAVE, ANALYSE])
for name, data in handler_series.items():
    write("handlers", name, data)

for i in range(12):
    write("weave", f"sample_{i:02d}_crossing_1", bytes([i]) + b"1")
