"""Values the package mirrors from the C header: a value changed on one
side only would make the package ask the library for the wrong thing or
read its answers wrongly, so each mirror is held to the header's text."""

import os
import re
import unittest

import support
import quorvel
from quorvel import _values


def defines(prefix):
    """The header's #define QUORVEL_<prefix><NAME> <number> lines, as a dict."""
    with open(os.path.join(support.SOURCE_DIR, "include", "quorvel.h"), encoding="utf-8") as header:
        text = header.read()
    return {name: int(value) for name, value in re.findall(rf"#define QUORVEL_{prefix}(\w+) (\d+)u?\b", text)}


class MirroredConstants(unittest.TestCase):
    def test_iterparse_event_bits_are_the_pull_tree_builders(self):
        names = {"START": "start", "END": "end", "START_NS": "start-ns", "END_NS": "end-ns"}
        defined = defines("PULL_TREE_WANT_")
        self.assertEqual(sorted(defined), sorted(names))
        self.assertEqual({names[k]: v for k, v in defined.items()}, quorvel._EVENT_BITS)

    def test_item_classes_are_the_typed_result_readers(self):
        defined = defines("ITEM_")
        mirrored = {name: getattr(_values, "ITEM_" + name) for name in ("NODE", "ATOMIC", "MAP", "ARRAY", "FUNCTION")}
        self.assertEqual({name: defined[name] for name in mirrored}, mirrored)


if __name__ == "__main__":
    unittest.main()
