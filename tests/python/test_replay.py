"""Event replay from a SAX recorder into Python handlers, and elements
from an iterparse iterator."""

import ctypes
import types
import unittest

import accel_support as s
from accel_support import acc, lib

SIZE_P = ctypes.POINTER(ctypes.c_size_t)
lib.quorvel_sax_recorder_new.restype = ctypes.c_void_p
lib.quorvel_sax_recorder_feed.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t, ctypes.c_int]
lib.quorvel_sax_recorder_free.argtypes = [ctypes.c_void_p]
lib.quorvel_iterparse_new.restype = ctypes.c_void_p
lib.quorvel_iterparse_new.argtypes = [ctypes.c_char_p, ctypes.c_size_t]
lib.quorvel_iterparse_free.argtypes = [ctypes.c_void_p]

METHODS = ("start_document", "end_document", "start_element", "end_element", "characters", "comment", "cdata",
           "processing_instruction", "start_prefix_mapping", "end_prefix_mapping", "error")


class Record(ctypes.Structure):
    """The recorder's 40-byte record, as the public header lays it out."""
    _fields_ = [("kind", ctypes.c_uint8), ("reserved", ctypes.c_uint8 * 7),
                ("name_offset", ctypes.c_uint32), ("name_length", ctypes.c_uint32),
                ("value_offset", ctypes.c_uint32), ("value_length", ctypes.c_uint32),
                ("attr_offset", ctypes.c_uint32), ("attr_count", ctypes.c_uint32),
                ("line", ctypes.c_int32), ("column", ctypes.c_int32)]


assert ctypes.sizeof(Record) == 40

TABLE_STUB = ctypes.CFUNCTYPE(ctypes.c_void_p, ctypes.c_void_p, SIZE_P)


def logging_handler(log, **overrides):
    """A handler object whose every method appends (name, args) to log and
    returns it; overrides replace methods (None included), or drop them
    when given as the string "missing"."""
    def method(name):
        def call(*args):
            event = (name,) + args
            log.append(event)
            return event  # a fresh object, which the drain must release
        return call
    methods = {name: method(name) for name in METHODS}
    methods.update(overrides)
    return types.SimpleNamespace(**{k: v for k, v in methods.items() if not (isinstance(v, str) and v == "missing")})


class Recorder:
    """A library recorder fed one document in one final piece."""

    def __init__(self, xml):
        self.address = lib.quorvel_sax_recorder_new()
        self.data = xml
        assert lib.quorvel_sax_recorder_feed(self.address, xml, len(xml), 1) == 0

    def free(self):
        lib.quorvel_sax_recorder_free(self.address)


class StubTable:
    """A record table and arena served by stubs in slots 74 and 75; None
    as records or arena makes the stub return NULL."""

    def __init__(self, records, arena):
        self.records = (Record * max(len(records), 1))(*records) if records is not None else None
        self.count = len(records) if records is not None else 0
        self.arena = ctypes.create_string_buffer(arena, len(arena)) if arena is not None else None
        self.arena_length = len(arena) if arena is not None else 0
        self.calls = 0

        def records_stub(recorder, count):
            self.calls += 1
            count[0] = self.count
            return ctypes.addressof(self.records) if self.records is not None else None

        def arena_stub(recorder, length):
            length[0] = self.arena_length
            return ctypes.addressof(self.arena) if self.arena is not None else None

        self.slots = {"slot_74": TABLE_STUB(records_stub), "slot_75": TABLE_STUB(arena_stub)}

    def drain(self, handler):
        with s.rebound(**self.slots):
            return acc.sax_drain(1, handler)


def rec(kind, name=(0, 0), value=(0, 0), attrs=(0, 0), line=0, column=0):
    return Record(kind, (ctypes.c_uint8 * 7)(), name[0], name[1], value[0], value[1], attrs[0], attrs[1], line, column)


