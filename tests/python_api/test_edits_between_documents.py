"""Edits lxml users make without a second thought: characters XML does not
allow raise ValueError, an element appended from another document moves
there, and a document writes to file objects (lxml is the oracle)."""

import io
import os
import tempfile
import unittest

import support  # noqa: F401
import quorvel
from lxml import etree

TEXT = b"<r><a k='1'>one<b>two</b>three</a>tail<c/></r>"

# Ways to put a string into a tree: (what, edit(root, value)).
SETTERS = [
    ("text of a childless element", lambda r, v: setattr(r.find("c"), "text", v)),
    ("text of an element with children", lambda r, v: setattr(r.find("a"), "text", v)),
    ("tail", lambda r, v: setattr(r.find("a"), "tail", v)),
    ("attribute value", lambda r, v: r.set("n", v)),
    ("attribute value through attrib", lambda r, v: r.attrib.__setitem__("n", v)),
    ("attribute name", lambda r, v: r.set("n" + v, "x")),
    ("tag", lambda r, v: setattr(r.find("a"), "tag", "t" + v)),
]


def sub_element(root, value):
    return (quorvel.SubElement if isinstance(root, quorvel.Element) else etree.SubElement)(root, "e" + value)


SETTERS.append(("SubElement tag", sub_element))


class ForbiddenCharacters(unittest.TestCase):
    def test_characters_xml_does_not_allow(self):
        forbidden = [chr(c) for c in range(0x20) if chr(c) not in "\t\n\r"] + ["\ufffe", "\uffff"]
        for what, edit in SETTERS:
            for character in forbidden:
                with self.subTest(setter=what, character=hex(ord(character))):
                    ours = quorvel.fromstring(TEXT).getroot()
                    theirs = etree.fromstring(TEXT)
                    with self.assertRaises(ValueError):
                        edit(theirs, "a" + character + "b")
                    with self.assertRaises(ValueError):
                        edit(ours, "a" + character + "b")
                    # The tree is as it was.
                    self.assertEqual(quorvel.tostring(ours), etree.tostring(etree.fromstring(TEXT)))

    def test_allowed_characters_still_go_in(self):
        for what, edit in SETTERS[:5]:
            for value in ("tab\there", "line\nfeed", "\u00e9\u20ac\U0001F600", "\ue000\ufffd"):
                with self.subTest(setter=what, value=value):
                    ours = quorvel.fromstring(TEXT).getroot()
                    theirs = etree.fromstring(TEXT)
                    edit(ours, value)
                    edit(theirs, value)
                    self.assertEqual(etree.tostring(etree.fromstring(quorvel.tostring(ours)), method="c14n"),
                                     etree.tostring(theirs, method="c14n"))


class MovesBetweenDocuments(unittest.TestCase):
    """The same moves on both libraries: the two documents serialize the
    same afterwards, and the moved element (and wrappers of its
    descendants) now belong to the document they moved to."""

    MOVES = {
        "append": lambda target, element: target.append(element),
        "insert first": lambda target, element: target.insert(0, element),
        "insert in the middle": lambda target, element: target.insert(1, element),
        "insert past the end": lambda target, element: target.insert(9, element),
        "extend": lambda target, element: target.extend([element]),
    }

    def both(self, module):
        source = module.fromstring(TEXT)
        target = module.fromstring(b"<t><x/><y/></t>")
        if module is quorvel:
            return source.getroot(), target.getroot()
        return source, target

    def test_moves_leave_the_old_document(self):
        for name, move in self.MOVES.items():
            for pick in (lambda r: r[0], lambda r: r[1], lambda r: r[0][0]):
                with self.subTest(move=name):
                    ours_source, ours_target = self.both(quorvel)
                    theirs_source, theirs_target = self.both(etree)
                    mine, theirs = pick(ours_source), pick(theirs_source)
                    inner = mine[0] if len(mine) else None
                    move(ours_target, mine)
                    move(theirs_target, theirs)
                    self.assertEqual(quorvel.tostring(ours_source), etree.tostring(theirs_source))
                    self.assertEqual(quorvel.tostring(ours_target), etree.tostring(theirs_target))
                    # The wrappers follow the element into its new document.
                    self.assertEqual(mine.getparent().tag, "t")
                    self.assertIs(mine._document, ours_target._document)
                    mine.set("moved", "yes")
                    self.assertIn(b'moved="yes"', quorvel.tostring(ours_target))
                    if inner is not None:
                        self.assertIs(inner._document, ours_target._document)
                        self.assertEqual(inner.getparent().get("moved"), "yes")

    def test_moved_elements_outlive_their_old_document(self):
        source = quorvel.fromstring(TEXT)
        target = quorvel.fromstring(b"<t/>")
        moved = source.getroot()[0]
        inner = moved[0]
        target.getroot().append(moved)
        source.close()
        self.assertEqual(inner.text, "two")
        self.assertEqual(quorvel.tostring(target), b'<t><a k="1">one<b>two</b>three</a>tail</t>')

    def test_moves_within_a_document_are_unchanged(self):
        root = quorvel.fromstring(TEXT).getroot()
        first = root[0]
        root.append(first)
        self.assertEqual(quorvel.tostring(root), b'<r><c/><a k="1">one<b>two</b>three</a>tail</r>')
        self.assertIs(first.getparent().getparent(), None)


class WriteToFileObjects(unittest.TestCase):
    def test_targets(self):
        document = quorvel.fromstring("<r a='é'>½<b/></r>")
        reference = etree.ElementTree(etree.fromstring("<r a='é'>½<b/></r>"))
        for encoding in ("UTF-8", "ISO-8859-1"):
            for declaration in (True, False):
                with self.subTest(encoding=encoding, declaration=declaration):
                    binary = io.BytesIO()
                    document.write(binary, xml_declaration=declaration, encoding=encoding)
                    expected = io.BytesIO()
                    reference.write(expected, xml_declaration=declaration, encoding=encoding)
                    reader = etree.XMLParser(encoding=encoding)
                    self.assertEqual(etree.tostring(etree.fromstring(binary.getvalue(), reader), method="c14n"),
                                     etree.tostring(etree.fromstring(expected.getvalue(), reader), method="c14n"))
                    self.assertEqual(binary.getvalue().startswith(b"<?xml"), declaration)
                    with tempfile.TemporaryDirectory() as folder:
                        path = os.path.join(folder, "out.xml")
                        document.write(path, xml_declaration=declaration, encoding=encoding)
                        with open(path, "rb") as written:
                            self.assertEqual(written.read(), binary.getvalue())
                        # A text file takes the characters.
                        with open(path, "w", encoding="utf-8") as text_file:
                            document.write(text_file, xml_declaration=declaration, encoding=encoding)
                        with open(path, encoding="utf-8") as written:
                            self.assertIn("<r a=\"é\">½<b/></r>", written.read())
                    text = io.StringIO()
                    document.write(text, encoding=encoding)
                    self.assertIn("½", text.getvalue())


if __name__ == "__main__":
    unittest.main()
