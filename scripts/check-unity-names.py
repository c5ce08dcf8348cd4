#!/usr/bin/env python3
"""Lists file-local functions that two library files of one unity library
define under the same name with different parameters.

The libraries compile in unity batches (several .cpp files concatenated into
one translation unit). Two files that define the same file-local type,
variable or function with the same signature then fail to compile, which is
loud. Two file-local functions with the same name but different parameters
are not: they become overloads of each other, and a call in one file may
quietly pick the other file's function. This script finds such names so they
can be renamed (or the file listed in cmake/unity-skip.txt).

Usage: scripts/check-unity-names.py [--check]
With --check it exits with 1 when a name is shared.
"""

import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# The folders of each unity library.
LIBRARIES = {
    "tarnwell_bus": ["bus"],
    "tarnwell_model": ["core", "models", "catalogue"],
    "tarnwell_project": ["app/project", "app/services"],
    "tarnwell_app": ["app/shell", "app/dialogs"],
    "tarnwell_tools": ["tools", "editors", "panel-editors", "firmware"],
}

KEYWORDS = {
    "if", "for", "while", "switch", "return", "sizeof", "catch", "alignof", "decltype",
    "static_assert", "noexcept", "operator", "new", "delete", "throw", "Q_DECLARE_METATYPE",
    "Q_OBJECT", "Q_GADGET", "defined",
}


def strip(text):
    """Removes comments, string and character literals and preprocessor lines."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(]*)\(', text[i:])
            if m:
                end = text.find(")" + m.group(1) + '"', i)
                i = n if end < 0 else end + len(m.group(1)) + 2
                out.append('""')
            else:
                out.append(c)
                i += 1
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        elif c == "#" and (i == 0 or text[i - 1] == "\n"):
            # Preprocessor line with its continuations.
            while i < n:
                j = text.find("\n", i)
                if j < 0:
                    i = n
                    break
                if text[j - 1] == "\\":
                    i = j + 1
                    continue
                i = j
                break
        else:
            out.append(c)
            i += 1
    return "".join(out)


def local_functions(path):
    """Names of functions defined in an anonymous namespace or with 'static'
    at namespace scope in Path."""
    text = strip(path.read_text(encoding="utf-8", errors="replace"))
    names = set()
    # Stack of scopes: 'anon', 'ns', or 'other' (class, function, initialiser).
    stack = []
    statement = ""
    i = 0
    for m in re.finditer(r"[{};]", text):
        chunk = text[i:m.start()]
        i = m.end()
        statement += chunk
        head = " ".join(statement.split())
        if m.group() == "{":
            if re.search(r"(^|\s)namespace\s*$", head):
                stack.append("anon")
            elif re.search(r"(^|\s)namespace\s+[\w:]+\s*$", head) or re.search(r'extern\s+""\s*$', head):
                stack.append("ns")
            else:
                in_anon = "anon" in stack
                at_namespace_scope = all(s in ("anon", "ns") for s in stack)
                if at_namespace_scope:
                    fn = function_name(head)
                    if fn and (in_anon or re.match(r"(\w+\s+)*static\s", head + " ")):
                        names.add((fn, parameters(head)))
                stack.append("other")
            statement = ""
        elif m.group() == "}":
            if stack:
                stack.pop()
            statement = ""
        else:
            if all(s in ("anon", "ns") for s in stack) and "anon" in stack:
                # A declaration ending in ';' at namespace scope: a prototype.
                fn = function_name(head)
                if fn and "=" not in head.split("(")[0]:
                    names.add((fn, parameters(head)))
            statement = "" if all(s in ("anon", "ns") for s in stack) else statement
    return names


def parameters(head):
    """The parameter types of a definition's head, names and defaults dropped."""
    inside = head[head.find("(") + 1:]
    depth, end = 1, len(inside)
    for k, c in enumerate(inside):
        if c in "(<":
            depth += 1
        elif c in ")>":
            depth -= 1
            if depth == 0:
                end = k
                break
    kinds = []
    for parameter in inside[:end].split(","):
        parameter = parameter.split("=")[0].strip()
        tokens = [t for t in re.split(r"[\s*&]+", parameter) if t]
        if len(tokens) >= 2 and re.fullmatch(r"[A-Za-z_]\w*", tokens[-1]) and tokens[-1] not in ("const", "int", "char",
                                                                                                   "long", "short", "unsigned", "double"):
            parameter = parameter[:parameter.rfind(tokens[-1])]
        kinds.append(" ".join(parameter.split()))
    return ", ".join(kinds)


def function_name(head):
    """The function name of a definition's head such as
    'static QString Tr(const char *text)' or 'T Max(T a) const', else None."""
    if "(" not in head:
        return None
    before = head.split("(")[0].strip()
    if re.search(r"\b(class|struct|enum|union|using|typedef|template\s*<[^>]*>\s*(class|struct))\b", before.split("<")[0]):
        return None
    if "=" in before or before.endswith("]"):
        return None
    m = re.search(r"(~?[A-Za-z_]\w*)\s*$", before)
    if not m:
        return None
    name = m.group(1)
    words = before.split()
    if name in KEYWORDS or len(words) < 2 and not name.startswith("~"):
        # 'Name(' alone is a call or a macro, not a definition.
        return None
    if "::" in before.split()[-1]:
        return None
    return name


def main():
    check = "--check" in sys.argv[1:]
    skipped = set()
    skip_file = ROOT / "cmake" / "unity-skip.txt"
    if skip_file.exists():
        for line in skip_file.read_text().splitlines():
            line = line.strip()
            if line and not line.startswith("#"):
                skipped.add(line)
    shared = []
    for library, folders in LIBRARIES.items():
        owners = {}
        for folder in folders:
            for path in sorted((ROOT / folder).glob("*.cpp")):
                relative = path.relative_to(ROOT).as_posix()
                if relative in skipped:
                    continue
                for name, kinds in local_functions(path):
                    owners.setdefault(name, {}).setdefault(kinds, []).append(relative)
        for name, by_kinds in sorted(owners.items()):
            # The same parameters in two files is a redefinition, which a
            # batch refuses loudly; different ones silently overload.
            if len(by_kinds) > 1 and len({f for fs in by_kinds.values() for f in fs}) > 1:
                files = [f"{f} ({kinds})" for kinds, fs in by_kinds.items() for f in fs]
                shared.append((library, name, files))
    for library, name, files in shared:
        print(f"{library}: {name} is file-local in {', '.join(files)}")
    if check and shared:
        print("Rename these (or list a file in cmake/unity-skip.txt): in a unity batch they overload each other.")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
