"""Every module call, failing ones too, run many times: the interpreter's
block count and the reference counts of the objects passed stay flat.
Runs where QUORVEL_LEAK_LOOP is set (the release build)."""

import ctypes
import os
import sys
import tempfile
import unittest

import accel_support as s
from accel_support import acc

ROUNDS = 2000


class Hook(acc.Element):
    @staticmethod
    def _py_getitem(element, key):
        return key


def expect(error, call, *args):
    try:
        call(*args)
    except error:
        return
    raise AssertionError("%r did not raise %s" % (call, error.__name__))


@unittest.skipUnless(os.environ.get("QUORVEL_LEAK_LOOP"), "leak loop runs in the release build")
class LeakLoop(unittest.TestCase):
    def setUp(self):
        s.bind_library()

    def test_calls_leave_no_blocks_behind(self):
        data = b'<r xmlns:p="urn:p"><p:e>a<![CDATA[b]]>c<!--x-->d<f/>t</p:e><g/></r>'
        bad = b"<a x=1/>"
        handle, key, text = object(), "some key", "new text"
        folder = tempfile.TemporaryDirectory()
        path = os.fsencode(os.path.join(folder.name, "x.xml"))
        with open(path, "wb") as out:
            out.write(data)
        buffer = ctypes.create_string_buffer(data, len(data) + 1)
        doc = s.Doc(data)
        root = doc.root()
        e_address = root[0]._raw
        addresses = [e_address, "x"]
        other_capsule = ctypes.pythonapi.PyCapsule_New
        other_capsule.restype = ctypes.py_object
        other_capsule.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p]
        foreign = other_capsule(1, b"other.name", None)

        def parse_and_close(function, *args):
            address, registry, status = function(*args)
            if address is not None:
                wrapper = acc.document_root(address, None)
                acc.close_document(address)
                acc.invalidate(registry)
                del wrapper

        def live_document_round():
            d = s.Doc(data)
            r = d.root()
            made = [acc.create(e_address, handle, d), r[0], r[::1], acc.materialize([handle], d, addresses[:1])]
            d.close()
            expect(s.QuorvelError, lambda: r.tag)
            del made

        def element_round():
            e = root[0]
            e.tag, e.text, e.tail, e.namespace, e.prefix, e.sourceline, e._raw, e._ptr, e._document
            e.getparent(), e.getnext(), e.getprevious(), e.itertext(), len(e), e[0], e[-1], e[0:5:2]
            expect(IndexError, lambda: e[9])
            expect(AttributeError, lambda: e[key])
            expect(NotImplementedError, delattr, e, "text")
            expect(TypeError, setattr, e, "text", 5)
            expect(ValueError, setattr, e, "text", "a\0b")
            h = Hook()
            h[key], h[2 ** 70]
            e._raw = e_address
            expect(TypeError, setattr, e, "_raw", key)
            e._ptr = handle
            e._document = handle

        calls = [
            lambda: parse_and_close(acc.parse, data, False),
            lambda: parse_and_close(acc.parse, bad, False),
            lambda: parse_and_close(acc.parse, bad, True),
            lambda: parse_and_close(acc.parse_with_encoding, data, False),
            lambda: parse_and_close(acc.parse_with_encoding, data, True),
            lambda: parse_and_close(acc.parse_file, path),
            lambda: parse_and_close(acc.parse_file, b"/nonexistent"),
            lambda: expect(ValueError, acc.parse_file, path + b"\0x"),
            lambda: parse_and_close(acc.parse_inplace, ctypes.addressof(buffer), len(data), False, 0),
            lambda: parse_and_close(acc.parse_inplace, ctypes.addressof(buffer), len(data), True, 1),
            lambda: expect(TypeError, acc.parse, key, False),
            lambda: acc.serialize_doc(doc.address),
            lambda: expect(s.QuorvelError, acc.serialize_doc, 0),
            lambda: acc.serialize_doc_opts(doc.address, 2, 1, key),
            lambda: acc.serialize_doc_opts(0, 2, 1, None),
            lambda: acc.serialize_elem(e_address, 2, 1),
            lambda: acc.serialize_elem(0, 0, 0),
            lambda: acc.serialize_elem_opts(e_address, 0, 0, key),
            lambda: acc.document_root(doc.address, doc),
            lambda: acc.new_registry(),
            lambda: acc.invalidate(acc.new_registry()),
            lambda: expect(TypeError, acc.invalidate, key),
            lambda: expect(ValueError, acc.invalidate, foreign),
            lambda: acc.create(e_address, handle, doc),
            lambda: acc.materialize([handle, handle], doc, addresses),
            lambda: expect(ValueError, acc.materialize, [handle], doc, []),
            lambda: expect(TypeError, acc.materialize, 5, doc, addresses),
            lambda: expect(TypeError, acc.materialize, [handle], doc, 5),
            lambda: acc.bind(s.ADDRESSES, s.QuorvelError),
            lambda: expect(ValueError, acc.bind, s.ADDRESSES[:79], s.QuorvelError),
            lambda: expect(TypeError, acc.bind, 5, s.QuorvelError),
            lambda: expect(TypeError, acc.bind, s.ADDRESSES[:10] + [key] + s.ADDRESSES[11:], None),
            element_round,
            live_document_round,
        ]
        watched = [data, bad, handle, key, text, doc, root, path, s.QuorvelError, foreign, addresses]

        def run(rounds):
            for _ in range(rounds):
                for call in calls:
                    call()
            s.bind_library()  # the failed bind above overwrote slots 0-9 with the same addresses

        run(200)
        refcounts = [sys.getrefcount(o) for o in watched]
        blocks = sys.getallocatedblocks()
        run(ROUNDS)
        self.assertLess(sys.getallocatedblocks() - blocks, 100)
        self.assertEqual([sys.getrefcount(o) for o in watched], refcounts)
        doc.close()
        folder.cleanup()
