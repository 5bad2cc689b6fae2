"""Wrappers and addresses that outlive the nodes they name: the poison
address handed back to a module function, elements of an iterparse step
kept past the step, and a registry that goes while wrappers are linked in
it. Each must raise (or stay valid), never read freed memory; the sanitizer
build runs these under ASan."""

import ctypes
import types
import unittest

import accel_support as s
from accel_support import acc, lib

POISON = 2 ** 64 - 1
CLOSED = "operation on a closed document"

lib.quorvel_iterparse_new.restype = ctypes.c_void_p
lib.quorvel_iterparse_new.argtypes = [ctypes.c_char_p, ctypes.c_size_t]
lib.quorvel_iterparse_new_ex.restype = ctypes.c_void_p
lib.quorvel_iterparse_new_ex.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_int]
lib.quorvel_iterparse_free.argtypes = [ctypes.c_void_p]


class PoisonAddress(unittest.TestCase):
    """What `_raw` reads after close, passed where an address is taken."""

    def setUp(self):
        s.bind_library()

    def test_every_address_argument_rejects_the_poison_value(self):
        doc = s.Doc(b"<r><a>t</a></r>")
        element = doc.root()[0]
        live = doc.address
        doc.close()
        self.assertEqual(element._raw, POISON)
        raw = element._raw
        shape = acc.plan_shape_build([(["id"], [("v", 1, -1, 0)])], None)
        calls = {
            "serialize_elem": lambda: acc.serialize_elem(raw, 0, 0),
            "serialize_elem indented": lambda: acc.serialize_elem(raw, 2, 1),
            "serialize_elem_opts": lambda: acc.serialize_elem_opts(raw, 0, 0, None),
            "serialize_doc": lambda: acc.serialize_doc(raw),
            "serialize_doc_opts": lambda: acc.serialize_doc_opts(raw, 0, 0, None),
            "document_root": lambda: acc.document_root(raw, doc),
            "close_document": lambda: acc.close_document(raw),
            "find_first": lambda: acc.find_first(raw, "a", doc),
            "find_path": lambda: acc.find_path(raw, ["a"], doc),
            "nodeset document": lambda: acc.nodeset(raw, None, "count(*)", doc),
            "nodeset context": lambda: acc.nodeset(live, raw, "count(*)", doc),
            "nodeset_ns": lambda: acc.nodeset_ns(raw, None, "count(*)", doc, {}),
            "compiled_eval": lambda: acc.compiled_eval(1, raw, 0, doc, None, None),
            "compiled_eval context": lambda: acc.compiled_eval(1, 1, raw, doc, None, None),
            "xquery_eval": lambda: acc.xquery_eval(raw, 1, 0, doc),
            "iterparse_next": lambda: acc.iterparse_next(raw, None),
            "sax_drain": lambda: acc.sax_drain(raw, object()),
            "plan_convert": lambda: acc.plan_convert(raw, shape),
            "parse_inplace": lambda: acc.parse_inplace(raw, 4, False, 0),
            "-1 taken modulo 2^64": lambda: acc.serialize_elem(-1, 0, 0),
        }
        for name, call in calls.items():
            with self.subTest(function=name):
                self.assertEqual(s.message(call), "QuorvelError: " + CLOSED)


class IterparseSteps(unittest.TestCase):
    """An iterparse element is freed by the iterator's next step (mode 0:
    the short-lived document of a root child goes then); its wrapper is
    poisoned at that step and raises."""

    def setUp(self):
        s.bind_library()

    def iterate(self, data, mode=0):
        iterator = lib.quorvel_iterparse_new_ex(data, len(data), mode)
        self.addCleanup(lib.quorvel_iterparse_free, iterator)
        return iterator

    def test_an_element_kept_past_the_next_step_raises(self):
        data = b"<r>" + b"".join(b"<i>text %d</i>" % n for n in range(50)) + b"</r>"
        iterator = self.iterate(data)
        sentinel = object()
        kept = []
        while True:
            element = acc.iterparse_next(iterator, sentinel)
            if element is None:
                break
            self.assertEqual(element.text, "text %d" % len(kept))  # valid during its own step
            kept.append(element)
        self.assertEqual(len(kept), 50)
        # Every wrapper, the last one included (the end of the iteration
        # frees it too), is poisoned: none reads the data of another step.
        for element in kept:
            self.assertEqual(element._raw, POISON)
            self.assertEqual(s.message(lambda: element.text), "QuorvelError: " + CLOSED)
            self.assertEqual(s.message(lambda: acc.serialize_elem(element._raw, 0, 0)), "QuorvelError: " + CLOSED)
        self.assertIs(kept[0]._document, sentinel)

    def test_steps_of_two_iterators_are_independent(self):
        first = self.iterate(b"<r><a>1</a><a>2</a></r>")
        second = self.iterate(b"<r><b>1</b><b>2</b></r>")
        a1 = acc.iterparse_next(first, None)
        b1 = acc.iterparse_next(second, None)
        self.assertEqual((a1.text, b1.text), ("1", "1"))  # the other iterator's step leaves a1 alone
        a2 = acc.iterparse_next(first, None)
        self.assertEqual((a1._raw, a2.text, b1.text), (POISON, "2", "1"))

    def test_an_element_dropped_before_the_next_step_unlinks_itself(self):
        iterator = self.iterate(b"<r><a>1</a><a>2</a><a>3</a></r>")
        texts = []
        while (element := acc.iterparse_next(iterator, None)) is not None:
            texts.append(element.text)
            del element
        self.assertEqual(texts, ["1", "2", "3"])


class RegistryReplaced(unittest.TestCase):
    """A document object whose _accel_registry is replaced (or deleted)
    while wrappers are linked in the old registry."""

    def setUp(self):
        s.bind_library()

    def test_wrappers_of_a_dropped_registry_are_poisoned_and_unlink_safely(self):
        for replacement in ("new registry", "deleted", "other object"):
            with self.subTest(replacement=replacement):
                doc = s.Doc(b"<r><a/><b/></r>")
                root = doc.root()
                children = [root[0], root[1]]
                registry = doc._accel_registry
                if replacement == "new registry":
                    doc._accel_registry = acc.new_registry()
                elif replacement == "deleted":
                    del doc._accel_registry
                else:
                    doc._accel_registry = types.SimpleNamespace()
                del registry  # the old capsule goes with its last reference
                self.assertEqual([e._raw for e in [root] + children], [POISON] * 3)
                self.assertEqual(s.message(lambda: children[0].tag), "QuorvelError: " + CLOSED)
                del children[0]  # unlinking touches no freed record
                later = doc.root()
                self.assertEqual(later.tag, "r")
                acc.close_document(doc.address)
                doc.address = 0
                if replacement == "new registry":
                    acc.invalidate(doc._accel_registry)
                    self.assertEqual(later._raw, POISON)


if __name__ == "__main__":
    unittest.main()
