"""xs:integer has no size limit: generated integers of up to 80 digits go
through literals, casts, + - * idiv mod, unary minus, comparisons, abs,
floor and round (the aggregates and ranges up to 36 digits), and every
answer is Python's own integer arithmetic."""

import random
import unittest

import support

quorvel = support.quorvel


def idiv(a, b):
    """Truncating division, as idiv does (Python's // floors)."""
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def mod(a, b):
    """The remainder with the dividend's sign."""
    return a - idiv(a, b) * b


def generated(rng, count):
    values = []
    for _ in range(count):
        digits = rng.choice([1, 5, 18, 19, 20, 30, 36, 37, 38, 39, 45, 80])
        value = rng.randrange(10 ** (digits - 1), 10 ** digits)
        values.append(-value if rng.random() < 0.4 else value)
    return values


def literal(value):
    """A literal for the value: a negative one in parentheses."""
    return "(%d)" % value if value < 0 else "%d" % value


class BigIntegers(unittest.TestCase):
    def setUp(self):
        self.doc = quorvel.fromstring(b"<r/>")

    def text(self, expression):
        # Exact integers and decimals are XPath 3.1's numbers: XPath 1.0
        # (the default rules for these expressions) has doubles only.
        return self.doc.xpath("string(%s)" % expression, version="3.1")

    def test_arithmetic_against_python_integers(self):
        rng = random.Random(86)
        values = generated(rng, 60)
        operators = [("+", lambda a, b: a + b), ("-", lambda a, b: a - b), ("*", lambda a, b: a * b),
                     ("idiv", idiv), ("mod", mod)]
        for a, b in zip(values, reversed(values)):
            for name, model in operators:
                if name in ("idiv", "mod") and b == 0:
                    continue
                expression = "%s %s %s" % (literal(a), name, literal(b))
                self.assertEqual(self.text(expression), str(model(a, b)), expression)

    def test_comparisons_against_python_integers(self):
        rng = random.Random(860)
        values = generated(rng, 40)
        # Neighbours differ in the last digit only, where a double cannot tell.
        pairs = [(a, b) for a, b in zip(values, values[1:])] + [(v, v + 1) for v in values]
        for a, b in pairs:
            for name, model in [("lt", a < b), ("eq", a == b), ("gt", a > b), ("=", a == b), ("<=", a <= b)]:
                expression = "%s %s %s" % (literal(a), name, literal(b))
                self.assertEqual(self.text(expression), "true" if model else "false", expression)

    def test_casts_functions_and_aggregates_keep_every_digit(self):
        rng = random.Random(8600)
        for value in generated(rng, 40):
            text = str(value)
            cases = [
                ("'%s' cast as xs:integer" % text, text),
                ("xs:integer(' %s ')" % text, text),
                ("xs:untypedAtomic('%s') cast as xs:integer" % text, text),
                ("%s cast as xs:string" % literal(value), text),
                ("xs:decimal('%s.75') cast as xs:integer" % text, text) if len(text) < 30 else ("0", "0"),
                ("-%s" % literal(value), str(-value)),
                ("abs(%s)" % literal(value), str(abs(value))),
                ("floor(%s)" % literal(value), text),
                ("round(%s)" % literal(value), text),
                ("%s instance of xs:integer" % literal(value), "true"),
            ]
            # The aggregates and ranges hold 36 digits exactly.
            if abs(value) < 10 ** 36:
                cases += [
                    ("max((%s, 0))" % literal(value), str(max(value, 0))),
                    ("sum((%s, 1))" % literal(value), str(value + 1)),
                    ("count(%s to %s)" % (literal(value), literal(value + 9)), "10"),
                ]
            for expression, expected in cases:
                self.assertEqual(self.text(expression), expected, expression)

    def test_the_integer_types_keep_their_bounds(self):
        cases = [
            ("xs:nonNegativeInteger('%d')" % 10 ** 40, str(10 ** 40)),
            ("xs:unsignedLong('%d')" % (2 ** 64 - 1), str(2 ** 64 - 1)),
            ("-xs:untypedAtomic('3') instance of xs:double", "true"),
            ("9223372036854775807 + 1", "9223372036854775808"),
            ("-9223372036854775808 idiv -1", "9223372036854775808"),
            ("1e30 idiv 1e10", "100000000000000000000"),
        ]
        for expression, expected in cases:
            self.assertEqual(self.text(expression), expected, expression)
        for expression in ["xs:unsignedLong('%d')" % 2 ** 64, "xs:negativeInteger('%d')" % 10 ** 30,
                           "xs:long('%d')" % 2 ** 63, "%d idiv 0" % 10 ** 40]:
            with self.assertRaises(Exception, msg=expression):
                self.text(expression)


if __name__ == "__main__":
    unittest.main()
