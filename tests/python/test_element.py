"""The Element wrapper: states, accessors, navigation, length, subscripts
and the ways wrappers are made."""

import ctypes
import unittest

import accel_support as s
from accel_support import acc

POISON = 2 ** 64 - 1
CLOSED = "operation on a closed document"

FIXTURE = (b'<r xmlns:p="urn:p"><e>a<![CDATA[b]]>c<!--x-->d<f>g<h>i</h></f>j</e>tail<!--y-->'
           b'<p:n>\n</p:n><c0/><c1/><c2/><c3/><c4/></r>')


class Hook(acc.Element):
    @staticmethod
    def _py_getitem(element, key):
        return ("hook", key)


class Wrappers(s.DocumentCase):
    FIXTURE = FIXTURE

    def test_neutral_wrapper(self):
        for e in (acc.Element(), Hook(), acc.create(0, None, None)):
            with self.subTest(type=type(e).__name__):
                self.assertEqual([e.tag, e.text, e.tail, e.namespace, e.prefix, e.sourceline, e._raw, e._document],
                                 [None] * 8)
                self.assertEqual((len(e), e.getparent(), e.getnext(), e.getprevious(), e.itertext()),
                                 (0, None, None, None, []))
        self.assertIsNone(acc.Element()._ptr)
        self.assertEqual(Hook()[0], ("hook", 0))
        self.assertEqual(Hook()[1:2], ("hook", slice(1, 2)))
        with self.assertRaises(AttributeError):
            acc.Element()[0]

    def test_poisoned_wrapper_refuses_every_element_operation(self):
        born = [acc.create(-1, "h", self.doc), acc.create(POISON, "h2", None)]
        cached = self.root[0]
        cached.tag
        materialized = acc.materialize(["p"], self.doc, [-1])
        self.doc.close()
        operations = [
            lambda e: e.tag, lambda e: e.text, lambda e: e.tail, lambda e: e.namespace, lambda e: e.prefix,
            lambda e: e.sourceline, lambda e: e.getparent(), lambda e: e.getnext(), lambda e: e.getprevious(),
            lambda e: e.itertext(), lambda e: len(e), lambda e: e[0], lambda e: e[1:3],
            lambda e: setattr(e, "text", "x"),
        ]
        for e in born + [cached, self.root] + materialized:
            self.assertEqual(e._raw, POISON)
            for index, operation in enumerate(operations):
                with self.subTest(operation=index):
                    with self.assertRaises(s.QuorvelError) as caught:
                        operation(e)
                    self.assertEqual(str(caught.exception), CLOSED)
        # Invalidation drops the handles of registered wrappers only.
        self.assertEqual([born[0]._ptr, born[1]._ptr, cached._ptr], [None, "h2", None])

    def test_text_runs(self):
        e, f = self.root[0], self.root[0][0]
        n = self.root[1]
        cases = [
            ("text of mixed runs", e.text, "abc"),
            ("itertext", e.itertext(), ["abc", "d", "g", "i", "j"]),
            ("tail up to the comment", e.tail, "tail"),
            ("tail of an element followed by an element", self.root[2].tail, None),
            ("text that is a sole newline", n.text, "\n"),
            ("element without children", self.root[2].text, None),
            ("text after the child element", f.tail, "j"),
        ]
        for label, got, expected in cases:
            with self.subTest(label):
                self.assertEqual(got, expected)
        leading_comment = s.Doc(b"<a><!--c-->text</a>")
        self.assertIsNone(leading_comment.root().text)
        self.assertEqual(leading_comment.root().itertext(), ["text"])

    def test_names_and_lines(self):
        n = self.root[1]
        self.assertEqual((n.tag, n.namespace, n.prefix), ("{urn:p}n", "urn:p", "p"))
        self.assertEqual((self.root.tag, self.root.namespace, self.root.prefix), ("r", None, None))
        lines = s.Doc(b"<a>\n\n<b/></a>").root()
        self.assertEqual((lines.sourceline, lines[0].sourceline), (1, 3))

    def test_navigation(self):
        e, n, c0 = self.root[0], self.root[1], self.root[2]
        self.assertEqual(e.getparent().tag, "r")
        self.assertIsNone(self.root.getparent())
        self.assertEqual(e.getnext().tag, "{urn:p}n")
        self.assertEqual(c0.getprevious().tag, "{urn:p}n")
        self.assertIsNone(e.getprevious())
        self.assertIsNone(self.root[-1].getnext())
        self.assertIs(n.getparent()._document, self.doc)

    def test_subscripts(self):
        r = self.root
        self.assertEqual(len(r), 7)
        tags = lambda items: [x.tag for x in items]  # noqa: E731
        self.assertEqual(r[-1].tag, "c4")
        self.assertEqual(r[6].tag, "c4")
        self.assertEqual(tags(r[::2]), ["e", "c0", "c2", "c4"])
        self.assertEqual(tags(r[2:4]), ["c0", "c1"])
        self.assertEqual(tags(r[::-3]), ["c4", "c1", "e"])
        self.assertEqual(r[5:2], [])
        for index in (7, -8, 2 ** 62):
            with self.subTest(index=index):
                with self.assertRaises(IndexError) as caught:
                    r[index]
                self.assertEqual(str(caught.exception), "child index out of range")
        with self.assertRaises(ValueError):
            r[::0]
        try:
            acc.Element._py_getitem = lambda element, key: (element.tag, key)
            self.assertEqual(r["x"], ("r", "x"))
            self.assertEqual(r[2 ** 70], ("r", 2 ** 70))
        finally:
            del acc.Element._py_getitem
        with self.assertRaises(AttributeError):
            r["x"]

    def test_text_assignment(self):
        e = self.root[0]
        e.text = "new \u00e9"
        self.assertEqual((e.text, len(e), e.itertext()), ("new \u00e9", 0, ["new \u00e9"]))
        cases = [
            (lambda: delattr(e, "text"), NotImplementedError, "deleting text"),
            (lambda: setattr(e, "text", 5), TypeError, None),
            (lambda: setattr(e, "text", "a\0b"), ValueError, "embedded null character"),
            (lambda: setattr(acc.Element(), "text", "x"), s.QuorvelError, "set_text failed"),
        ]
        for action, error, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(error) as caught:
                    action()
                if message:
                    self.assertEqual(str(caught.exception), message)
        self.assertEqual(e.text, "new \u00e9")
        refuse = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_char_p)(lambda element, text: -1)
        with s.rebound(slot_15=refuse):
            with self.assertRaises(s.QuorvelError):
                e.text = "refused"

    def test_texts_read_many_times_stay_exact(self):
        # Short texts are shared between reads through a table of slots keyed
        # by their bytes: more distinct texts than slots, neighbours that
        # differ in one byte or in length, the length limit on both sides,
        # non-ASCII and entity-made texts must each read back as written,
        # in any order and after edits.
        texts = ["t%d" % i for i in range(1500)] + ["t%d " % i for i in range(40)]
        texts += ["x" * 31, "x" * 32, "x" * 33, "y" * 32 + "z", "\u00e9", "a\u00e9", "\u4e2d\u6587", "<&>", " ", "1"]
        def escape(text):
            return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").encode("utf-8")
        body = b"".join(b"<e>" + escape(t) + b"</e>" + escape(t[::-1]) for t in texts)
        doc = s.Doc(b"<r>" + body + b"</r>")
        try:
            children = doc.root()[:]
            for label, order in (("forward", children), ("backward", children[::-1]), ("forward again", children)):
                with self.subTest(label):
                    got = {e._raw: (e.text, e.tail) for e in order}
                    self.assertEqual([got[e._raw] for e in children], [(t, t[::-1]) for t in texts])
            children[0].text = "t1"
            children[1].text = "t0"
            self.assertEqual([children[0].text, children[1].text, children[2].text], ["t1", "t0", "t2"])
        finally:
            doc.close()

    def test_undecodable_library_text(self):
        bad = ctypes.create_string_buffer(b"\xff\xfe")
        content = ctypes.CFUNCTYPE(ctypes.c_void_p, ctypes.c_void_p)(lambda node: ctypes.addressof(bad))
        with s.rebound(slot_10=content, slot_0=content):
            e = self.root[0]
            for read in (lambda: e.text, lambda: e.itertext(), lambda: e.tag):
                with self.assertRaises(UnicodeDecodeError):
                    read()
        uri = ctypes.create_string_buffer(b"urn:x")
        namespace = ctypes.CFUNCTYPE(ctypes.c_void_p, ctypes.c_void_p)(lambda element: ctypes.addressof(uri))
        with s.rebound(slot_0=content, slot_1=namespace):
            self.assertEqual(self.root[0].tag, "{urn:x}\ufffd\ufffd")  # the Clark form replaces

    def test_deep_tree_itertext(self):
        depth = 100_000
        s.lib.quorvel_set_max_depth(depth + 10)
        try:
            deep = s.Doc(b"<a>" * depth + b"x" + b"</a>" * depth)
        finally:
            s.lib.quorvel_set_max_depth(256)
        self.assertEqual(deep.root().itertext(), ["x"])
        deep.close()


