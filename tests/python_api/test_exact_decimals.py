"""xs:decimal keeps every digit, and so do integers mixed with decimals:
generated values of up to 90 digits on either side of the point go through
+ - * div idiv mod, comparisons, unary minus, abs, floor, ceiling, round,
round-half-to-even, casts and sum/avg/min/max, and every answer is Python's
decimal arithmetic at a precision that never rounds. format-integer and
format-number of values beyond 64 bits keep their digits too."""

import decimal
import random
import unittest
from decimal import Decimal

import support

quorvel = support.quorvel

EXACT = decimal.Context(prec=1000, rounding=decimal.ROUND_HALF_UP)


def canonical(value):
    """The xs:decimal canonical form: no exponent, no trailing fraction
    zeros, no point for a whole number."""
    text = format(value, "f")
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def fraction_digits(value):
    text = canonical(value)
    return len(text.split(".")[1]) if "." in text else 0


def divide(a, b):
    """div on decimals: max(18, the operands' fraction digits) fraction
    digits, a half rounded away from zero."""
    digits = max(18, fraction_digits(a), fraction_digits(b))
    quotient = EXACT.divide(abs(a), abs(b)).quantize(Decimal(1).scaleb(-digits), rounding=decimal.ROUND_HALF_UP,
                                                     context=EXACT)
    return quotient if (a < 0) == (b < 0) else -quotient


def truncated(a, b):
    return EXACT.divide(a, b).to_integral_value(rounding=decimal.ROUND_DOWN, context=EXACT)


def round_half_up(value, digits):
    """fn:round: a half toward positive infinity."""
    unit = Decimal(1).scaleb(-digits)
    scaled = EXACT.divide(value, unit)
    floor = scaled.to_integral_value(rounding=decimal.ROUND_FLOOR, context=EXACT)
    return EXACT.multiply(floor + (1 if scaled - floor >= Decimal("0.5") else 0), unit)


def round_half_even(value, digits):
    unit = Decimal(1).scaleb(-digits)
    return value.quantize(unit, rounding=decimal.ROUND_HALF_EVEN, context=EXACT) if digits >= 0 else EXACT.multiply(
        EXACT.divide(value, unit).to_integral_value(rounding=decimal.ROUND_HALF_EVEN, context=EXACT), unit)


def generated(rng, count):
    values = []
    for _ in range(count):
        whole = rng.choice([0, 1, 5, 18, 19, 30, 37, 45, 90])
        fraction = rng.choice([0, 1, 3, 18, 19, 25, 40, 60])
        text = str(rng.randrange(10 ** (whole - 1), 10 ** whole)) if whole else "0"
        if fraction:
            text += "." + "".join(rng.choice("0123456789") for _ in range(fraction - 1)) + rng.choice("123456789")
        values.append(Decimal("-" + text if rng.random() < 0.4 else text))
    return values


def literal(value):
    """A literal for the value (a decimal literal when it has a fraction), a
    negative one in parentheses."""
    text = canonical(value)
    return "(%s)" % text if text.startswith("-") else text


