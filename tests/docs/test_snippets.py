"""Every fenced block of README.md and docs/*.md is taken by a test: the c
and cpp blocks here, compiled as C11 / C++20 with every warning an error
against the public header and the static library, and run from a scratch
folder; sh blocks run here unless they say no-run and why; the python
blocks in tests/python_api/test_guide.py, over the built package. A
failure names the document and the line of the block (the compiler's
messages point into the document through #line)."""

import os
import re
import shlex
import subprocess
import tempfile
import unittest

import snippets

CC = os.environ.get("QUORVEL_SNIPPET_CC", "cc")
CXX = os.environ.get("QUORVEL_SNIPPET_CXX", "c++")
FLAGS = shlex.split(os.environ.get("QUORVEL_SNIPPET_FLAGS", ""))
STATIC_LIBRARY = os.environ.get("QUORVEL_STATIC_LIBRARY", "")
INCLUDE_DIR = os.path.join(snippets.SOURCE_DIR, "include")
MARK = "/* SNIPPET */"


def program_text(block):
    """The translation unit for a c or cpp block: the block itself, or its
    prelude with the block in place of the mark; #line keeps each line's
    own file and number."""
    document = os.path.join(snippets.SOURCE_DIR, block.path)
    body = f'#line {block.line + 1} "{document}"\n{block.code}'
    prelude = block.prelude_path()
    if prelude is None:
        return body
    with open(prelude, encoding="utf-8") as source:
        text = source.read()
    if text.count(MARK) != 1:
        raise AssertionError(f"{prelude} must hold {MARK} once")
    before, after = text.split(MARK)
    resume = before.count("\n") + 2
    return f'{before}\n{body}#line {resume} "{prelude}"\n{after}'


