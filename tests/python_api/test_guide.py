"""The snippets of docs/python.md run as they stand, in order, from a
scratch folder."""

import contextlib
import io
import os
import re
import tempfile
import unittest

import support

GUIDE = os.path.join(support.SOURCE_DIR, "docs", "python.md")


def snippets():
    with open(GUIDE, encoding="utf-8") as guide:
        text = guide.read()
    return re.findall(r"^## (.+?)$.*?^```python\n(.*?)^```", text, re.M | re.S)


class Guide(unittest.TestCase):
    def test_every_snippet_runs(self):
        found = snippets()
        self.assertGreaterEqual(len(found), 9)
        with tempfile.TemporaryDirectory() as folder:
            here = os.getcwd()
            os.chdir(folder)
            try:
                for title, code in found:
                    with self.subTest(section=title), contextlib.redirect_stdout(io.StringIO()):
                        exec(compile(code, f"{GUIDE}: {title}", "exec"), {"__name__": "guide"})
            finally:
                os.chdir(here)


if __name__ == "__main__":
    unittest.main()
