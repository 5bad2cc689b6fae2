"""Typed values the same way on both evaluation paths (the package's
xpath() and the accelerator module's own calls): ints bound as
xs:integer, and the members of maps and arrays converted as top-level
items, types checked all the way down."""

import datetime
import decimal
import unittest

import support  # noqa: F401
import quorvel
from quorvel import _native

acc = _native.accel


def typed(value):
    """The value with the type of every part, so that 1 and 1.0 or True
    differ."""
    if isinstance(value, dict):
        return ("dict", sorted((typed(k), typed(v)) for k, v in value.items()))
    if isinstance(value, list):
        return ("list", [typed(v) for v in value])
    return (type(value).__name__, value)


class BothPaths(unittest.TestCase):
    def setUp(self):
        self.doc = quorvel.fromstring(b"<r><a id='1'>x</a></r>")

    def paths(self, expression, variables=None):
        variables = variables or {}
        flat = []
        for name, value in variables.items():
            flat += [name, 0 if isinstance(value, bool) else 2 if isinstance(value, str) else 1, value]
        # The types are XPath 3.1's: asked for on every path (the default
        # rules compute in doubles, as XPath 1.0 does).
        return [self.doc.xpath(expression, version="3.1", **variables),
                acc.nodeset_vars(self.doc.address, None, expression, self.doc, flat, "3.1"),
                acc.nodeset(self.doc.address, None, expression, self.doc, "3.1") if not variables else None]

    def test_ints_are_integers_on_both_paths(self):
        cases = [
            ("$v instance of xs:integer", {"v": 5}, True),
            ("$v instance of xs:integer", {"v": 5.5}, False),
            ("$v instance of xs:integer", {"v": True}, False),
            ("$v", {"v": 2 ** 53 + 1}, 2 ** 53 + 1),
            ("$v + 1", {"v": 2 ** 53 + 1}, 2 ** 53 + 2),
            ("$v * 2", {"v": -2 ** 40}, -2 ** 41),
            ("$v div 2", {"v": 3}, decimal.Decimal("1.5")),
            ("($v, $v + 1)", {"v": 7}, [7, 8]),
        ]
        for expression, variables, expected in cases:
            with self.subTest(expression=expression, variables=variables):
                ours, module, _ = self.paths(expression, variables)
                self.assertEqual(typed(ours), typed(expected))
                self.assertEqual(typed(module), typed(expected))

    def test_single_atomic_values_on_both_paths(self):
        # A lone string is made by the module itself; every other single
        # atomic value goes through the package's conversion.
        cases = [
            ("string(/r/a)", "x"),
            ("concat('caf', codepoints-to-string(233), ' ', codepoints-to-string(128512))", "caf\u00e9 \U0001F600"),
            ("''", ""),
            ("xs:untypedAtomic('u')", "u"),
            ("xs:anyURI('urn:x')", "urn:x"),
            ("xs:date('2024-02-29')", datetime.date(2024, 2, 29)),
            ("xs:decimal('1.25')", decimal.Decimal("1.25")),
            ("/r/a/@id = '1'", True),
            ("string-length('abc')", 3),
        ]
        for expression, expected in cases:
            with self.subTest(expression=expression):
                for answer in self.paths(expression):
                    self.assertEqual(typed(answer), typed(expected))
                self.assertEqual(typed(acc.nodeset(self.doc.address, None, expression, self.doc)), typed(expected))

    def test_floats_are_doubles_on_both_paths(self):
        # A float is an xs:double whatever its value: 5.0 is no integer.
        cases = [
            ("$v instance of xs:double", {"v": 5.0}, True),
            ("$v instance of xs:integer", {"v": 5.0}, False),
            ("$v instance of xs:decimal", {"v": 5.0}, False),
            ("$v instance of xs:double", {"v": -0.0}, True),
            ("$v instance of xs:double", {"v": 1e300}, True),
            ("$v", {"v": 5.0}, 5.0),
            ("$v * 2", {"v": 2.5}, 5.0),
            ("$v idiv 2", {"v": 5.0}, 2),
            ("string($v)", {"v": 5.0}, "5"),
            ("($v, $w)", {"v": 5.0, "w": 5}, [5.0, 5]),
        ]
        for expression, variables, expected in cases:
            with self.subTest(expression=expression, variables=variables):
                ours, module, _ = self.paths(expression, variables)
                self.assertEqual(typed(ours), typed(expected))
                self.assertEqual(typed(module), typed(expected))
        query = quorvel.XQuery("declare variable $v external; ($v instance of xs:double, $v)")
        self.assertEqual(typed(query(self.doc, v=5.0)), typed([True, 5.0]))

    def test_members_of_maps_and_arrays_keep_their_types(self):
        cases = [
            ("map{'i': 1, 'd': 1.5, 'f': 1e0, 'b': true(), 's': '1'}",
             {"i": 1, "d": decimal.Decimal("1.5"), "f": 1.0, "b": True, "s": "1"}),
            ("[1, 2.5, xs:double(3), false(), xs:date('2020-01-02')]",
             [1, decimal.Decimal("2.5"), 3.0, False, datetime.date(2020, 1, 2)]),
            ("map{'outer': map{'inner': [1, [xs:decimal('0.1'), 'x'], map{'z': 2e0}]}}",
             {"outer": {"inner": [1, [decimal.Decimal("0.1"), "x"], {"z": 2.0}]}}),
            ("[map{'n': (1, 2)}, []]", [{"n": [1, 2]}, []]),
            ("map{'t': xs:dayTimeDuration('PT1H'), 'big': xs:integer('1234567890123456789')}",
             {"t": datetime.timedelta(hours=1), "big": 1234567890123456789}),
        ]
        for expression, expected in cases:
            with self.subTest(expression=expression):
                for value in self.paths(expression):
                    self.assertEqual(typed(value), typed(expected))

    def test_map_keys_keep_their_types(self):
        # 1 and '1' are two keys; each comes back as the Python value of its type.
        cases = [
            ("map{1: 'int', '1': 'str', 2.5: 'dec', 1e3: 'dbl', false(): 'bool', xs:date('2020-01-02'): 'date'}",
             {1: "int", "1": "str", decimal.Decimal("2.5"): "dec", 1000.0: "dbl", False: "bool",
              datetime.date(2020, 1, 2): "date"}),
            ("map:merge((map{1: 'a'}, map{1.0: 'b'}, map{'1': 'c'}))", {1: "a", "1": "c"}),
            ("map{xs:untypedAtomic('u'): 1, -7: map{3: [1]}}", {"u": 1, -7: {3: [1]}}),
        ]
        for expression, expected in cases:
            with self.subTest(expression=expression):
                for value in self.paths(expression):
                    if value is not None:
                        self.assertEqual(typed(value), typed(expected))

    def test_map_keys_python_cannot_keep_apart_raise(self):
        # true() and 1 are two keys of the map but one key of a dict: nothing is dropped silently.
        for value in ("map{1: 'a', true(): 'b'}", "[map{0: 'a', false(): 'b'}]"):
            with self.subTest(value=value):
                with self.assertRaises(ValueError):
                    self.doc.xpath(value)
                with self.assertRaises(ValueError):
                    acc.nodeset(self.doc.address, None, value, self.doc)

    def test_compiled_expressions_and_queries_agree(self):
        expected = {"k": [2 ** 60, decimal.Decimal(2 ** 58)], "w": [True, "s"]}
        text = b"map{'k': [$v, $v div 4], 'w': [$v instance of xs:integer, 's']}"
        # Strict XPath 3.1, as XQuery evaluates: `$v div 4` an xs:decimal.
        compiled = _native.lib.quorvel_xpath_compile_versioned(text, 31, None)
        self.assertTrue(compiled)
        try:
            value = acc.compiled_eval(compiled, self.doc.address, 0, self.doc, None, ["v", 1, 2 ** 60])
        finally:
            _native.lib.quorvel_xpath_compiled_free(compiled)
        self.assertEqual(typed(value), typed(expected))
        query = quorvel.XQuery("declare variable $v external; " + text.decode())
        self.assertEqual(typed(query(self.doc, v=2 ** 60)), typed(expected))


if __name__ == "__main__":
    unittest.main()
