"""Plan shapes and the conversion of plan results into nested dicts."""

import ctypes
import unittest

import accel_support as s
import plan_rows
from accel_support import acc, lib

VOID = ctypes.c_void_p
SIZE = ctypes.c_size_t
CAPSULE = ctypes.pythonapi.PyCapsule_New
CAPSULE.restype = ctypes.py_object
CAPSULE.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p]


class Value:
    """One plan value of a Python-side result tree."""

    def __init__(self, kind=1, name=None, text=None, tag=0, position=0, children=(), typed=None, attrs=()):
        self.kind, self.tag, self.position, self.children, self.typed = kind, tag, position, list(children), typed
        self.name = ctypes.create_string_buffer(name.encode()) if name is not None else None
        self.text = ctypes.create_string_buffer(text, len(text) + 1) if text is not None else None
        self.text_length = len(text) if text is not None else 0
        self.attrs = [(k.encode(), v.encode()) for k, v in attrs]


def leaf(name, text, **fields):
    return Value(1, name, text.encode() if isinstance(text, str) else text, **fields)


def record(name=None, *children, attrs=()):
    return Value(0, name, children=children, attrs=attrs)


def entry(name=None, *children):
    return Value(2, name, children=children)


class StubResult:
    """A plan result held in Python and read by the module through stubs in
    slots 61-71, 77 and 78. Addresses are 1-based indexes into `values`."""

    def __init__(self, root):
        self.values = []
        self.calls = {}
        pending = [root]
        while pending:
            value = pending.pop()
            self.values.append(value)
            value.address = len(self.values)
            pending.extend(value.children)
        self.slots = {}
        self._stub(61, ctypes.c_int, [VOID], lambda v: v.kind if v else 0)
        self._stub(62, VOID, [VOID], lambda v: ctypes.addressof(v.name) if v and v.name else None)
        self._stub(63, ctypes.c_int, [VOID], lambda v: v.tag if v else 0)
        self._stub(64, VOID, [VOID], lambda v: ctypes.addressof(v.text) if v and v.text else None)
        self._stub(65, SIZE, [VOID], lambda v: v.text_length if v else 0)
        self._stub(66, ctypes.c_uint64, [VOID], lambda v: v.position if v else 0)
        self._stub(67, SIZE, [VOID], lambda v: len(v.children) if v else 0)
        self._stub(68, VOID, [VOID, SIZE],
                   lambda v, i: v.children[i].address if v and i < len(v.children) else None)
        for slot, tag, ctype in ((69, 1, ctypes.c_int64), (70, 2, ctypes.c_double), (71, 3, ctypes.c_int32)):
            self._stub(slot, ctypes.c_int, [VOID, ctypes.POINTER(ctype)], self._typed(tag))
        self._stub(77, SIZE, [VOID], lambda v: len(v.attrs) if v else 0)
        self._stub(78, ctypes.c_int64, [VOID, VOID, SIZE, ctypes.POINTER(ctypes.c_int64), VOID, SIZE,
                                         ctypes.POINTER(ctypes.c_int64)], self._snapshot)

    def _stub(self, slot, restype, argtypes, body):
        def call(address, *rest):
            self.calls[slot] = self.calls.get(slot, 0) + 1
            return body(self.values[address - 1] if address else None, *rest)
        self.slots["slot_%d" % slot] = ctypes.CFUNCTYPE(restype, *argtypes)(call)

    @staticmethod
    def _typed(tag):
        def typed(v, out):
            if v is None or v.tag != tag or v.typed is None:
                return 1
            out[0] = v.typed
            return 0
        return typed

    @staticmethod
    def _snapshot(v, names, names_size, name_offsets, values, values_size, value_offsets):
        if v is None:
            return 0
        packed_names = b"".join(k + b"\0" for k, _ in v.attrs)
        packed_values = b"".join(x + b"\0" for _, x in v.attrs)
        if not names or not values or not names_size or not values_size:
            return max(len(packed_names), len(packed_values))
        if len(packed_names) > names_size or len(packed_values) > values_size:
            return -1
        ctypes.memmove(names, packed_names, len(packed_names))
        ctypes.memmove(values, packed_values, len(packed_values))
        n = v_ = 0
        for i, (k, x) in enumerate(v.attrs + [(b"", b"")]):
            name_offsets[i], value_offsets[i] = n, v_
            n, v_ = n + len(k) + 1, v_ + len(x) + 1
        return 0

    def convert(self, shape):
        with s.rebound(**self.slots):
            return acc.plan_convert(1, shape)


