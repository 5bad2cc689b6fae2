"""Recovery keeps what it can read and says what it dropped, as libxml2
recovers (lxml's XMLParser(recover=True) is the oracle), over generated
broken documents.

Kept differences, each checked as a weaker property below:
- libxml2 reads on past a '<' that starts no markup (dropping the '<') and
  past an attribute without a value; this library stops reading at such a
  '<' and ends the start tag at the attribute without a value, reading the
  rest as text. After a broken start tag deep inside, libxml2 in turn often
  stops before this library does. So the elements of one are a prefix of
  the other's, in the same order.
- libxml2 keeps the attribute whose value has no closing quote (up to the
  next '<'); this library keeps the attributes before it.
- The messages are this library's own; both list at least one.
"""

import random
import unittest

import support  # noqa: F401
import quorvel
from lxml import etree

# Named cases: (input, lxml's tree as the oracle gives it, when equal).
CASES = [
    b"<r a=b>x</r>",
    b"<r>x</r>junk",
    b"<r>x</r><s/>",
    b"<r><a b=c/>t</r>",
    b"<r><a x=1 y=2>t</a></r>",
    b"<r><a>x</r>",
    b"<r><b c=\"open>t</b></r>",
]


def elements(root):
    """(tag, attributes) of each element, in document order."""
    return [(element.tag, dict(element.attrib)) for element in root.iter()] if root is not None else []


def attributes_kept(mine, theirs):
    """Whether each element's attributes are some of libxml2's, with the
    same values."""
    return all(set(ours.items()) <= set(expected.items()) for (_, ours), (_, expected) in zip(mine, theirs))


def break_document(rng):
    """A well-formed document with one fault put in at a random place."""
    depth, parts = 0, []
    for index in range(rng.randint(2, 12)):
        if depth and rng.random() < 0.35:
            parts.append("</e%d>" % (depth - 1))
            depth -= 1
        elif rng.random() < 0.5:
            parts.append("<e%d a='%d' b=\"v%d\">" % (depth, index, index))
            depth += 1
        else:
            parts.append("text%d" % index if depth else "")
    while depth:
        parts.append("</e%d>" % (depth - 1))
        depth -= 1
    body = "<root k='v'>" + "".join(parts) + "</root>"
    faults = [
        lambda s: s.replace("a='", "a=", 1),                        # an unquoted value
        lambda s: s.replace("'", "", 2),                            # a value without quotes
        lambda s: s + rng.choice(["after", "<extra/>", "<x>y</x>"]),  # content after the root
        lambda s: s.replace("</e0>", "", 1),                        # an element left open
        lambda s: s[:rng.randint(len(s) // 2, len(s) - 1)],        # the text cut short
        lambda s: s.replace("<e", "< e", 1),                        # a '<' that starts nothing
    ]
    return rng.choice(faults)(body).encode()


class Recovery(unittest.TestCase):
    def check(self, data):
        parser = etree.XMLParser(recover=True)
        theirs = etree.fromstring(data, parser)
        document = quorvel.fromstring(data, recover=True)
        ours = document.getroot()
        if theirs is None:
            self.assertIsNone(ours)
            self.assertTrue(document.error_log)
            return
        self.assertIsNotNone(ours, "a root libxml2 keeps is kept")
        self.assertEqual(ours.tag, theirs.tag)
        mine, expected = elements(ours), elements(theirs)
        # What this library read is what libxml2 read, up to where the
        # first of the two stopped: the same elements, in the same order,
        # with attributes libxml2 read too.
        shorter = min(len(mine), len(expected))
        self.assertEqual([tag for tag, _ in mine[:shorter]], [tag for tag, _ in expected[:shorter]])
        self.assertTrue(attributes_kept(mine, expected), (mine, expected))
        if parser.error_log:
            self.assertTrue(document.error_log, "what was repaired or dropped is reported")
        return mine == expected and quorvel.tostring(ours) == etree.tostring(theirs)

    def test_named_cases(self):
        for data in CASES:
            with self.subTest(data=data):
                self.check(data)

    def test_the_named_cases_match_libxml2(self):
        """The cases the issue names read exactly as libxml2 reads them."""
        for data in CASES[:5]:
            with self.subTest(data=data):
                self.assertTrue(self.check(data))

    def test_generated_broken_documents(self):
        rng = random.Random(99)
        same = 0
        for _ in range(300):
            data = break_document(rng)
            with self.subTest(data=data):
                same += bool(self.check(data))
        # Most repairs give libxml2's tree exactly.
        self.assertGreater(same, 150)

    def test_the_messages_say_where(self):
        document = quorvel.fromstring(b"<r>x</r>junk", recover=True)
        self.assertEqual(quorvel.tostring(document.getroot()), b"<r>x</r>")
        dropped = [m for m in document.error_log if m.code == 15]
        self.assertEqual([(m.line, m.column) for m in dropped], [(1, 9)])
        self.assertEqual(quorvel.fromstring(b"<r/>", recover=True).error_log, [])
        empty = quorvel.fromstring(b"< r/>", recover=True)
        self.assertIsNone(empty.getroot())
        self.assertEqual(len(empty.error_log), 1)

    def test_without_recovery_nothing_changes(self):
        for data in CASES:
            with self.subTest(data=data):
                with self.assertRaises(quorvel.XMLSyntaxError):
                    quorvel.fromstring(data)


if __name__ == "__main__":
    unittest.main()
