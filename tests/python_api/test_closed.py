"""Elements whose memory went (their document closed, or a stream moved
past them) refuse every entry point with QuorvelError("operation on a
closed document"): never a crash."""

import unittest

import support  # noqa: F401
import quorvel

DOCUMENT = b"<r xmlns:p='u'><a id='1'>x<b/>t</a>tail<p:c k='v'/></r>"

# Every element method and module function that takes an element, as
# (name, call); `other` is a usable element of another document.
ENTRY_POINTS = [
    ("SubElement", lambda e, other: quorvel.SubElement(e, "b")),
    ("SubElement attrib", lambda e, other: quorvel.SubElement(e, "b", {"k": "1"}, text="t")),
    ("set", lambda e, other: quorvel.set(e, "k", "2")),
    ("remove", lambda e, other: quorvel.remove(e)),
    ("tostring", lambda e, other: quorvel.tostring(e)),
    ("xpath", lambda e, other: quorvel.xpath(e, "count(*)")),
    ("Element.set", lambda e, other: e.set("k", "2")),
    ("append", lambda e, other: e.append(other)),
    ("append to usable", lambda e, other: other.append(e)),
    ("insert", lambda e, other: e.insert(0, other)),
    ("extend", lambda e, other: e.extend([other])),
    ("remove child", lambda e, other: e.remove(other)),
    ("clear", lambda e, other: e.clear()),
    ("index", lambda e, other: e.index(other)),
    ("tag =", lambda e, other: setattr(e, "tag", "z")),
    ("text =", lambda e, other: setattr(e, "text", "z")),
    ("tail =", lambda e, other: setattr(e, "tail", "z")),
    ("attrib[k] =", lambda e, other: e.attrib.__setitem__("k", "v")),
    ("del attrib[k]", lambda e, other: e.attrib.__delitem__("id")),
    ("attrib.clear", lambda e, other: e.attrib.clear()),
    ("attrib read", lambda e, other: dict(e.attrib)),
    ("iter", lambda e, other: list(e.iter())),
    ("iter(tag)", lambda e, other: list(e.iter("b"))),
    ("for child in", lambda e, other: list(e)),
    ("find", lambda e, other: e.find("b")),
    ("findall", lambda e, other: e.findall(".//b")),
    ("findtext", lambda e, other: e.findtext("b")),
    ("iterfind", lambda e, other: list(e.iterfind("b"))),
    ("tag", lambda e, other: e.tag),
    ("text", lambda e, other: e.text),
    ("tail", lambda e, other: e.tail),
    ("get", lambda e, other: e.get("id")),
    ("keys", lambda e, other: e.keys()),
    ("items", lambda e, other: e.items()),
    ("len", lambda e, other: len(e)),
    ("e[0]", lambda e, other: e[0]),
    ("getparent", lambda e, other: e.getparent()),
    ("getnext", lambda e, other: e.getnext()),
    ("getprevious", lambda e, other: e.getprevious()),
    ("itertext", lambda e, other: list(e.itertext())),
]


class ClosedDocument(unittest.TestCase):
    def check_all_refused(self, element):
        other = quorvel.fromstring(b"<o/>").getroot()
        for name, call in ENTRY_POINTS:
            with self.subTest(entry=name):
                with self.assertRaises(quorvel.QuorvelError) as caught:
                    call(element, other)
                self.assertEqual(caught.exception.message, "operation on a closed document")

    def test_closed_document(self):
        doc = quorvel.fromstring(DOCUMENT)
        element = doc.getroot()[0]
        doc.close()
        self.check_all_refused(element)
        for name, call in [("getroot", doc.getroot), ("xpath", lambda: doc.xpath("1")),
                           ("tostring", lambda: quorvel.tostring(doc)), ("write", lambda: doc.write("/nonexistent")),
                           ("XSLT", lambda: quorvel.XSLT(STYLESHEET)(doc)),
                           ("validate", lambda: quorvel.XMLSchema(SCHEMA).validate(doc))]:
            with self.subTest(entry=name), self.assertRaises(quorvel.QuorvelError):
                call()

    def test_closed_by_with_and_by_the_root_of_another_element(self):
        with quorvel.fromstring(DOCUMENT) as doc:
            root = doc.getroot()
            kept = list(root.iter())
        for element in kept:
            self.check_all_refused(element)

    def test_streamed_record_after_the_stream_moved_on(self):
        records = quorvel.iterrecords(b"<r><a id='1'><b/></a><a id='2'/></r>")
        first = next(records)
        next(records)
        self.check_all_refused(first)
        records.close()

    def test_elements_of_a_document_still_usable_elsewhere_are_not_touched(self):
        doc = quorvel.fromstring(DOCUMENT)
        other = quorvel.fromstring(b"<o/>")
        kept = other.getroot()
        doc.close()
        quorvel.SubElement(kept, "x")
        self.assertEqual(quorvel.tostring(kept), b"<o><x/></o>")


STYLESHEET = b"""<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/"><n><xsl:value-of select="count(//*)"/></n></xsl:template></xsl:stylesheet>"""

SCHEMA = b"""<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"><xs:element name="r"/></xs:schema>"""


if __name__ == "__main__":
    unittest.main()
