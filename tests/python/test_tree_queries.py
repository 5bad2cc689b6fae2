"""Tree queries without XPath: children, find_first, find_path and the
SubtreeIterator."""

import gc
import threading
import unittest

import accel_support as s
from accel_support import acc, lib

CLOSED = "operation on a closed document"

FIXTURE = (b'<r xmlns:q="urn:q"><a id="a1"><c/></a>t1<a id="a2"><b id="b"><x/></b></a>t2'
           b'<q:item id="prefixed"/><item xmlns="urn:d" id="default"/><item id="plain"><d/></item></r>')


def ids(elements):
    return [e.get("id") or e.tag for e in elements]


def run_with_small_stack(call):
    """Runs call() on a thread whose C stack is 256 KiB and returns its
    result: a walk that recursed once per level of a deep tree would run
    out of stack there."""
    outcome = []
    previous = threading.stack_size(256 * 1024)
    try:
        worker = threading.Thread(target=lambda: outcome.append(call()))
        worker.start()
        worker.join()
    finally:
        threading.stack_size(previous)
    return outcome[0]


class TreeQueries(s.DocumentCase):
    FIXTURE = FIXTURE

    def test_children(self):
        doc = s.Doc(b"<r><x/>one<y>in</y>two<!--c--><z/></r>")
        kids = acc.children(doc.root())
        self.assertEqual([k.tag for k in kids], ["x", "y", "z"])
        self.assertEqual([k._document for k in kids], [doc] * 3)
        self.assertEqual(acc.children(kids[0]), [])
        self.assertEqual(acc.children(acc.Element()), [])
        doc.close()
        self.assertEqual(kids[1]._raw, 2 ** 64 - 1)  # registered in the document's registry
        for bad in ("r", None):
            with self.assertRaises(TypeError) as caught:
                acc.children(bad)
            self.assertEqual(str(caught.exception), "expected an Element")
        with self.assertRaises(s.QuorvelError) as caught:
            acc.children(kids[0])
        self.assertEqual(str(caught.exception), CLOSED)

    def test_find_first_matches_only_elements_without_namespace(self):
        raw = self.root._raw
        cases = [("item", "plain"), ("a", "a1"), ("c", None), ("zz", None), ("ite", None), ("item\0", None)]
        for name, expected in cases:
            with self.subTest(name=name):
                found = acc.find_first(raw, name, self.doc)
                self.assertEqual(found.get("id") if found is not None else None, expected)
        self.assertIsNone(acc.find_first(0, "a", self.doc))
        found = acc.find_first(raw, "a", self.doc)
        self.assertIs(found._document, self.doc)
        with self.assertRaises(TypeError):
            acc.find_first(raw, b"a", self.doc)

    def test_find_path(self):
        raw = self.root._raw
        cases = [
            (["a", "b"], "b"),            # backtracks from the first a, which has no b
            (["a", "b", "x"], "x"),
            (["a", "c"], "c"),
            ("ab", "b"),                  # a str is a sequence of one-letter names
            (("item", "d"), "d"),
            (["a", "zz"], None),
            (["item"], "plain"),
            ([], None),
        ]
        for steps, expected in cases:
            with self.subTest(steps=steps):
                found = acc.find_path(raw, steps, self.doc)
                self.assertEqual(ids([found])[0] if found is not None else None, expected)
        self.assertIsNone(acc.find_path(0, ["a"], self.doc))
        with self.assertRaises(TypeError) as caught:
            acc.find_path(raw, 5, self.doc)
        self.assertEqual(str(caught.exception), "steps must be a sequence")
        with self.assertRaises(TypeError):
            acc.find_path(raw, ["a", 5], self.doc)

    def test_find_path_down_a_deep_chain(self):
        depth = 10000
        limit = lib.quorvel_get_max_depth()
        lib.quorvel_set_max_depth(depth + 10)
        try:
            doc = s.Doc(b"<a>" * depth + b"<b/>" + b"</a>" * depth)
        finally:
            lib.quorvel_set_max_depth(limit)
        top = doc.root()._raw
        found = run_with_small_stack(lambda: acc.find_path(top, ["a"] * (depth - 1) + ["b"], doc))
        self.assertEqual(found.tag, "b")
        missing = run_with_small_stack(lambda: acc.find_path(top, ["a"] * (depth - 1) + ["c"], doc))
        self.assertIsNone(missing)
        doc.close()


class SubtreeCursor(s.DocumentCase):
    FIXTURE = FIXTURE

    def test_walks_and_filters(self):
        second_a = self.root[1]
        cases = [
            (second_a, True, None, None, ["a2", "b", "x"]),
            (second_a, False, None, None, ["b", "x"]),
            (second_a[0][0], False, None, None, []),
            (second_a[0][0], True, None, None, ["x"]),
            (self.root, False, None, None, ["a1", "c", "a2", "b", "x", "prefixed", "default", "plain", "d"]),
            (self.root, True, None, "item", ["plain"]),
            (self.root, True, "urn:q", "item", ["prefixed"]),
            (self.root, True, "urn:d", "item", ["default"]),
            (self.root, True, "", "item", []),
            (self.root, True, "urn:q", None, ["r", "a1", "c", "a2", "b", "x", "prefixed", "default", "plain", "d"]),
            (self.root, True, None, "r", ["r"]),
            (self.root, False, None, "r", []),
            (self.root, True, None, "ite\0m", []),
            (acc.Element(), True, None, None, []),
        ]
        for element, include_self, ns, local, expected in cases:
            with self.subTest(include_self=include_self, ns=ns, local=local, start=element.tag):
                self.assertEqual(ids(acc.subtree_iter(element, include_self, ns, local)), expected)

    def test_iterator_protocol_and_representation(self):
        it = acc.subtree_iter(self.root, True, None, None)
        self.assertIs(iter(it), it)
        self.assertIs(type(it), acc.SubtreeIterator)
        self.assertEqual(repr(it), "<quorvel.SubtreeIterator object at %s>" % hex(id(it)))
        self.assertEqual(acc.SubtreeIterator.__doc__, "Document-order element cursor over a subtree.")
        self.assertFalse(gc.is_tracked(it))
        first = next(it)
        self.assertEqual(first.tag, "r")
        self.assertIs(first._document, self.doc)
        self.assertEqual(list(acc.SubtreeIterator()), [])
        with self.assertRaises(TypeError):
            class Sub(acc.SubtreeIterator):
                pass

    def test_rejected_arguments(self):
        cases = [("r", True, None, None), (self.root, True, 5, "a"), (self.root, True, None, b"a")]
        for args in cases:
            with self.subTest(args=args):
                with self.assertRaises(TypeError):
                    acc.subtree_iter(*args)

    def test_closing_the_document_stops_every_iterator(self):
        running = acc.subtree_iter(self.root, True, None, None)
        yielded = next(running)
        exhausted = acc.subtree_iter(self.root[0][0], False, None, None)
        self.assertEqual(list(exhausted), [])
        self.doc.close()
        for it in (running, exhausted):
            with self.assertRaises(s.QuorvelError) as caught:
                next(it)
            self.assertEqual(str(caught.exception), CLOSED)
        self.assertEqual(yielded._raw, 2 ** 64 - 1)
        with self.assertRaises(s.QuorvelError) as caught:
            acc.subtree_iter(self.root, True, None, None)
        self.assertEqual(str(caught.exception), CLOSED)


if __name__ == "__main__":
    unittest.main()
