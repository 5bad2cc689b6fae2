"""Every module call, failing ones too, run many times: the interpreter's
block count and the reference counts of the objects passed stay flat.
Runs where QUORVEL_LEAK_LOOP is set (the release build)."""

import ctypes
import os
import sys
import tempfile
import unittest

import accel_support as s
import plan_rows
from accel_support import acc, lib
from test_documents import MallInfo2
from test_plans import StubResult, Value, converter, entry, record
from test_replay import Recorder, StubTable, logging_handler, rec
from test_attributes import refusing_snapshot
from test_tree_queries import FIXTURE as TREE
from test_xpath_bridge import Compiled, Evaluation, Query

ROUNDS = 2000

_mallinfo2 = ctypes.CDLL(None).mallinfo2
_mallinfo2.restype = MallInfo2


def heap_in_use():
    """Bytes of C heap in use, by malloc's own figures."""
    figures = _mallinfo2()
    return figures.uordblks + figures.hblkhd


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

        self.assert_flat(calls, watched)
        doc.close()
        folder.cleanup()

    def assert_flat(self, calls, watched, slack=100):
        """Runs every call ROUNDS times after a warm-up: the interpreter's
        blocks (within `slack`; a call that leaks one object leaves ROUNDS),
        the C heap and the watched reference counts stay flat."""
        def run(rounds):
            for _ in range(rounds):
                for call in calls:
                    call()
            s.bind_library()  # calls may leave slots rebound or partly overwritten

        run(200)
        refcounts = [sys.getrefcount(o) for o in watched]
        heap = heap_in_use()
        blocks = sys.getallocatedblocks()
        run(ROUNDS)
        self.assertLess(sys.getallocatedblocks() - blocks, slack)
        self.assertLess(heap_in_use() - heap, 256 * 1024)
        self.assertEqual([sys.getrefcount(o) for o in watched], refcounts)

    def test_replay_and_plan_calls_leave_no_blocks_behind(self):
        recorder = Recorder(b'<?p d?><r xmlns:q="urn:q" a="1"><!--c--><![CDATA[x]]>t<e/></r>')
        table = StubTable([rec(2, name=(0, 1), attrs=(2, 3)), rec(10, value=(0, 1), line=-1), rec(12)],
                          b"e\0k\0v\0w\0")
        log = []
        handler = logging_handler(log)
        key = "some key"

        def raising(*args):
            raise KeyError(key)

        def drains():
            acc.sax_drain(recorder.address, handler)
            expect(KeyError, acc.sax_drain, recorder.address, logging_handler(log, characters=raising))
            expect(AttributeError, acc.sax_drain, recorder.address, logging_handler(log, end_document="missing"))
            expect(TypeError, acc.sax_drain, recorder.address, logging_handler(log, start_element=None))
            table.drain(handler)
            log.clear()

        data = b"<r><a x='1'/><b>t</b></r>"
        sentinel = object()

        def iterate():
            iterator = lib.quorvel_iterparse_new(data, len(data))
            while acc.iterparse_next(iterator, sentinel) is not None:
                pass
            lib.quorvel_iterparse_free(iterator)

        doc = s.Doc(b'<r id="7"><v>42</v><v>x</v><s><v>1</v></s></r>')
        rows = [("r", ["id", "missing"], [("v", 2, -1, 1), ("s", 3, 1, 0)], 0), ("s", [], [("v", 1, -1, 0)], 0)]
        plan = plan_rows.Plan(rows)
        result = plan.walk(doc.address, doc.root()._raw)
        described = plan_rows.shape_rows(rows)
        stub = StubResult(record(None, Value(4, "c", b"x"), entry("rest", record("x")), attrs=[("a", "1")]))
        stub_rows = [("c", 6, -1, 0), ("rest", 7, 0, 0)]
        failing = StubResult(record(None, attrs=[("a", "1")]))
        failing.slots["slot_78"] = ctypes.CFUNCTYPE(ctypes.c_int64, *[ctypes.c_void_p] * 7)(lambda *args: -1)
        callback = converter(log)

        calls = [
            drains,
            iterate,
            lambda: acc.plan_convert(result, acc.plan_shape_build(described, callback)),
            lambda: stub.convert(acc.plan_shape_build([(["a", "b"], stub_rows)], callback)),
            lambda: expect(KeyError, stub.convert, acc.plan_shape_build([([], stub_rows)], raising)),
            lambda: expect(MemoryError, failing.convert, acc.plan_shape_build([(["a"], [])], None)),
            lambda: expect(ValueError, acc.plan_convert, result, acc.new_registry()),
            lambda: expect(TypeError, acc.plan_shape_build, 5, callback),
            lambda: expect(TypeError, acc.plan_shape_build, [(["a"], [("v", 1, -1, 0)]), ([key], 5)], callback),
            lambda: expect(SystemError, acc.plan_shape_build, [(["a"], []), [[], []]], callback),
            lambda: expect(TypeError, acc.plan_shape_build, [([key, 5], [])], callback),
            lambda: expect(ValueError, acc.plan_shape_build, [([key], [(key, 1, -1, 0), (key, 3, 4, 0)])], callback),
            lambda: log.clear(),
        ]
        # ctypes stubs called from C make the interpreter's block count step
        # now and then by a few dozen blocks
        self.assert_flat(calls, [handler, key, callback, sentinel, described, data, result], slack=ROUNDS // 8)
        plan_rows.free_result(result)
        plan.free()
        doc.close()
        recorder.free()

    def test_query_calls_leave_no_blocks_behind(self):
        doc = s.Doc(TREE)
        root = doc.root()
        attributed = s.Doc(b'<r xmlns:p="urn:p" a="1" p:l="pv" n=" 42 " ent="&amp;"><e/></r>')
        element = attributed.root()
        raw, address = root._raw, doc.address
        key, default = "some key", object()
        steps, bindings, variables = ["a", "b"], ["p", "urn:q"], ["x", 1, 2, "y", 2, "s", "z", 0, True]
        compiled, query, failing_query = Compiled("$x + count(//a)"), Query("for $a in a return $a"), Query("1 div $u")
        prefixed = Compiled("//p:item")
        refusing, refusing_fills = refusing_snapshot(1)
        failing, failing_fills = refusing_snapshot(4)
        bad = ctypes.create_string_buffer(b"\xff")
        as_string = ctypes.CFUNCTYPE(ctypes.c_void_p, ctypes.c_void_p)(lambda result: ctypes.addressof(bad))
        free_string = ctypes.CFUNCTYPE(None, ctypes.c_void_p)(lambda text: None)
        no_result = Evaluation(lambda *args: None)

        def attribute_round():
            e = acc.create(element._raw, None, attributed)
            e.attrib, e.attrib, e.get("a"), e.get("{urn:p}l", default), e.get("{urn:p", default), e.get("a\0")
            e.get_int("n"), e.get_float("n", 1.5), e.get_bool("a"), e.keys(), e.values(), e.items()
            expect(TypeError, e.attrib.__setitem__, key, 1)
            expect(ValueError, e.get_int, "{u}x")
            expect(TypeError, e.get, 5)
            acc.attribute_pairs(e, False), acc.attribute_pairs(e, True), acc.attribute_pairs(e[0], True)
            expect(TypeError, acc.attribute_pairs, key, True)

        def stubbed_round():
            refusing_fills[0] = failing_fills[0] = 0
            with s.rebound(slot_79=refusing):
                acc.attribute_pairs(element, True)
            with s.rebound(slot_79=failing):
                expect(s.QuorvelError, acc.attribute_pairs, element, True)
            with s.rebound(slot_35=as_string, slot_36=free_string):
                expect(UnicodeDecodeError, acc.nodeset, address, None, "'x'", doc)
            with s.rebound(slot_49=no_result):
                acc.compiled_eval(compiled.address, address, 0, doc, None, None)

        def closed_round():
            d = s.Doc(TREE)
            r = d.root()
            it = acc.subtree_iter(r, True, None, "a")
            found = [next(it), acc.children(r), acc.nodeset(d.address, None, "//a", d), r.attrib]
            d.close()
            expect(s.QuorvelError, next, it)
            expect(s.QuorvelError, acc.attribute_pairs, r, False)
            del found

        def iterate():
            list(acc.subtree_iter(root, True, None, None))
            list(acc.subtree_iter(root, False, "urn:q", "item"))
            repr(acc.subtree_iter(root, True, None, key))
            list(acc.SubtreeIterator())
            expect(TypeError, acc.subtree_iter, root, True, 5, key)

        calls = [
            attribute_round,
            stubbed_round,
            closed_round,
            iterate,
            lambda: acc.children(root),
            lambda: expect(TypeError, acc.children, key),
            lambda: acc.find_first(raw, "item", doc),
            lambda: acc.find_first(raw, key, doc),
            lambda: acc.find_path(raw, steps, doc),
            lambda: acc.find_path(raw, "ab", doc),
            lambda: acc.find_path(raw, [], doc),
            lambda: expect(TypeError, acc.find_path, raw, 5, doc),
            lambda: expect(TypeError, acc.find_path, raw, ["a", 5], doc),
            lambda: acc.nodeset(address, None, "//a", doc),
            lambda: acc.nodeset(address, raw, "count(a)", doc),
            lambda: acc.nodeset(address, None, "string(//b/@id)", doc),
            lambda: acc.nodeset(address, None, "//a/text()", doc),
            lambda: acc.nodeset(address, None, "1 +", doc),
            lambda: acc.nodeset(None, None, "1", doc),
            lambda: expect(TypeError, acc.nodeset, address, None, 5, doc),
            lambda: acc.nodeset_ns(address, None, "//p:item", doc, bindings),
            lambda: acc.nodeset_ns(address, None, "//p:item", doc, ["p", ""]),
            lambda: expect(TypeError, acc.nodeset_ns, address, None, "1", doc, 5),
            lambda: expect(TypeError, acc.nodeset_ns, address, None, "1", doc, ["p", 5]),
            lambda: acc.nodeset_vars(address, None, "$x", doc, variables),
            lambda: expect(s.QuorvelError, acc.nodeset_vars, address, None, "$x", doc, ["x", 1, 2, "y", 1]),
            lambda: expect(s.QuorvelError, acc.nodeset_vars, address, None, "$x", doc, ["x", 2, 1]),
            lambda: expect(TypeError, acc.nodeset_vars, address, None, "$x", doc, 5),
            lambda: acc.compiled_eval(compiled.address, address, 0, doc, None, variables),
            lambda: acc.compiled_eval(prefixed.address, address, 0, doc, bindings, None),
            lambda: acc.compiled_eval(compiled.address, address, 0, doc, bindings, variables),
            lambda: expect(s.QuorvelError, acc.compiled_eval, compiled.address, address, 0, doc, ["p", ""], None),
            lambda: expect(s.QuorvelError, acc.compiled_eval, compiled.address, address, 0, doc, None, ["x", 3, 1]),
            lambda: acc.xquery_eval(query.address, address, 0, doc),
            lambda: acc.xquery_eval(failing_query.address, address, 0, doc),
        ]
        watched = [doc, root, element, attributed, key, default, steps, bindings, variables, s.QuorvelError]
        # ctypes stubs called from C make the interpreter's block count step
        # now and then by a few dozen blocks
        self.assert_flat(calls, watched, slack=ROUNDS // 8)
        for handle in (compiled, query, failing_query, prefixed):
            handle.close()
        attributed.close()
        doc.close()