class SaxDrain(unittest.TestCase):
    XML = b'<a x="1" y="2">t</a>'
    EVENTS = [("start_document",), ("start_element", "a", {"x": "1", "y": "2"}), ("characters", "t"),
              ("end_element", "a"), ("end_document",)]

    def setUp(self):
        s.bind_library()
        self.recorder = Recorder(self.XML)

    def tearDown(self):
        self.recorder.free()

    def test_handler_variants(self):
        class Stop(Exception):
            pass

        def raise_stop(*args):
            raise Stop()

        # (overrides, events delivered, exception the drain ends with)
        cases = [
            ({}, self.EVENTS, None),
            ({"characters": None}, self.EVENTS[:2] + self.EVENTS[3:], None),
            ({"start_document": None, "end_element": None}, [self.EVENTS[1], self.EVENTS[2], self.EVENTS[4]], None),
            ({"start_element": None}, self.EVENTS[:1], TypeError),
            ({"end_document": "missing"}, self.EVENTS[:4], AttributeError),
            ({"characters": raise_stop}, self.EVENTS[:2], Stop),
        ]
        for overrides, events, error in cases:
            with self.subTest(overrides=sorted(overrides)):
                log = []
                handler = logging_handler(log, **overrides)
                if error is None:
                    self.assertIsNone(acc.sax_drain(self.recorder.address, handler))
                else:
                    self.assertRaises(error, acc.sax_drain, self.recorder.address, handler)
                self.assertEqual(log, events)

    def test_methods_are_looked_up_when_first_needed_and_kept(self):
        recorder = Recorder(b"<r><a/><a/></r>")
        log = []

        def start_element(name, attrs):
            log.append(("start_element", name))
            handler.start_element = lambda name, attrs: log.append(("replaced", name))  # kept one is used
            handler.end_document = None  # not looked up yet: the drain sees None and skips it

        handler = logging_handler(log, start_element=start_element)
        acc.sax_drain(recorder.address, handler)
        self.assertEqual(log, [("start_document",), ("start_element", "r"), ("start_element", "a"),
                               ("end_element", "a"), ("start_element", "a"), ("end_element", "a"),
                               ("end_element", "r")])
        log.clear()
        acc.sax_drain(recorder.address, handler)  # a new drain looks the methods up again
        self.assertEqual(log[:3], [("start_document",), ("replaced", "r"), ("replaced", "a")])
        recorder.free()

    def test_second_drain_gives_the_same_events(self):
        first, second = [], []
        acc.sax_drain(self.recorder.address, logging_handler(first))
        acc.sax_drain(self.recorder.address, logging_handler(second))
        self.assertEqual(first, self.EVENTS)
        self.assertEqual(second, self.EVENTS)

    def test_names_and_texts_of_many_kinds_arrive_exact(self):
        # Names and short texts are shared within a drain through a table of
        # slots keyed by their bytes: more distinct names than slots,
        # neighbours one byte apart, the length limit, non-ASCII names and
        # texts that equal a name must each arrive as written.
        names = ["n%d" % i for i in range(700)] + ["n%d_" % i for i in range(30)]
        names += ["a" * 32, "a" * 33, "\u00e9l", "\u00e9m", "p" * 31 + "\u00e9"]
        xml, expected = ["<r>"], [("start_document",), ("start_element", "r", {})]
        for i, name in enumerate(names):
            other = names[-1 - i]
            xml.append('<%s %s="%s" k="%s">%s</%s>' % (name, other, name, other, other, name))
            expected += [("start_element", name, {other: name, "k": other}),
                         ("characters", other), ("end_element", name)]
        xml.append("</r>")
        expected += [("end_element", "r"), ("end_document",)]
        recorder = Recorder("".join(xml).encode("utf-8"))
        log = []
        acc.sax_drain(recorder.address, logging_handler(log))
        recorder.free()
        self.assertEqual(log, expected)

    def test_stream_reads_bytes_the_caller_let_go(self):
        # The stream reads its bytes in place: it must hold them itself.
        def events(source):
            document = types.SimpleNamespace()
            stream, document.address = acc.stream_open(source, False, acc.new_registry())
            del source
            seen = []
            batch = acc.stream_next(stream, document, 3, None, None)
            while batch:
                seen += [(event, value.tag) for event, value in batch]
                batch = acc.stream_next(stream, document, 3, None, None)
            lib.quorvel_document_free(document.address)
            return seen

        tags = ["e%d" % i for i in range(300)]
        got = events(("<r>" + "".join("<%s>t</%s>" % (t, t) for t in tags) + "</r>").encode())
        self.assertEqual(got, [("start", "r")] + [(kind, t) for t in tags for kind in ("start", "end")] + [("end", "r")])

    def test_every_kind_from_a_real_recorder(self):
        xml = (b'<?pi data?><p:r xmlns:p="urn:p" k="v"><!--c--><![CDATA[<d>]]>caf\xc3\xa9</p:r>')
        recorder = Recorder(xml)
        log = []
        acc.sax_drain(recorder.address, logging_handler(log))
        recorder.free()
        self.assertEqual(log, [
            ("start_document",), ("processing_instruction", "pi", "data"), ("start_prefix_mapping", "p", "urn:p"),
            ("start_element", "p:r", {"xmlns:p": "urn:p", "k": "v"}), ("comment", "c"), ("cdata", "<d>"),
            ("characters", "caf\u00e9"), ("end_element", "p:r"), ("end_prefix_mapping", "p"), ("end_document",),
        ])

    def test_records_the_library_cannot_make(self):
        arena = b"a\xffb\0boom\0e\0x\0\0y\0z\0q\0"
        # (records, arena, events)
        cases = [
            ([rec(4, value=(0, 3))], arena, [("characters", "a\ufffdb")]),
            ([rec(10, value=(4, 4), line=-1, column=7)], arena, [("error", "boom", 4294967295, 7)]),
            ([rec(2, name=(9, 1), attrs=(11, 1))], arena, [("start_element", "e", {"x": ""})]),
            ([rec(11, name=(9, 1)), rec(255), rec(3, name=(9, 1))], arena, [("end_element", "e")]),
            # three pairs announced, the arena holds two and a name without value
            ([rec(2, name=(9, 1), attrs=(11, 3))], arena[:-2] + b"q", [("start_element", "e", {"x": "", "y": "z"})]),
            ([rec(2, name=(9, 1), attrs=(400, 2))], arena, [("start_element", "e", {})]),
            # a string that runs past the arena's end is cut there
            ([rec(5, value=(14, 99)), rec(5, value=(99, 3))], arena, [("comment", "y\0z\0q\0"), ("comment", "")]),
            ([], arena, []),
            (None, arena, []),
            ([rec(0)], None, []),
        ]
        for records, data, events in cases:
            with self.subTest(records=records and [r.kind for r in records], arena=data):
                log = []
                table = StubTable(records, data)
                self.assertIsNone(table.drain(logging_handler(log)))
                self.assertEqual(log, events)

    def test_none_methods_that_are_called_anyway(self):
        arena = b"t\0d\0"
        for kind, method in ((7, "processing_instruction"), (8, "start_prefix_mapping"), (10, "error")):
            with self.subTest(method=method):
                table = StubTable([rec(kind, name=(0, 1), value=(2, 1))], arena)
                self.assertRaises(TypeError, table.drain, logging_handler([], **{method: None}))


class IterparseNext(unittest.TestCase):
    def setUp(self):
        s.bind_library()

    def test_elements_then_none(self):
        data = b"<r><a/><b>x</b></r>"
        iterator = lib.quorvel_iterparse_new(data, len(data))
        sentinel = types.SimpleNamespace(_accel_registry=acc.new_registry())
        first = acc.iterparse_next(iterator, sentinel)
        self.assertIsInstance(first, acc.Element)
        self.assertIs(first._document, sentinel)
        self.assertEqual(first.tag, "a")
        acc.invalidate(sentinel._accel_registry)  # the wrapper joined no registry
        self.assertEqual(first.tag, "a")
        second = acc.iterparse_next(iterator, sentinel)
        self.assertEqual((second.tag, second.text), ("b", "x"))
        self.assertIsNone(acc.iterparse_next(iterator, sentinel))
        self.assertIsNone(acc.iterparse_next(0, sentinel))
        lib.quorvel_iterparse_free(iterator)


if __name__ == "__main__":
    unittest.main()
