#!/usr/bin/env python3
"""Finds pipelines whose status depends on when their reader stops.

Under `set -o pipefail` a pipeline fails when any of its commands fails. A reader that stops
at its first match or after a few lines (`grep -q`, `grep -m N`, `grep -l`, `head`, a `sed`
script that quits) closes the pipe while the producer may still be writing: the producer then
dies of SIGPIPE, and the pipeline's status says so, whatever the reader found. Such a check
fails on no fault now and then, and a negated one (`! producer | grep -q forbidden`) passes on
the very fault it is for. The CI's scripts read the whole output instead: `grep … >/dev/null`,
or a test of output captured in a file or variable (`grep -q … <<<"$output"` has no producer).

Usage: check_pipelines.py SCRIPT...    every finding as FILE:LINE: text; status 1 if any
       check_pipelines.py --self-test  the finder against planted lines, status 1 on a miss
"""

import re
import sys

# A reader that stops early, as the command after a pipe: grep with -q, -m, -l (or their long
# forms) in any option cluster, head, and sed with a script that holds a q command.
EARLY_GREP = re.compile(
    r"^grep\b(?:\s+-[-\w=]*)*?\s+(?:-[a-zA-Z]*[qml]\w*|--quiet|--silent|--max-count\b|"
    r"--files-with-matches)"
)
EARLY_SED_QUIT = re.compile(r"^sed\b.*?(?:^|[\s;{}'\"/0-9$])q(?:\s|[;}'\"]|\d|$)")
EARLY_HEAD = re.compile(r"^head\b")


def logical_lines(text):
    """The script's commands as (first line number, text), a pipeline continued over line ends
    (a line ending in `|` or a backslash) read as one; heredoc bodies and comments left out;
    single-quoted text blanked, since no pipe inside it is this shell's."""
    lines = text.split("\n")
    out = []
    i = 0
    heredoc_end = None
    pending = None
    pending_start = 0
    while i < len(lines):
        raw = lines[i]
        i += 1
        if heredoc_end is not None:
            if raw.strip("\t") == heredoc_end:
                heredoc_end = None
            continue
        line = strip_comment(blank_single_quotes(raw))
        marker = re.search(r"<<-?\s*['\"]?([A-Za-z_][A-Za-z0-9_]*)['\"]?", blank_double_quotes(line))
        if marker and "<<<" not in line[max(0, marker.start() - 1) : marker.start() + 3]:
            heredoc_end = marker.group(1)
        if pending is None:
            pending, pending_start = line, i
        else:
            pending += " " + line.strip()
        stripped = pending.rstrip()
        if stripped.endswith("\\"):
            pending = stripped[:-1]
            continue
        if stripped.endswith("|") and not stripped.endswith("||"):
            continue
        out.append((pending_start, pending))
        pending = None
    if pending is not None:
        out.append((pending_start, pending))
    return out


def quoting(line):
    """Each character of the line with the quotes it stands in: (index, ch, in_single,
    in_double), a backslash's next character outside single quotes marked as quoted too."""
    in_single, in_double, escaped = False, False, False
    for index, ch in enumerate(line):
        quoted = in_single or escaped
        yield index, ch, in_single, in_double or quoted
        if in_single:
            in_single = ch != "'"
        elif escaped:
            escaped = False
        elif ch == "\\":
            escaped = True
        elif ch == '"':
            in_double = not in_double
        elif ch == "'" and not in_double:
            in_single = True


def blank_single_quotes(line):
    return "".join(ch for _, ch, in_single, _ in quoting(line) if not in_single or ch == "'")


def blank_double_quotes(line):
    """The line with double-quoted text left out, for finding this shell's own heredocs."""
    return re.sub(r'"(?:[^"\\]|\\.)*"', '""', line)


def strip_comment(line):
    for index, ch, in_single, in_double in quoting(line):
        if ch == "#" and not in_single and not in_double and (index == 0 or line[index - 1] in " \t;(|&"):
            return line[:index]
    return line


def early_readers(command):
    """The early-exiting readers that stand after a single `|` (or `|&`) in the command."""
    found = []
    for match in re.finditer(r"(?<![|>])\|&?(?!\|)\s*", command):
        reader = command[match.end() :]
        # The reader may be behind an env assignment or `command`/`exec`-free words like LC_ALL=C.
        reader = re.sub(r"^(?:[A-Za-z_][A-Za-z0-9_]*=\S*\s+)+", "", reader)
        if EARLY_GREP.match(reader) or EARLY_HEAD.match(reader) or EARLY_SED_QUIT.match(reader):
            found.append(reader.split()[0])
    return found


def check(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    findings = []
    for number, command in logical_lines(text):
        for reader in early_readers(command):
            findings.append(f"{path}:{number}: a pipe into {reader}, which may stop before its "
                            f"producer ends: {command.strip()}")
    return findings


PLANTED = {
    # Each planted script and how many findings it must give.
    'tar -tzf "$a" | grep -qE "(^|/)build/"\n': 1,
    '! exports "$lib" | grep -q talvor || fail "exports"\n': 1,
    'dpkg-deb -c "$deb" |\n    grep -q so.1 && count=1\n': 1,
    'dpkg-deb -c "$deb" \\\n    | LC_ALL=C grep -m1 so.1\n': 1,
    'sed -n p "$f" | head -n 20\n': 1,
    'nm "$a" | sed -n "/x/{p;q}"\n': 1,
    'objdump -p "$d" | grep -Fqx libtalvor.dll\n': 1,
    'readelf -d "$b" | grep --quiet NEEDED\n': 1,
    # Forms that read the whole output, or that have no producer process, pass.
    'tar -tzf "$a" | grep -E "(^|/)build/" >/dev/null\n': 0,
    'grep -q talvor <<<"$exports"\n': 0,
    'grep -q x file || true\n': 0,
    "awk '$1 | \"head\"' file\n": 0,
    '# a comment: producer | grep -q x\n': 0,
    'cat <<EOF\nproducer | grep -q x\nEOF\n': 0,
    'tmux new -d "cmd; echo \'<<end>>\'"\ntmux capture-pane -p | grep -q x && break\n': 1,
    'a || grep -q x file\n': 0,
    'grep -c x file | tr -d " "\n': 0,
}


def self_test():
    import os
    import tempfile

    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for index, (script, want) in enumerate(PLANTED.items()):
            path = os.path.join(folder, f"planted{index}.sh")
            with open(path, "w", encoding="utf-8") as f:
                f.write(script)
            got = len(check(path))
            if got != want:
                failures += 1
                print(f"self-test: {script!r}: {got} findings, expected {want}", file=sys.stderr)
    if failures:
        return 1
    print(f"self-test: {len(PLANTED)} planted scripts, each as expected")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    findings = [finding for path in argv[1:] for finding in check(path)]
    for finding in findings:
        print(finding, file=sys.stderr)
    if findings:
        print(f"FAIL: {len(findings)} pipelines into an early reader, expected none "
              f"(read the whole output: grep ... >/dev/null, or test captured output)",
              file=sys.stderr)
        return 1
    print(f"pipelines: {len(argv) - 1} scripts, no pipe into an early reader")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