class Making(unittest.TestCase):
    def setUp(self):
        s.bind_library()
        self.doc = s.Doc(b"<r><a/><b/></r>")

    def tearDown(self):
        self.doc.close()

    def test_create_and_materialize(self):
        a = self.doc.root()[0]._raw
        made = acc.create(a, "handle", self.doc)
        self.assertEqual((made.tag, made._ptr, made._document), ("a", "handle", self.doc))
        self.assertEqual(acc.create(2 ** 64 + a, None, None)._raw, a)  # taken modulo 2^64
        listed = acc.materialize(("p1", "p2"), self.doc, [a, "not an address", 99])
        self.assertEqual([(e._raw, e._ptr) for e in listed], [(a, "p1"), (None, "p2")])
        self.assertEqual(acc.materialize([], None, []), [])
        cases = [
            ((["p", "q"], None, [1]), ValueError, "addresses shorter than ptrs"),
            ((5, None, [1]), TypeError, "ptrs must be a sequence"),
            ((["p"], None, 5), TypeError, "addresses must be a sequence"),
            ((["p"], None, [2 ** 64]), OverflowError, None),
            ((["p"], None, [-2 ** 63 - 1]), OverflowError, None),
        ]
        for args, error, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(error) as caught:
                    acc.materialize(*args)
                if message:
                    self.assertEqual(str(caught.exception), message)
        self.doc.close()
        self.assertEqual([e._raw for e in listed], [POISON, POISON])
        self.assertEqual(made._raw, POISON)

    def test_materialize_survives_a_registry_lookup_that_changes_the_lists(self):
        ptrs = ["p0", "p1", "p2"]
        addresses = [1, 2, 3]
        capsule = acc.new_registry()

        class Document:
            @property
            def _accel_registry(self):
                del ptrs[1:]  # runs during the lookup made for each item
                return capsule
        with self.assertRaises(RuntimeError):
            acc.materialize(ptrs, Document(), addresses)
        acc.invalidate(capsule)

    def test_handle_attributes(self):
        e = acc.Element()
        for value, expected in ((5, 5), (-1, POISON), (2 ** 63, 2 ** 63), (None, None), (-2 ** 63, 2 ** 63)):
            e._raw = value
            self.assertEqual(e._raw, expected)
        del e._raw
        self.assertIsNone(e._raw)
        for bad, error in (("x", TypeError), (2 ** 64, OverflowError), (1.0, TypeError)):
            with self.assertRaises(error):
                e._raw = bad
        with self.assertRaises(TypeError) as caught:
            e._raw = "x"
        self.assertEqual(str(caught.exception), "_raw must be an address int")
        e._ptr, e._document = "p", "d"
        self.assertEqual((e._ptr, e._document), ("p", "d"))
        del e._ptr, e._document
        self.assertEqual((e._ptr, e._document), (None, None))

    def test_derived_wrappers_follow_their_source(self):
        root = self.doc.root()
        loose = acc.document_root(self.doc.address, None)
        derived = [root[0], root[0].getnext(), root[1].getprevious().getparent(), root[0:2][1]]
        derived_loose = [loose[0], loose[0].getparent()]
        acc.invalidate(self.doc._accel_registry)
        self.assertEqual([d._raw for d in derived], [POISON] * 4)
        self.assertNotIn(POISON, [d._raw for d in derived_loose])
        self.assertEqual([d._document for d in derived_loose], [None, None])
