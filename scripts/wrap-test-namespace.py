#!/usr/bin/env python3
"""Wraps test files in a namespace named after the file, so that the test
executables can be compiled as unity batches (several .cpp files concatenated
into one translation unit; see tarnwell_test in cmake/Tarnwell.cmake).

    scripts/wrap-test-namespace.py                 # every tests/<folder>/*Test.cpp
    scripts/wrap-test-namespace.py FILE...         # just these files
    scripts/wrap-test-namespace.py --check [FILE...]  # list files still to wrap

NavigatorTest.cpp becomes

    #include ...                       (the leading comments and # lines stay)

    namespace navigator_test {
    namespace {

    ...the rest of the file...

    } // namespace
    } // namespace navigator_test

    #include "NavigatorTest.moc"      (a trailing moc include stays outside)

The named namespace keeps the files of a batch apart; the anonymous one
inside keeps what the file defines to the file, as before. Without it, GCC
warns (-Wsubobject-linkage) about every TEST_F whose fixture lives in the
file's own anonymous namespace once the file is no longer the main file of
its translation unit. A macro the file #defines is #undef'd at its end. A file that already has
its namespace is left alone, so the script can be rerun on new files.

What the script cannot know, fix by hand after building: anything that must
stay in the global namespace moves above the namespace line, such as
PrintTo/operator<< for a type of the code under test (found by argument-
dependent look-up only in the type's own namespace), Q_DECLARE_METATYPE,
specialisations of std:: or QTest:: templates, and definitions of functions
declared in a shared header. Helpers that define shared functions
(Environment.cpp, ModelKit.cpp, ...) are not test files and are not wrapped.
"""

import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
# Folders whose files are not compiled into a test executable's batches.
NOT_TEST_FOLDERS = {"fuzz", "support"}

DIRECTIVE = re.compile(r"^\s*#")
DEFINE = re.compile(r"^\s*#\s*define\s+([A-Za-z_]\w*)")
MOC_INCLUDE = re.compile(r'^\s*#\s*include\s+"[^"]+\.moc"\s*$')


def namespace_of(path):
    """NavigatorTest.cpp -> navigator_test, XEG4DSimTest.cpp -> xeg4d_sim_test."""
    words = re.sub(r"(?<=[a-z])(?=[A-Z])|(?<=[A-Z0-9])(?=[A-Z][a-z])", "_", path.stem)
    return words.lower()


def head_end(lines):
    """Index just past the last preprocessor line of the file's head: the
    leading run of blank lines, comments and # lines."""
    end = 0
    in_comment = False
    continued = False
    for i, line in enumerate(lines):
        text = line.strip()
        if continued:
            continued = text.endswith("\\")
            end = i + 1
        elif in_comment:
            in_comment = "*/" not in text
        elif not text or text.startswith("//"):
            pass
        elif text.startswith("/*"):
            in_comment = "*/" not in text
        elif DIRECTIVE.match(line):
            continued = text.endswith("\\")
            end = i + 1
        else:
            break
    return end


def wrap(path):
    """Wraps one file; returns False when it already had its namespace."""
    name = namespace_of(path)
    source = path.read_text(encoding="utf-8")
    if re.search(r"^namespace\s+%s\s*\{" % name, source, re.M):
        return False
    lines = source.splitlines()

    start = head_end(lines)
    stop = len(lines)
    while stop > start and not lines[stop - 1].strip():
        stop -= 1
    tail = []
    if stop > start and MOC_INCLUDE.match(lines[stop - 1]):
        tail = [lines[stop - 1]]
        stop -= 1
        while stop > start and not lines[stop - 1].strip():
            stop -= 1
    body = lines[start:stop]
    while body and not body[0].strip():
        body.pop(0)

    defined = []
    for line in lines:
        match = DEFINE.match(line)
        if match and match.group(1) not in defined:
            defined.append(match.group(1))

    out = lines[:start]
    if out:
        out.append("")
    out += ["namespace %s {" % name, "namespace {", ""] + body
    out += ["", "} // namespace", "} // namespace %s" % name]
    if tail:
        out += [""] + tail
    if defined:
        out += [""] + ["#undef %s" % macro for macro in defined]
    path.write_text("\n".join(out) + "\n", encoding="utf-8")
    return True


def test_files():
    tests = ROOT / "tests"
    return sorted(
        f
        for f in tests.glob("*/*Test.cpp")
        if f.parent.name not in NOT_TEST_FOLDERS
    )


def main(args):
    check = "--check" in args
    files = [Path(a) for a in args if a != "--check"] or test_files()
    pending = []
    for path in files:
        if check:
            if not re.search(r"^namespace\s+%s\s*\{" % namespace_of(path), path.read_text(encoding="utf-8"), re.M):
                pending.append(path)
        elif wrap(path):
            print("wrapped", path)
    for path in pending:
        print("not wrapped:", path)
    return 1 if pending else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
