"""Parsing into documents, their registries, closing and invalidation."""

import ctypes
import gc
import os
import tempfile
import types
import unittest

import accel_support as s
from accel_support import acc

CAPSULE = type(acc.new_registry())

STATUS_P = ctypes.POINTER(ctypes.c_int)


class ParseOptions(ctypes.Structure):
    _fields_ = [("flags", ctypes.c_uint32), ("strict", ctypes.c_int32),
                ("max_depth", ctypes.c_int32), ("recover", ctypes.c_int32)]


class MallInfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in
                ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks", "fordblks",
                 "keepcost")]


def malloc_in_use():
    """Bytes of C heap in use: the sanitizer's count where its allocator
    runs, else malloc's own figures."""
    process = ctypes.CDLL(None)
    if hasattr(process, "__sanitizer_get_current_allocated_bytes"):
        count = process.__sanitizer_get_current_allocated_bytes
        count.restype = ctypes.c_size_t
        return count()
    info = process.mallinfo2
    info.restype = MallInfo2
    figures = info()
    return figures.uordblks + figures.hblkhd


def free_result(result):
    address, registry, status = result
    if address is not None:
        acc.close_document(address)
        acc.invalidate(registry)


class Parse(unittest.TestCase):
    def setUp(self):
        s.bind_library()

    def test_results_and_statuses(self):
        latin1 = b"<?xml version='1.0' encoding='ISO-8859-1'?><a>caf\xe9</a>"
        cases = [
            (acc.parse, (b"<a/>", False), True, 0),
            (acc.parse, (b"<a><b>", False), False, -2),
            (acc.parse, (b"<a><b>", True), True, 0),  # repaired
            (acc.parse, (b"< a/>", True), True, -2),  # the empty document of a recovery with no root to keep
            (acc.parse, (b"", False), False, -2),
            (acc.parse_with_encoding, (latin1, False), True, 0),
            (acc.parse_with_encoding, (b"<a><b>", False), False, -2),
            (acc.parse_with_encoding, (b"< a/>", True), True, -2),
            (acc.parse_file, (b"/nonexistent/file.xml",), False, -6),
        ]
        for function, args, has_document, status in cases:
            with self.subTest(function=function.__name__, args=args):
                result = function(*args)
                self.assertEqual(len(result), 3)
                self.assertEqual(result[2], status)
                if has_document:
                    self.assertIsInstance(result[0], int)
                    self.assertIs(type(result[1]), CAPSULE)
                else:
                    self.assertEqual(result[:2], (None, None))
                free_result(result)

    def test_encoding_entry_point_converts_latin1(self):
        doc = types.SimpleNamespace()
        doc.address, doc._accel_registry, _ = acc.parse_with_encoding(
            b"<?xml version='1.0' encoding='ISO-8859-1'?><a>caf\xe9</a>", False)
        self.assertEqual(acc.document_root(doc.address, doc).text, "caf\u00e9")
        acc.close_document(doc.address)

    def test_parse_file(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "x.xml")
            with open(path, "wb") as out:
                out.write(b"<x>file</x>")
            result = acc.parse_file(os.fsencode(path))
            self.assertEqual(result[2], 0)
            self.assertEqual(acc.document_root(result[0], None).text, "file")
            free_result(result)
            # A NUL would end the path early and read x.xml instead.
            with self.assertRaises(ValueError) as caught:
                acc.parse_file(os.fsencode(path) + b"\0.other")
            self.assertEqual(str(caught.exception), "embedded null byte")
            # A directory, an empty file and a device are refused with a
            # status, never read as a file of absurd size.
            empty = os.path.join(folder, "empty.xml")
            open(empty, "wb").close()
            for path, status in ((folder, -6), (empty, -2), ("/dev/zero", -6)):
                with self.subTest(path=path):
                    result = acc.parse_file(os.fsencode(path))
                    self.assertEqual(result, (None, None, status))

    def test_parse_inplace_in_a_caller_buffer(self):
        data = b"<r><a>in place</a></r>"
        buffer = ctypes.create_string_buffer(data, len(data) + 1)
        result = acc.parse_inplace(ctypes.addressof(buffer), len(data), False, 0)
        self.assertEqual(result[2], 0)
        self.assertEqual(acc.document_root(result[0], None)[0].text, "in place")
        free_result(result)
        with self.assertRaises(ValueError):
            acc.parse_inplace(ctypes.addressof(buffer), -1, False, 0)

    def test_parse_inplace_picks_the_entry_point(self):
        calls = []
        inplace = ctypes.CFUNCTYPE(ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t, STATUS_P)(
            lambda buf, n, status: calls.append(("inplace", n)) or status.__setitem__(0, -2))
        ex = ctypes.CFUNCTYPE(ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t, ctypes.POINTER(ParseOptions),
                              STATUS_P)(
            lambda buf, n, o, status: calls.append(
                ("ex", n, o[0].flags, o[0].strict, o[0].max_depth, o[0].recover)) or status.__setitem__(0, -2))
        cases = [
            ((False, 0), ("inplace", 3)),
            ((True, 0), ("ex", 3, 0, -1, 0, 1)),
            ((False, 0x21), ("ex", 3, 0x21, -1, 0, 0)),
            ((True, 0x04), ("ex", 3, 0x04, -1, 0, 1)),
        ]
        with s.rebound(slot_51=inplace, slot_45=ex):
            for (recover, flags), expected in cases:
                with self.subTest(recover=recover, flags=flags):
                    calls.clear()
                    self.assertEqual(acc.parse_inplace(0x1000, 3, recover, flags), (None, None, -2))
                    self.assertEqual(calls, [expected])

    def test_recovery_options_of_parse(self):
        seen = []
        ex = ctypes.CFUNCTYPE(ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t, ctypes.POINTER(ParseOptions),
                              STATUS_P)(
            lambda data, n, o, status: seen.append((o[0].flags, o[0].strict, o[0].max_depth, o[0].recover)))
        with s.rebound(slot_45=ex):
            acc.parse(b"<a/>", True)
            acc.parse_with_encoding(b"<a/>", True)
        self.assertEqual(seen, [(0, -1, 0, 1)] * 2)

    def test_registry_failure_frees_the_document(self):
        # Only the n-th allocation of the interpreter fails, for each n in
        # turn: some land in the module's own work after the parse (the
        # tuple, the registry, its capsule). The library's memory is not
        # the interpreter's, so a document left behind shows in malloc's
        # figures (a big input makes it stand out).
        import _testcapi
        data = b"<r>" + b"<a>some text</a>" * 50000 + b"</r>"
        failures = 0
        for _ in range(2):  # the library keeps freed blocks for reuse: fill that cache first
            acc.close_document(acc.parse(data, False)[0])
        gc.collect()
        before = malloc_in_use()
        for n in range(1, 16):
            _testcapi.set_nomemory(n, n + 1)
            try:
                result = acc.parse(data, False)
            except MemoryError:
                result = None
                failures += 1
            finally:
                _testcapi.remove_mem_hooks()
            if result is not None:
                acc.close_document(result[0])
        gc.collect()
        self.assertGreater(failures, 0)
        self.assertLess(malloc_in_use() - before, 256 * 1024)

    def test_close_and_root(self):
        acc.close_document(0)
        empty = s.Doc(b"< a/>", recover=True)
        self.assertIsNone(empty.root())
        self.assertIsNone(acc.document_root(0, None))
        empty.close()