def converter(log):
    def call(text, position, tag):
        log.append((text, position, tag))
        return ("converted", text)
    return call


def shape(attr_names, rows, *more, callback=None):
    return acc.plan_shape_build([(attr_names, rows)] + list(more), callback or converter([]))


def rec_dict(attributes=None, **children):
    return {"attributes": attributes or {}, "children": children}


class ShapeBuild(unittest.TestCase):
    def test_works_before_and_after_bind_and_keeps_the_callback(self):
        def callback(*args):
            return args
        import sys
        before = sys.getrefcount(callback)
        capsule = acc.plan_shape_build([(["id"], [("v", 1, -1, 0)])], callback)
        self.assertEqual(type(capsule).__name__, "PyCapsule")
        self.assertEqual(sys.getrefcount(callback), before + 1)
        del capsule
        self.assertEqual(sys.getrefcount(callback), before)

    def test_rejected_descriptions(self):
        rows = [("v", 1, -1, 0)]
        cases = [
            (5, TypeError, "plans must be a sequence"),
            ([(5, rows)], TypeError, "attr_names must be a sequence"),
            ([([], 5)], TypeError, "rows must be a sequence"),
            ([([], rows, 3)], TypeError, None),
            ([["x", rows]], SystemError, None),  # a plan that is not a tuple
            ([([], [("v", 1, -1)])], TypeError, None),
            ([([], [("v", "1", -1, 0)])], TypeError, None),
            ([([5], rows)], TypeError, None),
            ([([], [(b"v", 1, -1, 0)])], TypeError, None),
            ([(["\ud800"], rows)], UnicodeEncodeError, None),
            ([([], [("r", 3, 1, 0)])], ValueError, "child plan index out of range"),
            ([([], [("r", 3, -1, 0)])], ValueError, "child plan index out of range"),
            ([([], [("r", 7, 1, 0)])], ValueError, "child plan index out of range"),
            ([([], [("r", 3, 2, 0)]), ([], [])], ValueError, "child plan index out of range"),
        ]
        for plans, error, message in cases:
            with self.subTest(plans=plans):
                with self.assertRaises(error) as raised:
                    acc.plan_shape_build(plans, None)
                if message:
                    self.assertEqual(str(raised.exception), message)
        # indexes inside the shape, and no child plan for a kind 7 row
        for plans in ([([], [("r", 3, 1, 0)]), ([], [])], [([], [("r", 7, -1, 0), ("s", 7, 0, 0)])]):
            acc.plan_shape_build(plans, None)

    def test_a_list_changed_by_a_row_field_is_not_read_again(self):
        rows = []

        class Kind:
            def __index__(self):
                rows.clear()
                plans.clear()
                return 1
        rows += [("a", Kind(), -1, 0), ("b", 1, -1, 0)]
        plans = [([], rows), ([], rows)]
        acc.plan_shape_build(plans, None)


