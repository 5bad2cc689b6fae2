"""The fenced code blocks of README.md and docs/*.md, with where each
stands and what its info string asks.

An info string is the language (c, cpp, python or sh), then options:
  prelude=NAME   the block is a fragment, completed by tests/docs/preludes/NAME
                 (.c/.cpp: a program with the line /* SNIPPET */ where the
                 block goes; .py: code run before the block, in its globals)
  no-run: WHY    (sh only) a command the tests do not run, and why
"""

import glob
import os
import re

SOURCE_DIR = os.path.abspath(os.environ.get("QUORVEL_SOURCE_DIR",
                                            os.path.join(os.path.dirname(__file__), "..", "..")))
PRELUDES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "preludes")
LANGUAGES = ("c", "cpp", "python", "sh")
FENCE = re.compile(r"^(\s*)(`{3,}|~{3,})(.*)$")
LIST_ITEM = re.compile(r"^\s*([-*+]|\d+[.)])\s")


class Block:
    def __init__(self, path, line, info, code):
        self.path = path        # relative to the source folder
        self.line = line        # 1-based line of the opening fence
        self.info = info.strip()
        self.code = code
        words = self.info.split(None, 1)
        self.language = words[0] if words else ""
        rest = words[1] if len(words) > 1 else ""
        self.no_run = None      # the reason, when the block is not run
        self.prelude = None
        match = re.search(r"\bno-run\b:?\s*(.*)$", rest)
        if match:
            self.no_run = match.group(1).strip()
            rest = rest[:match.start()]
        match = re.search(r"\bprelude=(\S+)", rest)
        if match:
            self.prelude = match.group(1)
            rest = rest[:match.start()] + rest[match.end():]
        self.unknown_options = rest.split()

    @property
    def where(self):
        return f"{self.path}:{self.line}"

    def prelude_path(self):
        """The prelude file the block names (None when it names none)."""
        if self.prelude is None:
            return None
        suffix = {"c": ".c", "cpp": ".cpp", "python": ".py"}.get(self.language, "")
        return os.path.join(PRELUDES, self.prelude + suffix)


def documents():
    """README.md and docs/*.md, relative to the source folder."""
    paths = ["README.md"] + sorted(os.path.relpath(path, SOURCE_DIR)
                                   for path in glob.glob(os.path.join(SOURCE_DIR, "docs", "*.md")))
    return paths


def read_lines(path):
    with open(os.path.join(SOURCE_DIR, path), encoding="utf-8") as document:
        return document.read().split("\n")


def blocks(path):
    """The fenced blocks of one document, in order. A fence left open runs
    to the end of the text, as Markdown reads it."""
    found = []
    lines = read_lines(path)
    index = 0
    while index < len(lines):
        match = FENCE.match(lines[index])
        if not match:
            index += 1
            continue
        indent, fence, info = match.groups()
        closing = re.compile(r"^\s*" + re.escape(fence[0]) + "{" + str(len(fence)) + r",}\s*$")
        end = index + 1
        while end < len(lines) and not closing.match(lines[end]):
            end += 1
        body = lines[index + 1:end]
        if end == len(lines) and body and not body[-1]:
            body = body[:-1]  # the text's final line end
        code = "\n".join(line[len(indent):] if line.startswith(indent) else line.lstrip() for line in body)
        found.append(Block(path, index + 1, info, code + "\n"))
        index = end + 1
    return found


def all_blocks():
    return [block for path in documents() for block in blocks(path)]


def indented_blocks(path):
    """Lines that open an indented code block (four spaces after a blank
    line, outside fences and lists): a snippet no test would see."""
    lines = read_lines(path)
    found = []
    in_fence = None
    in_list = False
    for number, line in enumerate(lines, 1):
        match = FENCE.match(line)
        if match and in_fence is None:
            in_fence = match.group(2)[0]
            continue
        if in_fence is not None:
            if match and match.group(2)[0] == in_fence and not match.group(3).strip():
                in_fence = None
            continue
        if LIST_ITEM.match(line):
            in_list = True
        elif line and not line.startswith(" "):
            in_list = False
        previous = lines[number - 2] if number >= 2 else ""
        if line.startswith("    ") and line.strip() and not previous.strip() and not in_list:
            found.append(f"{path}:{number}")
    return found
