"""What the source checks share (imported by check-includes and check-protocol-facts, never run):
the C++ files of some folders, and a file's text with its comments blanked, so that a fact or an
include named in a comment is not taken for code. Blanking keeps every line where it was."""

import os
import re
import sys

CPP_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")

# Comments, and the literals that may hold what looks like a comment ("http://", '/').
_TOKEN = re.compile(
    r"""(?P<comment>//[^\n]*|/\*.*?\*/)
      | (?P<raw>\b(?:u8|u|U|L)?R"(?P<delimiter>[^()\\\s]{0,16})\(.*?\)(?P=delimiter)")
      | (?P<string>"(?:\\.|[^"\\\n])*")
      | (?P<char>'(?:\\.|[^'\\\n])*')""",
    re.S | re.X,
)


def source_files(root, folders):
    """(path relative to root with '/', full path) of every C++ file under the folders, sorted."""
    for folder in folders:
        for directory, subfolders, names in os.walk(os.path.join(root, folder)):
            subfolders.sort()
            for name in sorted(names):
                if name.endswith(CPP_SUFFIXES):
                    path = os.path.join(directory, name)
                    yield os.path.relpath(path, root).replace(os.sep, "/"), path


def _blank(text):
    return re.sub(r"[^\n]", " ", text)


def code_lines(path, blank_strings=False):
    """The file's lines with comments blanked; with blank_strings, the insides of string literals
    too (their quotes stay). Character literals always stay."""
    with open(path, encoding="utf-8", errors="replace") as source:
        text = source.read()

    def replace(match):
        token = match.group(0)
        if match.group("comment"):
            return _blank(token)
        if blank_strings and (match.group("raw") or match.group("string")):
            opening = token.index('"') + 1
            return token[:opening] + _blank(token[opening:-1]) + '"'
        return token

    return _TOKEN.sub(replace, text).split("\n")


def run_check(findings):
    """A check's command line: [ROOT] (the repository by default), one line per finding on
    standard output; status 1 when there is any, 2 for a bad command line."""
    name = os.path.basename(sys.argv[0])
    root = sys.argv[1] if len(sys.argv) == 2 else os.path.join(os.path.dirname(__file__), "..")
    if len(sys.argv) > 2 or not os.path.isdir(root):
        print(f"{name}: usage: {name} [ROOT], ROOT a folder", file=sys.stderr)
        return 2
    found = list(findings(os.path.abspath(root)))
    print("\n".join(found), end="\n" if found else "")
    return 1 if found else 0
