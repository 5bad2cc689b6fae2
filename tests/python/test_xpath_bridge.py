"""XPath and XQuery evaluation through the module: nodeset, nodeset_ns,
nodeset_vars, compiled_eval and xquery_eval, with expressions and queries
compiled by the library through ctypes."""

import ctypes
import unittest

import accel_support as s
from accel_support import acc, lib

POISON = 2 ** 64 - 1

FIXTURE = b'<r><a>1</a><a>2</a><a>3</a><e/><p:x xmlns:p="urn:p" id="7"/></r>'

lib.quorvel_xpath_compile.restype = ctypes.c_void_p
lib.quorvel_xpath_compile.argtypes = [ctypes.c_char_p]
lib.quorvel_xpath_compiled_free.argtypes = [ctypes.c_void_p]
lib.quorvel_xquery_parse.restype = ctypes.c_void_p
lib.quorvel_xquery_parse.argtypes = [ctypes.c_char_p, ctypes.c_size_t]
lib.quorvel_xquery_free.argtypes = [ctypes.c_void_p]

Evaluation = ctypes.CFUNCTYPE(ctypes.c_void_p, *[ctypes.c_void_p] * 5)


class Compiled:
    """An expression compiled by the library, freed on close()."""

    def __init__(self, text):
        self.address = lib.quorvel_xpath_compile(text.encode())
        assert self.address, text

    def close(self):
        lib.quorvel_xpath_compiled_free(self.address)


class Query:
    def __init__(self, text):
        data = text.encode()
        self.address = lib.quorvel_xquery_parse(data, len(data))
        assert self.address, text

    def close(self):
        lib.quorvel_xquery_free(self.address)


def describe(value):
    """Element lists as their tags, everything else as it is."""
    if isinstance(value, list):
        return [e.tag for e in value]
    return value


