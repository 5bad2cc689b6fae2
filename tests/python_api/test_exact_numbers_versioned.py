"""Integers and decimals keep every digit through the XPath 3.1 entry
(quorvel_xpath_eval_versioned with version 31, strict XPath 3.1): generated values of 1 to 60
digits go through round and round-half-to-even at any precision, floor,
ceiling, abs, the casts to xs:integer, the arithmetic of integers mixed with
decimals, sum, avg, min, max and format-integer, and every answer and its
type is Python's int and decimal arithmetic."""

import ctypes
import decimal
import os
import random
import unittest
from decimal import Decimal

EXACT = decimal.Context(prec=2000)


def load():
    lib = ctypes.CDLL(os.environ["QUORVEL_LIBRARY"])
    lib.quorvel_parse_string.restype = ctypes.c_void_p
    lib.quorvel_parse_string.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_void_p]
    lib.quorvel_document_free.argtypes = [ctypes.c_void_p]
    lib.quorvel_xpath_eval_versioned.restype = ctypes.c_void_p
    lib.quorvel_xpath_eval_versioned.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int,
                                                 ctypes.POINTER(ctypes.c_int)]
    lib.quorvel_xpath_result_item_count.restype = ctypes.c_size_t
    lib.quorvel_xpath_result_item_count.argtypes = [ctypes.c_void_p]
    lib.quorvel_xpath_result_item_type.restype = ctypes.c_char_p
    lib.quorvel_xpath_result_item_type.argtypes = [ctypes.c_void_p, ctypes.c_size_t]
    lib.quorvel_xpath_result_item_text.restype = ctypes.c_void_p
    lib.quorvel_xpath_result_item_text.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t]
    lib.quorvel_xpath_result_free.argtypes = [ctypes.c_void_p]
    lib.quorvel_free_string.argtypes = [ctypes.c_void_p]
    lib.quorvel_document_last_error.restype = ctypes.c_char_p
    lib.quorvel_document_last_error.argtypes = [ctypes.c_void_p]
    return lib


LIB = load()


def canonical(value):
    """The canonical form of an xs:decimal (an xs:integer's digits alike)."""
    text = format(value, "f")
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def literal(text):
    return "(%s)" % text if text.startswith("-") else text


def digits(rng, count):
    return str(rng.randint(1, 9)) + "".join(rng.choice("0123456789") for _ in range(count - 1))


def integer_text(rng):
    sign = "-" if rng.random() < 0.3 else ""
    return sign + digits(rng, rng.randint(1, 60))


def decimal_text(rng):
    sign = "-" if rng.random() < 0.3 else ""
    whole = rng.randint(1, 45)
    fraction = "".join(rng.choice("0123456789") for _ in range(rng.randint(1, 60 - whole if whole < 60 else 1)))
    return sign + digits(rng, whole) + "." + fraction


def scaled(value, precision, rounding):
    """The value rounded to `precision` fraction digits (negative: to tens,
    hundreds...) by the rounding."""
    unit = Decimal(1).scaleb(-precision)
    return EXACT.multiply(EXACT.divide(value, unit).to_integral_value(rounding=rounding), unit)


def fn_round(value, precision):
    """fn:round: the half toward positive infinity."""
    unit = Decimal(1).scaleb(-precision)
    quotient = EXACT.divide(value, unit)
    floor = quotient.to_integral_value(rounding=decimal.ROUND_FLOOR)
    return EXACT.multiply(floor + 1 if quotient - floor >= Decimal("0.5") else floor, unit)


