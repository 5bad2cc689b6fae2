"""The python blocks of README.md and docs/*.md run as they stand, in
order, each document's from a scratch folder of its own (a block may read
what an earlier one of its document wrote). A block that is a fragment
names a prelude (tests/docs/preludes/NAME.py) run first in its globals. A
traceback names the document and the line of the failing statement."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

import support

sys.path.insert(0, os.path.join(support.SOURCE_DIR, "tests", "docs"))
import snippets  # noqa: E402


def run_block(block):
    names = {"__name__": "guide"}
    prelude = block.prelude_path()
    if prelude is not None:
        with open(prelude, encoding="utf-8") as source:
            exec(compile(source.read(), prelude, "exec"), names)
    # Blank lines before the code put each statement on its own line of the document.
    document = os.path.join(snippets.SOURCE_DIR, block.path)
    exec(compile("\n" * block.line + block.code, document, "exec"), names)


class Guide(unittest.TestCase):
    def test_every_snippet_runs(self):
        found = [block for block in snippets.all_blocks() if block.language == "python"]
        self.assertGreaterEqual(len([block for block in found if block.path == "docs/python.md"]), 9)
        self.assertGreaterEqual(len([block for block in found if block.path == "README.md"]), 1)
        here = os.getcwd()
        for path in sorted({block.path for block in found}):
            with tempfile.TemporaryDirectory() as folder:
                os.chdir(folder)
                try:
                    for block in (block for block in found if block.path == path):
                        with self.subTest(block=block.where), contextlib.redirect_stdout(io.StringIO()):
                            run_block(block)
                finally:
                    os.chdir(here)


if __name__ == "__main__":
    unittest.main()