class Convert(unittest.TestCase):
    def setUp(self):
        s.bind_library()

    def test_cases(self):
        log = []
        texts = [leaf("v", "1"), leaf("v", "2"), leaf("v", "3")]
        # (name, shape rows, attr names, result tree, expected dict)
        cases = [
            ("attributes matched in plan order", ["id", "name"], [], record(attrs=[("name", "n")]),
             rec_dict({"id": None, "name": "n"})),
            ("captured names not in the plan", ["a", "c"], [], record(attrs=[("a", "1"), ("b", "2"), ("c", "3")]),
             rec_dict({"a": "1", "c": None})),
            ("run of three records", [], [("r", 3, 0, 0)], record(None, record("r"), record("r"), record("r")),
             rec_dict(r=[rec_dict(r=None)] * 3)),
            ("run of one record", [], [("r", 3, 0, 0)], record(None, record("r"), leaf("x", "1")),
             rec_dict(r=rec_dict(r=None))),
            ("no record", [], [("r", 3, 0, 0)], record(None, leaf("r", "t")), rec_dict(r=None)),
            ("duplicate rows share a list", [], [("v", 1, -1, 0), ("v", 1, -1, 0), ("w", 2, -1, 0)],
             record(None, leaf("v", "a"), leaf("x", "b")), rec_dict(v=["a", None], w=[])),
            ("duplicate rows, one a list", [], [("v", 2, -1, 0), ("v", 1, -1, 0)],
             record(None, leaf("v", "a")), rec_dict(v=[[], "a"])),
            ("typed leaf parsed", [], [("n", 1, -1, 1)], record(None, leaf("n", "42", tag=1, typed=42)),
             rec_dict(n=42)),
            ("typed leaf not parsed", [], [("n", 1, -1, 1)], record(None, leaf("n", "x", tag=1)), rec_dict(n="x")),
            ("float and bool leaves", [], [("f", 1, -1, 2), ("b", 6, -1, 3), ("c", 4, -1, 3)],
             record(None, leaf("f", "2.5", tag=2, typed=2.5), leaf("b", "1", tag=3, typed=1),
                    leaf("c", "0", tag=3, typed=0)),
             rec_dict(f=2.5, b=True, c=False)),
            ("converter leaf", [], [("c", 6, -1, 0)],
             record(None, Value(4, "c", b"t\xff", tag=2, position=17)), rec_dict(c=("converted", "t\ufffd"))),
            ("leaf without text", [], [("v", 1, -1, 0)], record(None, Value(3, "v")), rec_dict(v=None)),
            ("rows past the last child", [], [("a", 1, -1, 0), ("b", 2, -1, 0), ("c", 3, 0, 0), ("d", 4, -1, 0),
                                              ("e", 5, -1, 0), ("f", 6, -1, 0), ("g", 7, -1, 0), ("h", 9, -1, 0)],
             record(None, leaf("a", "x")), rec_dict(a="x", b=[], c=None, d=None, e=[], f=None, g=[], h=None)),
            ("group: first value named as the row", [], [("g", 2, -1, 1)],
             record(None, entry(None, leaf("g", "7", tag=1, typed=7), leaf("g", "x"))), rec_dict(g=[7, "x"])),
            ("group: first value named otherwise", [], [("g", 2, -1, 0)],
             record(None, entry("g", leaf("h", "1"))), rec_dict(g=[])),
            ("own text: first value without name", [], [("t", 5, -1, 0), ("u", 5, -1, 0)],
             record(None, entry(None, leaf(None, "a"), leaf(None, "b")), entry(None, leaf("n", "c"))),
             rec_dict(t=["a", "b"], u=[])),
            ("empty entry taken whatever its name", [], [("t", 2, -1, 0), ("u", 7, 0, 0)],
             record(None, entry("zz"), entry("qq")), rec_dict(t=[], u=[])),
            ("remaining: records and fragments", [], [("rest", 7, 0, 0)],
             record(None, entry("rest", record("x"), Value(3, "y", b"<y/>"))),
             rec_dict(rest=[rec_dict(rest=[]), "<y/>"])),
            ("remaining without a child plan", [], [("rest", 7, -1, 0)],
             record(None, entry("rest", record("x", leaf("q", "1")))), rec_dict(rest=[None])),
            ("remaining entry of another name", [], [("rest", 7, -1, 0)], record(None, entry("other", leaf("a", "1"))),
             rec_dict(rest=[])),
            ("typed duplicates: records", [], [("r", 3, 0, 1), ("r", 3, 0, 1)],
             record(None, Value(0, "r", tag=1), Value(0, "x", tag=1), leaf("z", "1")),
             rec_dict(r=[[rec_dict(r=[None, None])] * 2, None])),
            ("typed duplicates: the run is passed over", [], [("v", 1, -1, 1), ("v", 1, -1, 1), ("w", 1, -1, 0)],
             record(None, leaf("v", "1", tag=1, typed=1), leaf("v", "2", tag=1, typed=2), leaf("w", "3")),
             rec_dict(v=[1, None], w="3")),
            ("typed duplicates: entry and empty run", [], [("g", 2, -1, 2), ("g", 2, -1, 2)],
             record(None, Value(2, "g", tag=2, children=[leaf("g", "1.5", tag=2, typed=1.5)])),
             rec_dict(g=[[1.5], []])),
        ]
        for name, attr_names, rows, tree, expected in cases:
            with self.subTest(name):
                stub = StubResult(tree)
                self.assertEqual(stub.convert(shape(attr_names, rows, callback=converter(log))), expected)
                if not attr_names:
                    self.assertNotIn(77, stub.calls)
        self.assertEqual(log, [("t\ufffd", 17, 2)])
        del texts

    def test_failures(self):
        class Stop(Exception):
            pass

        def raising(*args):
            raise Stop()

        bad_snapshot = ctypes.CFUNCTYPE(ctypes.c_int64, *[VOID] * 7)(lambda *args: -1)
        tree = record(None, Value(4, "c", b"x"), attrs=[("a", "1")])
        stub = StubResult(tree)
        with self.assertRaises(Stop):
            stub.convert(shape([], [("c", 6, -1, 0)], callback=raising))
        def offsets_past_the_buffer(v, names, names_size, name_offsets, values, values_size, value_offsets):
            if not names:
                return 4
            name_offsets[0] = value_offsets[0] = 1 << 40
            return 0

        snapshot_type = ctypes.CFUNCTYPE(ctypes.c_int64, VOID, VOID, SIZE, ctypes.POINTER(ctypes.c_int64), VOID, SIZE,
                                         ctypes.POINTER(ctypes.c_int64))
        for snapshot in (bad_snapshot, snapshot_type(offsets_past_the_buffer)):
            stub.slots["slot_78"] = snapshot
            with self.assertRaises(MemoryError):
                stub.convert(shape(["a"], []))
        registry = acc.new_registry()
        for capsule in (registry, CAPSULE(1, b"other", None), 5):
            self.assertRaises(ValueError, acc.plan_convert, 1, capsule)

    def test_plan_over_a_parsed_document(self):
        doc = s.Doc(b'<r id="7"><v>42</v><v>x</v><s><v>1</v></s></r>')
        rows = [("r", ["id", "missing"], [("v", 2, -1, 1), ("s", 3, 1, 0)], 0),
                ("s", [], [("v", 1, -1, 0)], 0)]
        plan = plan_rows.Plan(rows)
        result = plan.walk(doc.address, doc.root()._raw)
        converted = acc.plan_convert(result, acc.plan_shape_build(plan_rows.shape_rows(rows), None))
        self.assertEqual(converted, rec_dict({"id": "7", "missing": None}, v=[42, "x"], s=rec_dict(v="1")))
        plan_rows.free_result(result)
        plan.free()
        doc.close()

    def test_deep_self_nesting_plan(self):
        depth = 100000
        limit = lib.quorvel_get_max_depth()
        lib.quorvel_set_max_depth(depth + 10)
        try:
            doc = s.Doc(b"<a>" * depth + b"</a>" * depth)
        finally:
            lib.quorvel_set_max_depth(limit)
        rows = [("a", [], [("a", 3, 0, 0)], 0)]
        plan = plan_rows.Plan(rows)
        result = plan.walk(doc.address, doc.root()._raw)
        converted = acc.plan_convert(result, acc.plan_shape_build(plan_rows.shape_rows(rows), None))
        levels = 1
        while converted["children"]["a"] is not None:
            converted = converted["children"]["a"]
            levels += 1
        self.assertEqual(levels, depth)
        plan_rows.free_result(result)
        plan.free()
        doc.close()


if __name__ == "__main__":
    unittest.main()
