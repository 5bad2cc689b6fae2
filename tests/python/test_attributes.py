"""Attribute access of wrappers: the read-only attrib dictionary, get and
the typed getters, keys/values/items and attribute_pairs."""

import ctypes
import gc
import unittest
import weakref

import accel_support as s
from accel_support import acc, lib

CLOSED = "operation on a closed document"

FIXTURE = (b'<r xmlns:p="urn:p" a="1" p:l="pv" l="plain" n=" 42 " bad="42ab" empty="" yes="yes" zero="0" '
           b'maybe="maybe" f="2.5" ent="&lt;x&gt;"><bare/><q p:only="x"/></r>')

ALL = [("a", "1"), ("p:l", "pv"), ("l", "plain"), ("n", " 42 "), ("bad", "42ab"), ("empty", ""), ("yes", "yes"),
       ("zero", "0"), ("maybe", "maybe"), ("f", "2.5"), ("ent", "<x>")]
# items(), keys() and attrib name a namespaced attribute in Clark notation.
CLARK = [(name.replace("p:", "{urn:p}"), value) for name, value in ALL]

lib.quorvel_element_attributes_snapshot.restype = ctypes.c_int64
lib.quorvel_element_attributes_snapshot.argtypes = [ctypes.c_void_p] + [ctypes.c_void_p, ctypes.c_size_t,
                                                                        ctypes.c_void_p] * 4
SnapshotCall = ctypes.CFUNCTYPE(ctypes.c_int64, ctypes.c_void_p,
                                *([ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p] * 4))


def refusing_snapshot(refusals, answer=-1):
    """A stand-in for the snapshot call: size queries go to the library;
    the first `refusals` fills answer `answer`, later ones fill for real.
    The returned list counts the fills."""
    fills = [0]

    def snapshot(element, *buffers):
        if buffers[0] is not None:
            fills[0] += 1
            if fills[0] <= refusals:
                return answer
        return lib.quorvel_element_attributes_snapshot(element, *buffers)
    return SnapshotCall(snapshot), fills