class Registries(unittest.TestCase):
    def setUp(self):
        s.bind_library()

    def test_invalidate_rejects(self):
        with self.assertRaises(TypeError) as caught:
            acc.invalidate(5)
        self.assertEqual(str(caught.exception), "expected a registry capsule")
        new = ctypes.pythonapi.PyCapsule_New
        new.restype = ctypes.py_object
        new.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p]
        with self.assertRaises(ValueError):
            acc.invalidate(new(1, b"other.name", None))
        self.assertIsNone(acc.invalidate(acc.new_registry()))

    def test_invalidate_poisons_every_wrapper_once(self):
        doc = s.Doc(b"<r><a/><b/></r>")
        root = doc.root()
        wrappers = [root, root[0], root[1].getprevious(), acc.create(123, "h", doc)]
        wrappers[0].tag
        doc.close()
        for w in wrappers:
            self.assertEqual((w._raw, w._ptr), (2 ** 64 - 1, None))
            with self.assertRaises(s.QuorvelError) as caught:
                w.tag
            self.assertEqual(str(caught.exception), "operation on a closed document")
        acc.invalidate(doc._accel_registry)
        later = acc.create(7, None, doc)  # joins the emptied registry
        self.assertEqual(later._raw, 7)
        acc.invalidate(doc._accel_registry)
        self.assertEqual(later._raw, 2 ** 64 - 1)

    def test_wrappers_freed_at_head_middle_and_tail(self):
        doc = s.Doc(b"<r/>")
        wrappers = [acc.create(i + 1, None, doc) for i in range(7)]
        for index in (6, 3, 0):  # tail, middle, head
            del wrappers[index]
        survivors = list(wrappers)
        acc.invalidate(doc._accel_registry)
        self.assertEqual([w._raw for w in survivors], [2 ** 64 - 1] * 4)
        doc.close()

    def test_wrappers_without_a_document_registry_are_never_poisoned(self):
        doc = s.Doc(b"<r><a/></r>")
        for owner in (None, types.SimpleNamespace(), types.SimpleNamespace(_accel_registry=5),
                      types.SimpleNamespace(_accel_registry=acc.new_registry())):
            root = acc.document_root(doc.address, owner)
            child = root[0]
            acc.invalidate(doc._accel_registry)
            self.assertIsNotNone(child._raw)
            self.assertNotEqual(child._raw, 2 ** 64 - 1)
            self.assertIs(root._document, owner if owner is not None else None)
        doc.close()

    def test_handle_release_that_frees_the_next_wrapper(self):
        doc = s.Doc(b"<r/>")
        events = []

        class Holder:
            def __init__(self):
                self.victim = None

            def __del__(self):
                events.append("holder released")
                self.victim = None  # drops the last reference to a later wrapper
                # New wrappers made meanwhile join the emptied registry.
                events.append(acc.create(99, None, doc)._raw)

        holder = Holder()
        first = acc.create(1, holder, doc)
        holder.victim = acc.create(2, None, doc)
        last = acc.create(3, None, doc)
        del holder
        acc.invalidate(doc._accel_registry)
        gc.collect()
        self.assertEqual(events, ["holder released", 99])
        self.assertEqual((first._raw, last._raw), (2 ** 64 - 1, 2 ** 64 - 1))
        doc.close()