class Bridge(s.DocumentCase):
    FIXTURE = FIXTURE

    def nodeset(self, expression, context=None):
        return acc.nodeset(self.doc.address, context, expression, self.doc)

    def test_result_kinds(self):
        cases = [
            ("count(//a)", 3.0), ("//a", ["a", "a", "a"]), ("//a/text()", None), ("//@id", None), ("//zz", []),
            ("string(/r/e)", ""), ("string(//a[2])", "2"), ("1 = 1", True), ("1 = 2", False), ("'é'", "é"),
            ("/", None),                     # the document node, not an element (once the root element)
            ("function($x) { $x }", None),   # a function item
            ("1 +", None), ("nosuch(1)", None), ("//a[", None),  # errors: the message stays in the document
        ]
        for expression, expected in cases:
            with self.subTest(expression=expression):
                got = describe(self.nodeset(expression))
                self.assertEqual((got, type(got)), (expected, type(expected)))

    def test_element_results_join_the_document_registry(self):
        found = self.nodeset("//a")
        self.assertEqual([e._document for e in found], [self.doc] * 3)
        loose = acc.nodeset(self.doc.address, None, "//e", None)
        self.doc.close()
        self.assertEqual([e._raw for e in found], [POISON] * 3)
        self.assertNotEqual(loose[0]._raw, POISON)  # no document object, no registry

    def test_addresses_and_expression_arguments(self):
        second = self.root[1]._raw
        self.assertEqual(self.nodeset("string(.)", second), "2")
        self.assertEqual(self.nodeset("count(a)", "not an int"), 0.0)  # no context node: the document node
        self.assertEqual(self.nodeset("count(r/a)", None), 3.0)
        for call in (acc.nodeset, acc.nodeset_ns, acc.nodeset_vars):
            extra = (None,) if call is acc.nodeset_vars else ([],) if call is acc.nodeset_ns else ()
            with self.subTest(call=call.__name__):
                self.assertIsNone(call(None, None, "1", self.doc, *extra))
                self.assertIsNone(call("1", None, "1", self.doc, *extra))
                with self.assertRaises(TypeError):
                    call(self.doc.address, None, 5, self.doc, *extra)
                with self.assertRaises(ValueError):
                    call(self.doc.address, None, "1 = 1\0 or", self.doc, *extra)

    def test_namespace_bindings(self):
        address = self.doc.address
        cases = [
            (["p", "urn:p"], ["{urn:p}x"]), (("p", "urn:p", "dangling"), ["{urn:p}x"]), (["p", "urn:other"], []),
            (["p", ""], None), (["", "urn:p"], None), (["q", "urn:q", "p", "urn:p"], ["{urn:p}x"]),
            (["p", "urn:other", "p", "urn:p"], ["{urn:p}x"]),  # the later binding wins
            ([], None),                                # p unbound for the expression: XPST0081
        ]
        for bindings, expected in cases:
            with self.subTest(bindings=bindings):
                self.assertEqual(describe(acc.nodeset_ns(address, None, "//p:x", self.doc, bindings)), expected)
        with self.assertRaises(TypeError) as caught:
            acc.nodeset_ns(address, None, "1", self.doc, 5)
        self.assertEqual(str(caught.exception), "bindings must be a sequence")
        with self.assertRaises(TypeError):
            acc.nodeset_ns(address, None, "1", self.doc, ["p", 5])
        with self.assertRaises(ValueError):  # a cut URI would bind another namespace
            acc.nodeset_ns(address, None, "//p:x", self.doc, ["p", "urn:p\0x"])

    def test_variables(self):
        compiled = Compiled("$x")
        cases = [
            (["x", 1, 2.0], 2.0), (["x", 1, 2.5], 2.5), (["x", 0, 1], False), (["x", 0, True], True),
            (["x", 0, "yes"], False), (["x", 2, "s"], "s"), (("x", 1, 2.0, "y"), 2.0),
            (["y", 1, 1, "x", 2, "t"], "t"), (["x", 1, 2.0, "x", 1, 3.0], 3.0),
        ]
        for vars_flat, expected in cases:
            with self.subTest(vars_flat=vars_flat):
                got = acc.compiled_eval(compiled.address, self.doc.address, 0, self.doc, None, vars_flat)
                self.assertEqual((got, type(got)), (expected, type(expected)))
                got = acc.nodeset_vars(self.doc.address, None, "$x", self.doc, vars_flat)
                self.assertEqual((got, type(got)), (expected, type(expected)))
        refused = [
            ["x", 2, 1], ["x", 3, 1], ["x", -1, 1], ["x", 2 ** 70, 1], ["x", 1, "2"], [5, 1, 2], ["", 1, 2],
            ["x", "1", 2], ["x", 1, 2, "y", 1],  # five items: a trailing pair
            ["x", 1], ["x", 1, 2, "x", 0, True], ["x\0y", 1, 2], ["x", 2, "a\0b"],
        ]
        for vars_flat in refused:
            with self.subTest(vars_flat=vars_flat):
                for call in (lambda: acc.compiled_eval(compiled.address, self.doc.address, 0, self.doc, None,
                                                       vars_flat),
                             lambda: acc.nodeset_vars(self.doc.address, None, "$x", self.doc, vars_flat)):
                    with self.assertRaises(s.QuorvelError) as caught:
                        call()
                    self.assertEqual(str(caught.exception), "could not bind variable")
        with self.assertRaises(TypeError) as caught:
            acc.nodeset_vars(self.doc.address, None, "$x", self.doc, 5)
        self.assertEqual(str(caught.exception), "variables must be a sequence")
        self.assertIsNone(acc.nodeset_vars(self.doc.address, None, "$x", self.doc, None))  # unbound: an error
        compiled.close()

    def test_the_version_argument_chooses_the_rules(self):
        # None (or no argument): XPath 1.0's answers to XPath 1.0 idioms, as
        # lxml gives them; "1.0" the same; "3.1" strict XPath 3.1, where each
        # is a type error (None, the message in the document).
        address = self.doc.address
        calls = [
            (lambda text, *v: acc.nodeset(address, None, text, self.doc, *v), "string(//a)", "1"),
            (lambda text, *v: acc.nodeset(address, None, text, self.doc, *v), "3 > 2 > 1", False),
            (lambda text, *v: acc.nodeset_ns(address, None, text, self.doc, ["p", "urn:p"], *v),
             "concat(//p:x/@id, //a)", "71"),
            (lambda text, *v: acc.nodeset_vars(address, None, text, self.doc, ["x", 1, 2], *v),
             "concat(//a, $x)", "12"),
        ]
        for call, text, answer in calls:
            with self.subTest(text=text):
                self.assertEqual(call(text), answer)
                self.assertEqual(call(text, None), answer)
                self.assertEqual(call(text, "1.0"), answer)
                self.assertIsNone(call(text, "3.1"))
                for version in ("2.0", 31, b"3.1"):
                    with self.assertRaises(ValueError):
                        call(text, version)
        # The later grammar by the default rules: XPath 1.0 compatibility
        # mode (the first item), strict XPath 3.1 refuses; "1.0" rejects it.
        later = "string((//a)[. > 1] ! .)"
        self.assertEqual(acc.nodeset(address, None, later, self.doc), "2")
        self.assertIsNone(acc.nodeset(address, None, later, self.doc, "3.1"))
        self.assertIsNone(acc.nodeset(address, None, later, self.doc, "1.0"))
        self.assertEqual(acc.nodeset_vars(address, None, "$x idiv 2", self.doc, ["x", 1, 7], "3.1"), 3)

    def test_ints_bind_as_integers(self):
        # One rule with the package: an int within 64 bits is an xs:integer,
        # exact past 2^53; a larger one is a double; a bool stays a boolean.
        cases = [
            ("$x instance of xs:integer", 7, True), ("$x instance of xs:integer", 2.5, False),
            ("$x instance of xs:integer", True, False), ("string($x)", 2 ** 53 + 1, "9007199254740993"),
            ("string($x)", -2 ** 63, "-9223372036854775808"), ("$x instance of xs:double", 2 ** 64, True),
            ("string($x idiv 2)", 2 ** 62 + 1, str(2 ** 61)), ("string($x * 3)", 2 ** 60, str(3 * 2 ** 60)),
        ]
        for expression, value, expected in cases:
            with self.subTest(expression=expression, value=value):
                kind = 0 if isinstance(value, bool) else 1
                compiled = Compiled(expression)
                try:
                    got = acc.compiled_eval(compiled.address, self.doc.address, 0, self.doc, None, ["x", kind, value])
                finally:
                    compiled.close()
                self.assertEqual(got, expected)
                self.assertEqual(acc.nodeset_vars(self.doc.address, None, expression, self.doc, ["x", kind, value]),
                                 expected)

    def test_a_variable_list_that_shrinks_while_it_is_read(self):
        vars_flat = ["x", 1, None, "y", 1, 2]

        class Shrinking:
            def __float__(self):
                del vars_flat[:]
                return 4.0
        vars_flat[2] = Shrinking()
        self.assertEqual(acc.nodeset_vars(self.doc.address, None, "$x", self.doc, vars_flat), 4.0)

    def test_compiled_eval(self):
        compiled = Compiled("//p:x")
        with_p = ["p", "urn:p"]
        self.assertEqual(describe(acc.compiled_eval(compiled.address, self.doc.address, 0, self.doc, with_p, None)),
                         ["{urn:p}x"])
        for bindings in (["p", ""], ["", "u"]):
            with self.subTest(bindings=bindings):
                with self.assertRaises(s.QuorvelError) as caught:
                    acc.compiled_eval(compiled.address, self.doc.address, 0, self.doc, bindings, None)
                self.assertEqual(str(caught.exception), "invalid namespace binding")
        with self.assertRaises(TypeError) as caught:
            acc.compiled_eval(compiled.address, self.doc.address, 0, self.doc, 5, None)
        self.assertEqual(str(caught.exception), "bindings must be a sequence")
        compiled.close()
        relative = Compiled("string(.)")
        self.assertEqual(acc.compiled_eval(relative.address, self.doc.address, self.root[2]._raw, self.doc, None,
                                           None), "3")
        relative.close()

    def test_compiled_eval_picks_the_evaluation_for_its_arguments(self):
        calls = []

        def recorder(slot):
            return Evaluation(lambda *args: calls.append(slot))

        stubs = {"slot_%d" % slot: recorder(slot) for slot in (49, 50, 57, 59)}
        cases = [(None, None, 49), (["p", "u"], None, 50), (None, ["x", 1, 1], 57), (["p", "u"], ["x", 1, 1], 59),
                 ([], [], 59)]
        with s.rebound(**stubs):
            for bindings, vars_flat, slot in cases:
                with self.subTest(slot=slot):
                    del calls[:]
                    self.assertIsNone(acc.compiled_eval(1, self.doc.address, 0, self.doc, bindings, vars_flat))
                    self.assertEqual(calls, [slot])

    def test_xquery_eval(self):
        cases = [("count(a)", 0, 3.0), ("name(.)", 0, "r"), ("for $a in a return $a", 0, ["a", "a", "a"]),
                 ("string(.)", "second", "2"), ("1 div $nosuch", 0, None)]
        for text, context, expected in cases:
            with self.subTest(query=text):
                query = Query(text)
                address = self.root[1]._raw if context == "second" else context
                self.assertEqual(describe(acc.xquery_eval(query.address, self.doc.address, address, self.doc)),
                                 expected)
                query.close()

    def test_string_results_that_are_not_utf8(self):
        bad = ctypes.create_string_buffer(b"ok\xff")
        freed = []
        as_string = ctypes.CFUNCTYPE(ctypes.c_void_p, ctypes.c_void_p)(lambda result: ctypes.addressof(bad))
        free_string = ctypes.CFUNCTYPE(None, ctypes.c_void_p)(lambda text: freed.append(text))
        with s.rebound(slot_35=as_string, slot_36=free_string):
            with self.assertRaises(UnicodeDecodeError):
                self.nodeset("'x'")
        self.assertEqual(freed, [ctypes.addressof(bad)])


if __name__ == "__main__":
    unittest.main()