class AttributeAccess(s.DocumentCase):
    FIXTURE = FIXTURE

    def test_attrib_is_one_read_only_dictionary(self):
        attrib = self.root.attrib
        self.assertIs(self.root.attrib, attrib)
        self.assertIsInstance(attrib, dict)
        self.assertEqual(type(attrib).__name__, "ReadOnlyDict")
        self.assertEqual(list(attrib.items()), CLARK)
        for change in (lambda: attrib.__setitem__("x", 1), lambda: attrib.__delitem__("a")):
            with self.assertRaises(TypeError) as caught:
                change()
            self.assertEqual(str(caught.exception), "'attrib' is read-only")
        attrib.update(x="1")
        self.assertEqual(self.root.attrib["x"], "1")      # the dictionary keeps the change
        self.assertIsNone(self.root.get("x"))             # the element does not see it
        other = acc.create(self.root._raw, None, None)    # a second wrapper builds its own
        self.assertNotIn("x", other.attrib)

        class Sub(type(attrib)):
            pass
        self.assertEqual(Sub(a=1), {"a": 1})

    def test_attrib_of_elements_without_attributes_and_of_inert_wrappers(self):
        bare = self.root[0].attrib
        self.assertEqual((type(bare).__name__, bare), ("ReadOnlyDict", {}))
        self.assertIsNone(acc.Element().attrib)

    def test_attrib_that_cannot_be_decoded_is_not_cached(self):
        bad = ctypes.create_string_buffer(b"\xff")
        value = ctypes.CFUNCTYPE(ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p)(lambda e, a: ctypes.addressof(bad))
        with s.rebound(slot_24=value):
            with self.assertRaises(UnicodeDecodeError):
                self.root.attrib
        self.assertEqual(self.root.attrib["a"], "1")

    def test_get(self):
        cases = [
            ("a", "1"), ("p:l", "pv"), ("{urn:p}l", "pv"), ("{}l", "plain"), ("l", "plain"), ("ent", "<x>"),
            ("empty", ""), ("{urn:p", "default"), ("{urn:x}l", "default"), ("missing", "default"),
            ("a\0b", "default"), ("{urn:p}l\0", "default"), ("", "default"),
        ]
        for name, expected in cases:
            with self.subTest(name=name):
                self.assertEqual(self.root.get(name, "default"), expected)
        self.assertIsNone(self.root.get("missing"))
        with self.assertRaises(TypeError):
            self.root.get(b"a")

    def test_get_without_the_namespace_lookup(self):
        with s.rebound(slot_3=0):
            self.assertEqual(self.root.get("{urn:p}l", "default"), "default")
            self.assertEqual(self.root.get("p:l", "default"), "pv")

    def test_typed_getters(self):
        e = self.root
        cases = [
            (e.get_int, ("n",), 42), (e.get_int, ("bad", 7), 7), (e.get_int, ("empty", 7), 7),
            (e.get_int, ("missing", 7), 7), (e.get_int, ("missing",), 0), (e.get_int, ("missing", -1), -1),
            (e.get_int, ("missing", 2 ** 32 + 5), 5),  # the library reads 32-bit defaults
            (e.get_int, ("a\0", 7), 7),
            (e.get_bool, ("yes",), True), (e.get_bool, ("zero", True), False), (e.get_bool, ("maybe", True), True),
            (e.get_bool, ("maybe",), False), (e.get_bool, ("missing", [1]), True),
            (e.get_float, ("f",), 2.5), (e.get_float, ("bad", 1.5), 1.5), (e.get_float, ("missing", 3), 3.0),
        ]
        for getter, args, expected in cases:
            with self.subTest(getter=getter.__name__, args=args):
                got = getter(*args)
                self.assertEqual((got, type(got)), (expected, type(expected)))

    def test_typed_getters_refuse_clark_names_on_live_wrappers_only(self):
        inert = acc.Element()
        for name, default in (("get_int", 7), ("get_float", 1.5), ("get_bool", True)):
            with self.subTest(name):
                with self.assertRaises(ValueError) as caught:
                    getattr(self.root, name)("{urn:p}l")
                self.assertEqual(str(caught.exception), "typed attribute getters take a plain name")
                self.assertEqual(getattr(inert, name)("{urn:p}l", default), default)
        self.assertIsNone(inert.get("a", "default"))

    def test_lists_in_document_order(self):
        e = self.root
        self.assertEqual(e.keys(), [name for name, _ in CLARK])
        self.assertEqual(e.values(), [value for _, value in CLARK])
        self.assertEqual(e.items(), CLARK)
        self.assertEqual(e[1].items(), [("{urn:p}only", "x")])
        inert = acc.Element()
        self.assertEqual((inert.keys(), inert.values(), inert.items()), ([], [], []))

    def test_attribute_pairs(self):
        self.assertEqual(acc.attribute_pairs(self.root, False), ALL)
        with_ns = acc.attribute_pairs(self.root, True)
        self.assertEqual(with_ns[:3], [("a", "1", None, None), ("p:l", "pv", "p", "urn:p"),
                                       ("l", "plain", None, None)])
        self.assertEqual([t[:2] for t in with_ns], ALL)
        for ns in (False, True):
            self.assertEqual(acc.attribute_pairs(self.root[0], ns), [])
            self.assertEqual(acc.attribute_pairs(acc.Element(), ns), [])

        class Sub(acc.Element):
            pass
        self.assertEqual(acc.attribute_pairs(Sub(), 1), [])
        with self.assertRaises(TypeError) as caught:
            acc.attribute_pairs("<r a='1'/>", False)
        self.assertEqual(str(caught.exception), "expected an Element")

    def test_attribute_lists_are_not_watched_by_the_cycle_collector(self):
        # Every entry is a str, None or an unwatched tuple of those, so the
        # list can hold nothing that leads back to it.
        calls = [  # (what, call)
            ("items", lambda e: e.items()), ("keys", lambda e: e.keys()), ("values", lambda e: e.values()),
            ("pairs", lambda e: acc.attribute_pairs(e, False)), ("pairs+ns", lambda e: acc.attribute_pairs(e, True)),
        ]
        for what, call in calls:
            for element in (self.root, self.root[0], self.root[1]):
                with self.subTest(what, element=element.tag):
                    found = call(element)
                    self.assertFalse(gc.is_tracked(found))
                    for entry in found:
                        self.assertIsInstance(entry, (str, tuple))
                        self.assertFalse(gc.is_tracked(entry))
                        for part in entry if isinstance(entry, tuple) else ():
                            self.assertIsInstance(part, (str, type(None)))
        # Still an ordinary list; a cycle built through it is freed once broken.
        found = self.root.items()
        found.sort()
        self.assertEqual(found, sorted(CLARK))

        class Holder:
            pass
        holder = Holder()
        holder.found = found
        found.append(holder)
        gone = weakref.ref(holder)
        del holder
        found.pop()
        gc.collect()
        self.assertIsNone(gone())

    def test_attribute_snapshot_refills(self):
        cases = [  # (refused fills, their answer, fills made, succeeds)
            (0, -1, 1, True), (1, -1, 2, True), (3, -1, 4, True), (4, -1, 4, False), (1, 5, 1, False),
            (1, -2, 1, False),
        ]
        for refusals, answer, fills_made, succeeds in cases:
            with self.subTest(refusals=refusals, answer=answer):
                stub, fills = refusing_snapshot(refusals, answer)
                with s.rebound(slot_79=stub):
                    if succeeds:
                        self.assertEqual(acc.attribute_pairs(self.root[1], True), [("p:only", "x", "p", "urn:p")])
                    else:
                        with self.assertRaises(s.QuorvelError) as caught:
                            acc.attribute_pairs(self.root[1], True)
                        self.assertEqual(str(caught.exception), "attribute snapshot failed")
                self.assertEqual(fills[0], fills_made)

    def test_poisoned_wrapper_refuses_every_attribute_operation(self):
        cached = self.root
        cached.attrib
        operations = [
            lambda e: e.attrib, lambda e: e.get("a"), lambda e: e.get_int("n"), lambda e: e.get_float("f"),
            lambda e: e.get_bool("yes"), lambda e: e.keys(), lambda e: e.values(), lambda e: e.items(),
            lambda e: acc.attribute_pairs(e, False), lambda e: acc.attribute_pairs(e, True),
        ]
        self.doc.close()
        for index, operation in enumerate(operations):
            with self.subTest(operation=index):
                with self.assertRaises(s.QuorvelError) as caught:
                    operation(cached)
                self.assertEqual(str(caught.exception), CLOSED)


if __name__ == "__main__":
    unittest.main()