class ExactDecimals(unittest.TestCase):
    def setUp(self):
        self.doc = quorvel.fromstring(b"<r/>")
        # The model's own operators (-, abs, sum) at the exact precision too.
        self.context = decimal.localcontext(EXACT)
        self.context.__enter__()

    def tearDown(self):
        self.context.__exit__(None, None, None)

    def text(self, expression):
        # Exact integers and decimals are XPath 3.1's numbers: XPath 1.0
        # (the default rules for these expressions) has doubles only.
        return self.doc.xpath("string(%s)" % expression, version="3.1")

    def check(self, cases):
        for expression, expected in cases:
            self.assertEqual(self.text(expression), expected, expression)

    def test_arithmetic_against_python_decimals(self):
        rng = random.Random(8686)
        values = generated(rng, 80)
        operators = [("+", EXACT.add), ("-", EXACT.subtract), ("*", EXACT.multiply), ("div", divide),
                     ("idiv", truncated), ("mod", lambda a, b: EXACT.subtract(a, EXACT.multiply(truncated(a, b), b)))]
        cases = []
        for a, b in zip(values, reversed(values)):
            for name, model in operators:
                if name in ("div", "idiv", "mod") and b == 0:
                    continue
                cases.append(("%s %s %s" % (literal(a), name, literal(b)), canonical(model(a, b))))
        # Through typed values: a cast from a text, a variable and an array member.
        for a, b in zip(values, values[1:]):
            cases.append(("xs:decimal('%s') + xs:decimal('%s')" % (canonical(a), canonical(b)), canonical(a + b)))
            cases.append(("let $x := %s return $x * %s" % (literal(a), literal(b)), canonical(EXACT.multiply(a, b))))
            cases.append(("[%s](1) - %s" % (literal(a), literal(b)), canonical(EXACT.subtract(a, b))))
        self.check(cases)

    def test_fixed_examples(self):
        self.check([
            ("1.0000000000000000000000000000000000001 + 1", "2.0000000000000000000000000000000000001"),
            ("xs:decimal('123456789012345678901234567890.123') * 10", "1234567890123456789012345678901.23"),
            ("1.0000000000000000000000000000000000001 > 1", "true"),
            ("1.0000000000000000000000000000000000001 eq 1", "false"),
            ("1.0000000000000000000000000000000000001 = 1", "false"),
            ("deep-equal(1.0000000000000000000000000000000000001, 1)", "false"),
            ("deep-equal((9007199254740993, 1), (9007199254740992, 1))", "false"),
            ("count(distinct-values((1.0000000000000000000000000000000000001, 1)))", "2"),
            ("-1.0000000000000000000000000000000000001", "-1.0000000000000000000000000000000000001"),
            ("1.0000000000000000000000000000000000001 instance of xs:decimal", "true"),
            ("(1.0000000000000000000000000000000000001 * 3) instance of xs:decimal", "true"),
            ("(10000000000000000000000000000000000000000 div 4) instance of xs:decimal", "true"),
            ("10000000000000000000000000000000000000000 div 3",
             "3333333333333333333333333333333333333333.333333333333333333"),
            ("10000000000000000000000000000000000000000 idiv 3.0", "3333333333333333333333333333333333333333"),
            ("(10000000000000000000000000000000000000000 idiv 3.0) instance of xs:integer", "true"),
            ("xs:decimal('1.0000000000000000000000000000000000001') cast as xs:string",
             "1.0000000000000000000000000000000000001"),
            ("xs:decimal(100000000000000000000000000000000000000001)", "100000000000000000000000000000000000000001"),
            ("xs:integer(12345678901234567890123456789.0000000000000000000001)", "12345678901234567890123456789"),
            ("round(123456789012345678901234567890123456789, -3)", "123456789012345678901234567890123457000"),
            ("round(-2.50000000000000000000000000000000000000)", "-2"),
            ("round-half-to-even(1.00000000000000000000000000000000000015, 37)",
             "1.0000000000000000000000000000000000002"),
        ])

    def test_items_of_sequences_compare_by_their_digits(self):
        a, b = "1.0000000000000000000000000000000000001", "1.0000000000000000000000000000000000002"
        n, m = "9007199254740993", "9007199254740992"
        self.check([
            # Items of a sequence, an array member, a predicate's comparison.
            ("(%s, 2)[1] > 1" % a, "true"),
            ("(%s, 2)[1] eq 1" % a, "false"),
            ("(%s, 2)[1] eq (%s, 2)[1]" % (n, m), "false"),
            ("[%s] = 1" % a, "false"),
            ("count((1, 2)[. = %s])" % a, "0"),
            ("count((1, 2)[. lt %s])" % a, "1"),
            ("index-of((1, %s), %s)" % (a, a), "2"),
            # Orderings: sort, order by, min and max.
            ("string-join(sort((%s, %s, 1)) ! string(.), ' ')" % (b, a), "1 %s %s" % (a, b)),
            ("string-join(sort((%s, %s)) ! string(.), ' ')" % (n, m), "%s %s" % (m, n)),
            ("string-join(for $x in (%s, %s, 1) order by $x return string($x), ' ')" % (b, a), "1 %s %s" % (a, b)),
            ("string-join(for $x in (%s, %s) order by $x descending return string($x), ' ')" % (m, n),
             "%s %s" % (n, m)),
            ("string-join(array:sort([%s, %s])?* ! string(.), ' ')" % (b, a), "%s %s" % (a, b)),
            ("count(distinct-values((%s, %s, %s)))" % (a, b, a), "2"),
        ])

    def test_comparisons_against_python_decimals(self):
        rng = random.Random(8687)
        values = generated(rng, 40)
        # Neighbours differ in the last digit only, where a double cannot tell.
        pairs = list(zip(values, values[1:])) + [(v, v + Decimal(1).scaleb(-fraction_digits(v) - 1)) for v in values]
        cases = []
        for a, b in pairs:
            for name, model in [("lt", a < b), ("eq", a == b), ("gt", a > b), ("=", a == b), ("ge", a >= b)]:
                cases.append(("%s %s %s" % (literal(a), name, literal(b)), "true" if model else "false"))
            cases.append(("deep-equal(%s, %s)" % (literal(a), literal(b)), "true" if a == b else "false"))
        self.check(cases)

    def test_rounding_functions_against_python_decimals(self):
        rng = random.Random(8688)
        cases = []
        for value in generated(rng, 50):
            ceiling = value.to_integral_value(rounding=decimal.ROUND_CEILING, context=EXACT)
            cases += [
                ("-%s" % literal(value), canonical(-value)),
                ("abs(%s)" % literal(value), canonical(abs(value))),
                ("floor(%s)" % literal(value),
                 canonical(value.to_integral_value(rounding=decimal.ROUND_FLOOR, context=EXACT))),
                ("ceiling(%s)" % literal(value), canonical(ceiling)),
                ("%s cast as xs:string" % literal(value), canonical(value)),
            ]
            for digits in (rng.randrange(-45, 45), 0, fraction_digits(value) - 1):
                cases.append(("round(%s, %d)" % (literal(value), digits), canonical(round_half_up(value, digits))))
                cases.append(("round-half-to-even(%s, %d)" % (literal(value), digits),
                              canonical(round_half_even(value, digits))))
        self.check(cases)

    def test_aggregates_against_python_decimals(self):
        rng = random.Random(8689)
        cases = []
        for _ in range(40):
            items = generated(rng, rng.randrange(1, 6))
            # Integers beside the decimals.
            items += [Decimal(rng.randrange(-10 ** 40, 10 ** 40)) for _ in range(rng.randrange(0, 3))]
            sequence = "(%s)" % ", ".join(literal(v) for v in items)
            total = sum(items, Decimal(0))
            cases += [
                ("sum(%s)" % sequence, canonical(total)),
                ("avg(%s)" % sequence, canonical(divide(total, Decimal(len(items))))),
                ("max(%s)" % sequence, canonical(max(items))),
                ("min(%s)" % sequence, canonical(min(items))),
            ]
        # Integers alone stay integers at any size.
        big = [10 ** 40 + 1, -(10 ** 39), 7 * 10 ** 45 + 3]
        cases += [
            ("sum((%d, %d, %d))" % tuple(big), str(sum(big))),
            ("sum((%d, %d, %d)) instance of xs:integer" % tuple(big), "true"),
            ("max((%d, %d))" % (10 ** 40 + 1, 10 ** 40), str(10 ** 40 + 1)),
            ("avg((%d, %d))" % (10 ** 40 + 1, 10 ** 40), "10000000000000000000000000000000000000000.5"),
        ]
        self.check(cases)

    def test_formatting_beyond_64_bits(self):
        big = 123456789012345678901234567890
        self.check([
            ("format-integer(%d, 'w')" % big,
             "one hundred twenty-three octillion four hundred fifty-six septillion seven hundred eighty-nine "
             "sextillion twelve quintillion three hundred forty-five quadrillion six hundred seventy-eight "
             "trillion nine hundred one billion two hundred thirty-four million five hundred sixty-seven "
             "thousand eight hundred ninety"),
            ("format-integer(%d, 'W')" % (10 ** 21), "ONE SEXTILLION"),
            ("format-integer(%d, 'Ww')" % (10 ** 63 + 2), "One Vigintillion Two"),
            ("format-integer(%d, 'w;o')" % (10 ** 24 + 1), "one septillion first"),
            ("format-integer(-%d, 'w')" % (2 ** 64), "-eighteen quintillion four hundred forty-six quadrillion "
             "seven hundred forty-four trillion seventy-three billion seven hundred nine million five hundred "
             "fifty-one thousand six hundred sixteen"),
            # Beyond the named scales, and roman numerals beyond their range,
            # the digits.
            ("format-integer(%d, 'w')" % (10 ** 66), str(10 ** 66)),
            ("format-integer(%d, 'I')" % (2 ** 70), str(2 ** 70)),
            ("format-integer(%d, '#,##0')" % big, "{:,}".format(big)),
            ("format-integer(%d, '000')" % (2 ** 64 + 1), str(2 ** 64 + 1)),
            ("format-number(%d, '#,###')" % big, "{:,}".format(big)),
            ("format-number(1.0000000000000000000000000000000000001, '0.0000000000000000000000000000000000000')",
             "1.0000000000000000000000000000000000001"),
        ])


if __name__ == "__main__":
    unittest.main()
