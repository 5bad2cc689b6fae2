"""Element and document serialization into bytes."""

import ctypes
import unittest

import accel_support as s
from accel_support import acc


class SerializeOptions(ctypes.Structure):
    _fields_ = [("indent", ctypes.c_int32), ("declaration", ctypes.c_int32), ("encoding", ctypes.c_char_p)]


OPTIONS_P = ctypes.POINTER(SerializeOptions)
SERIALIZE_INTO = ctypes.CFUNCTYPE(ctypes.c_size_t, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t,
                                  ctypes.POINTER(ctypes.c_uint64), OPTIONS_P)
DOCUMENT_SERIALIZE = ctypes.CFUNCTYPE(ctypes.c_void_p, ctypes.c_void_p, OPTIONS_P)


def options_of(pointer):
    if not pointer:
        return None
    o = pointer[0]
    return (o.indent, o.declaration, o.encoding)


class Serialize(unittest.TestCase):
    def setUp(self):
        s.bind_library()
        self.doc = s.Doc(b"<r><a>x</a></r>")
        self.a = self.doc.root()[0]._raw

    def tearDown(self):
        self.doc.close()

    def test_texts(self):
        address = self.doc.address
        self.assertEqual(acc.serialize_doc(address), b"<r><a>x</a></r>")
        self.assertEqual(acc.serialize_doc_opts(address, 0, 1, None), b'<?xml version="1.0"?><r><a>x</a></r>')
        # A named encoding the writer can produce is written and declared;
        # one it cannot is written as UTF-8 and declared so.
        self.assertIn(b'encoding="ISO-8859-1"', acc.serialize_doc_opts(address, 0, 1, "ISO-8859-1"))
        self.assertIn(b'encoding="UTF-8"', acc.serialize_doc_opts(address, 0, 1, "latin"))
        self.assertEqual(acc.serialize_doc_opts(address, 2, 0, None), b"<r>\n  <a>x</a>\n</r>")
        self.assertEqual(acc.serialize_elem(self.a, 0, 0), b"<a>x</a>")
        self.assertEqual(acc.serialize_elem(self.a, 2, 1), b"<a>x</a>")
        self.assertEqual(acc.serialize_elem_opts(self.a, 0, 0, None), b"<a>x</a>")
        self.assertIsNone(acc.serialize_elem(0, 0, 0))

    def test_element_options_passed(self):
        seen = []

        def fill(element, buffer, capacity, length, options):
            seen.append(options_of(options))
            return 0
        stub = SERIALIZE_INTO(fill)
        cases = [
            (acc.serialize_elem, (2, 1), (2, 1, b"UTF-8")),
            (acc.serialize_elem, (0, 0), None),
            (acc.serialize_elem, (3, 0), (3, 0, None)),
            (acc.serialize_elem, (0, 1), (0, 1, b"UTF-8")),
            (acc.serialize_elem_opts, (0, 0, None), (0, 0, None)),
            (acc.serialize_elem_opts, (1, 1, "ascii"), (1, 1, b"ascii")),
        ]
        with s.rebound(slot_42=stub):
            for function, args, expected in cases:
                with self.subTest(function=function.__name__, args=args):
                    seen.clear()
                    self.assertIsNone(function(self.a, *args))
                    self.assertEqual(seen, [expected])

    def test_fill_must_answer_the_queried_size(self):
        text = b"<a>abc</a>"

        def answers(fill_result):
            def fill(element, buffer, capacity, length, options):
                if not buffer:
                    return len(text) + 1
                if fill_result == len(text) + 1:
                    ctypes.memmove(buffer, text + b"\0", len(text) + 1)
                return fill_result
            return SERIALIZE_INTO(fill)
        cases = [(len(text) + 1, text), (0, None), (len(text), None), (len(text) + 2, None)]
        for fill_result, expected in cases:
            with self.subTest(fill_result=fill_result), s.rebound(slot_42=answers(fill_result)):
                self.assertEqual(acc.serialize_elem(self.a, 0, 0), expected)
                self.assertEqual(acc.serialize_elem_opts(self.a, 0, 0, None), expected)

    def test_missing_serializers(self):
        with s.rebound(slot_42=0):
            self.assertIsNone(acc.serialize_elem(self.a, 0, 0))
            self.assertIsNone(acc.serialize_elem_opts(self.a, 2, 1, None))
        with s.rebound(slot_43=DOCUMENT_SERIALIZE(lambda document, options: None)):
            with self.assertRaises(s.QuorvelError) as caught:
                acc.serialize_doc(self.doc.address)
            self.assertEqual(str(caught.exception), "serialization failed")
            self.assertIsNone(acc.serialize_doc_opts(self.doc.address, 0, 0, None))
        with self.assertRaises(s.QuorvelError):
            acc.serialize_doc(0)