class ExactNumbers(unittest.TestCase):
    def setUp(self):
        self.doc = LIB.quorvel_parse_string(b"<r/>", 4, None)
        self.assertTrue(self.doc)
        # The oracle's own sums and comparisons never round either.
        self.context = decimal.localcontext(EXACT)
        self.context.__enter__()

    def tearDown(self):
        self.context.__exit__(None, None, None)
        LIB.quorvel_document_free(self.doc)

    def items(self, expression):
        status = ctypes.c_int(0)
        result = LIB.quorvel_xpath_eval_versioned(self.doc, None, expression.encode(), 31, ctypes.byref(status))
        if not result:
            return "error: " + (LIB.quorvel_document_last_error(self.doc) or b"").decode()
        found = []
        for index in range(LIB.quorvel_xpath_result_item_count(result)):
            text = LIB.quorvel_xpath_result_item_text(self.doc, result, index)
            found.append((ctypes.string_at(text).decode(), LIB.quorvel_xpath_result_item_type(result, index).decode()))
            LIB.quorvel_free_string(text)
        LIB.quorvel_xpath_result_free(result)
        return found

    def expect(self, expression, value, type_name):
        self.assertEqual(self.items(expression), [(canonical(value), type_name)], expression)

    def test_fixed_cases(self):
        cases = [
            ("round(9007199254740993, 1)", "9007199254740993", "xs:integer"),
            ("round(9223372036854775807, 3)", "9223372036854775807", "xs:integer"),
            ("round(-9007199254740993, 2)", "-9007199254740993", "xs:integer"),
            ("round(9007199254740993, -1)", "9007199254740990", "xs:integer"),
            ("round(9007199254740995, -1)", "9007199254741000", "xs:integer"),
            ("round-half-to-even(9007199254740993, 4)", "9007199254740993", "xs:integer"),
            ("xs:integer(1.999999999999999999999999999999999999999)", "1", "xs:integer"),
            ("xs:integer(-1.999999999999999999999999999999999999999)", "-1", "xs:integer"),
            ("xs:integer(9223372036854775807.99999999999999999999999)", "9223372036854775807", "xs:integer"),
            ("xs:integer(340282366920938463463374607431768211456.5)", "340282366920938463463374607431768211456",
             "xs:integer"),
            ("xs:integer(xs:decimal('3402823669209384634633746074317682114560000000000.9'))",
             "3402823669209384634633746074317682114560000000000", "xs:integer"),
            ("xs:decimal('-123456789012345678901234567890123456789012.75') cast as xs:integer",
             "-123456789012345678901234567890123456789012", "xs:integer"),
            ("xs:integer(-0.9999999999999999999999999999999999999999)", "0", "xs:integer"),
        ]
        for expression, text, type_name in cases:
            self.assertEqual(self.items(expression), [(text, type_name)], expression)

    def test_rounding_against_python_decimal(self):
        rng = random.Random(98)
        for _ in range(150):
            text = rng.choice([integer_text, decimal_text])(rng)
            value = Decimal(text)
            type_name = "xs:decimal" if "." in text else "xs:integer"
            precision = rng.randint(-45, 45)
            self.expect("round(%s, %d)" % (literal(text), precision), fn_round(value, precision), type_name)
            self.expect("round-half-to-even(%s, %d)" % (literal(text), precision),
                        scaled(value, precision, decimal.ROUND_HALF_EVEN), type_name)
            self.expect("round(%s)" % literal(text), fn_round(value, 0), type_name)
            self.expect("floor(%s)" % literal(text), value.to_integral_value(rounding=decimal.ROUND_FLOOR), type_name)
            self.expect("ceiling(%s)" % literal(text), value.to_integral_value(rounding=decimal.ROUND_CEILING),
                        type_name)
            self.expect("abs(%s)" % literal(text), abs(value), type_name)

    def test_integer_casts_truncate_every_digit(self):
        rng = random.Random(980)
        for _ in range(150):
            text = decimal_text(rng)
            whole = Decimal(text).to_integral_value(rounding=decimal.ROUND_DOWN)
            for expression in ("xs:integer(%s)", "xs:integer(xs:decimal('%s'))", "('%s' cast as xs:decimal) cast as xs:integer"):
                operand = literal(text) if expression == "xs:integer(%s)" else text
                self.expect(expression % operand, whole, "xs:integer")

    def test_mixed_arithmetic_against_python_decimal(self):
        rng = random.Random(9800)
        for _ in range(120):
            a = rng.choice([integer_text, decimal_text])(rng)
            b = rng.choice([integer_text, decimal_text])(rng)
            x, y = Decimal(a), Decimal(b)
            type_name = "xs:integer" if "." not in a + b else "xs:decimal"
            for name, value in (("+", EXACT.add(x, y)), ("-", EXACT.subtract(x, y)), ("*", EXACT.multiply(x, y))):
                self.expect("%s %s %s" % (literal(a), name, literal(b)), value, type_name)
            quotient = EXACT.divide(x, y).to_integral_value(rounding=decimal.ROUND_DOWN)
            self.expect("%s idiv %s" % (literal(a), literal(b)), quotient, "xs:integer")
            self.expect("%s mod %s" % (literal(a), literal(b)), EXACT.subtract(x, EXACT.multiply(y, quotient)),
                        type_name)

    def test_aggregates_against_python_decimal(self):
        rng = random.Random(98000)
        for _ in range(120):
            texts = [rng.choice([integer_text, decimal_text, integer_text])(rng) for _ in range(rng.randint(1, 6))]
            values = [Decimal(t) for t in texts]
            integers = all("." not in t for t in texts)
            sequence = "(%s)" % ", ".join(texts)
            self.expect("sum(%s)" % sequence, sum(values, Decimal(0)), "xs:integer" if integers else "xs:decimal")
            for name, value in (("max", max(values)), ("min", min(values))):
                found = self.items("%s(%s)" % (name, sequence))
                self.assertEqual(len(found), 1, (name, sequence, found))
                self.assertEqual(Decimal(found[0][0]), value, (name, sequence))
                self.assertEqual(found[0][0], canonical(value), (name, sequence))
                # A mix may give the chosen item as an xs:decimal.
                self.assertIn(found[0][1], ("xs:integer", "xs:decimal") if not integers else ("xs:integer",))
            found = self.items("avg(%s)" % sequence)
            self.assertEqual(len(found), 1, sequence)
            self.assertEqual(found[0][1], "xs:decimal", sequence)
            mean = EXACT.divide(sum(values, Decimal(0)), len(values))
            # Decimal division keeps at least 18 fraction digits.
            self.assertLessEqual(abs(Decimal(found[0][0]) - mean), Decimal("1e-18"), sequence)

    def test_format_integer_keeps_every_digit(self):
        rng = random.Random(980000)
        for _ in range(80):
            value = int(integer_text(rng))
            self.assertEqual(self.items("format-integer(%s, '#,##0')" % literal(str(value))),
                             [("{:,}".format(value), "xs:string")])
            self.assertEqual(self.items("format-integer(%s, '1')" % literal(str(value))),
                             [(str(value), "xs:string")])


if __name__ == "__main__":
    unittest.main()