def compile_and_run(block, folder):
    """(None, output) when the block builds and exits with 0, else (what failed, its output)."""
    c = block.language == "c"
    stem = os.path.join(folder, f"snippet_{block.line}")
    source = stem + (".c" if c else ".cpp")
    with open(source, "w", encoding="utf-8") as out:
        out.write(program_text(block))
    standard = ["-std=c11", "-pedantic"] if c else ["-std=c++20", "-pedantic"]
    steps = [
        [CC if c else CXX, *standard, "-Wall", "-Wextra", "-Werror", *FLAGS, "-I", INCLUDE_DIR,
         "-c", source, "-o", stem + ".o"],
        [CXX, *FLAGS, stem + ".o", STATIC_LIBRARY, "-lpthread", "-lm", "-o", stem],
    ]
    for command in steps:
        done = subprocess.run(command, capture_output=True, text=True)
        if done.returncode != 0:
            return "does not compile", done.stdout + done.stderr
    done = subprocess.run([stem], cwd=folder, capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        return f"exits with {done.returncode}", done.stdout + done.stderr
    return None, done.stdout


class BlockForms(unittest.TestCase):
    """No snippet escapes the tests: each block is fenced, in a language the
    tests take, and any exception it makes is stated."""

    def test_blocks_are_found(self):
        found = snippets.all_blocks()
        languages = {block.language for block in found}
        self.assertTrue({"c", "python", "sh"} <= languages, languages)
        self.assertGreaterEqual(len([b for b in found if b.path == "docs/python.md"]), 9)

    def test_every_block_names_a_language_the_tests_take(self):
        for block in snippets.all_blocks():
            with self.subTest(block=block.where):
                self.assertIn(block.language, snippets.LANGUAGES, f"{block.where}: info string '{block.info}'")
                self.assertEqual(block.unknown_options, [], f"{block.where}: unknown options")

    def test_only_shell_blocks_are_left_unrun_and_each_says_why(self):
        for block in snippets.all_blocks():
            if block.no_run is None:
                continue
            with self.subTest(block=block.where):
                self.assertEqual(block.language, "sh", f"{block.where}: only a shell block may be no-run")
                self.assertGreater(len(block.no_run), 10, f"{block.where}: no-run without its reason")

    def test_every_prelude_named_exists(self):
        for block in snippets.all_blocks():
            if block.prelude is not None:
                with self.subTest(block=block.where):
                    self.assertTrue(os.path.isfile(block.prelude_path()), f"{block.where}: {block.prelude_path()}")

    def test_no_indented_code_blocks(self):
        for path in snippets.documents():
            with self.subTest(document=path):
                self.assertEqual(snippets.indented_blocks(path), [],
                                 "an indented code block no test runs: fence it with its language")


class NamesInDocs(unittest.TestCase):
    """A call the documents name is one the header declares: a renamed or
    removed entry point leaves no stale name behind."""

    NAME = re.compile(r"\bquorvel_[a-z0-9_]*[a-z0-9]\b(?!\*)")  # a name before '*' is a family

    def test_every_named_call_is_declared(self):
        with open(os.path.join(INCLUDE_DIR, "quorvel.h"), encoding="utf-8") as header:
            declared = set(self.NAME.findall(header.read()))
        self.assertGreater(len(declared), 400)
        for path in snippets.documents():
            for number, line in enumerate(snippets.read_lines(path), 1):
                for name in self.NAME.findall(line):
                    with self.subTest(where=f"{path}:{number}", name=name):
                        self.assertTrue(name in declared, f"{path}:{number}: {name} is not in include/quorvel.h")


class CompiledBlocks(unittest.TestCase):
    def test_every_c_and_cpp_block_builds_and_runs(self):
        self.assertTrue(os.path.isfile(STATIC_LIBRARY), f"QUORVEL_STATIC_LIBRARY: '{STATIC_LIBRARY}'")
        found = [block for block in snippets.all_blocks() if block.language in ("c", "cpp")]
        self.assertGreaterEqual(len(found), 3)
        for block in found:
            with self.subTest(block=block.where), tempfile.TemporaryDirectory() as folder:
                failure, output = compile_and_run(block, folder)
                self.assertIsNone(failure, f"{block.where}: the {block.language} block {failure}:\n{output}")


class ShellBlocks(unittest.TestCase):
    def test_shell_blocks_not_marked_no_run_succeed(self):
        for block in snippets.all_blocks():
            if block.language != "sh" or block.no_run is not None:
                continue
            with self.subTest(block=block.where), tempfile.TemporaryDirectory() as folder:
                done = subprocess.run(["/bin/sh", "-e", "-c", block.code], cwd=folder,
                                      capture_output=True, text=True, timeout=300)
                self.assertEqual(done.returncode, 0, f"{block.where}: the sh block fails:\n{done.stdout}{done.stderr}")


class Extraction(unittest.TestCase):
    """The reader of blocks on small texts, where a slip would hide a block."""

    CASES = [
        # (text, [(line, language, no_run, prelude, code)])
        ("a\n\n```c\nint x;\n```\n", [(3, "c", None, None, "int x;\n")]),
        ("```python prelude=catalog\nprint(1)\n```\n", [(1, "python", None, "catalog", "print(1)\n")]),
        ("```sh no-run: needs root to install\nmake run\n```\n",
         [(1, "sh", "needs root to install", None, "make run\n")]),
        ("````c\n```\n````\n```sh\nls\n```\n", [(1, "c", None, None, "```\n"), (4, "sh", None, None, "ls\n")]),
        ("- item\n\n  ```c\n  int y;\n  ```\n", [(3, "c", None, None, "int y;\n")]),
        ("```\nno language\n```\n", [(1, "", None, None, "no language\n")]),
        ("```c\nleft open\n", [(1, "c", None, None, "left open\n")]),
    ]

    def read(self, text):
        saved = snippets.SOURCE_DIR
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "sample.md"), "w", encoding="utf-8") as out:
                out.write(text)
            snippets.SOURCE_DIR = folder
            try:
                return snippets.blocks("sample.md"), snippets.indented_blocks("sample.md")
            finally:
                snippets.SOURCE_DIR = saved

    def test_blocks_and_their_info_strings(self):
        for text, expected in self.CASES:
            with self.subTest(text=text):
                found, _ = self.read(text)
                self.assertEqual([(b.line, b.language, b.no_run, b.prelude, b.code) for b in found], expected)

    def test_indented_blocks_are_told_from_list_continuations(self):
        cases = [
            ("text\n\n    make run\n", ["sample.md:3"]),
            ("- item\n\n    continued item text\n", []),
            ("```sh no-run: shown only here\n\n    inside a fence\n```\n", []),
            ("text\n    not after a blank line\n", []),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                _, indented = self.read(text)
                self.assertEqual(indented, expected)


if __name__ == "__main__":
    unittest.main()
