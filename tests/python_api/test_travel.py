"""Copies and pickles: every object of the package that holds library
memory copies into an independent object (or refuses with TypeError), and
documents, elements and compiled objects pickle, so that they can be sent
to other processes."""

import copy
import gc
import os
import pickle
import tempfile
import unittest

import support  # noqa: F401
import quorvel

DOCUMENT = (b"<?xml version='1.0'?><r xmlns:p='urn:p'><a id='1'>t<b/>u</a><!--c--><p:c k='v'><d>x</d><d>y</d></p:c>"
            b"<?pi data?></r>")
STYLESHEET = (b"<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
              b"<xsl:param name='n' select=\"'none'\"/>"
              b"<xsl:template match='/'><out n='{$n}'><xsl:value-of select='count(//*)'/></out></xsl:template>"
              b"</xsl:stylesheet>")
SCHEMA = (b"<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:element name='r'><xs:complexType>"
          b"<xs:sequence><xs:element name='a' type='xs:int' maxOccurs='unbounded'/></xs:sequence>"
          b"</xs:complexType></xs:element></xs:schema>")


def element_path(element):
    """The child indexes from the root down to the element."""
    steps = []
    while element.getparent() is not None:
        parent = element.getparent()
        steps.append(parent.index(element))
        element = parent
    return steps[::-1]


def compiled_objects():
    """(name, object, check) for each compiled kind: check(object) answers
    what the object computes, to compare a copy with its original."""
    document = quorvel.fromstring(b"<r><a>1</a><a>x</a></r>")
    return [
        ("XSLT", quorvel.XSLT(STYLESHEET), lambda x: x(document, n="q")),
        ("XMLSchema", quorvel.XMLSchema(SCHEMA),
         lambda s: (s.validate(document), [e.message for e in s.error_log])),
        ("XQuery", quorvel.XQuery("for $a in //a return string($a)"), lambda q: q(document)),
    ]


class Copies(unittest.TestCase):
    def test_copies_are_independent(self):
        """A copy outlives its original, and an edit of one leaves the other
        as it was: no handle is shared, so nothing is freed twice."""
        for make in (copy.copy, copy.deepcopy):
            with self.subTest(make=make.__name__):
                original = quorvel.fromstring(DOCUMENT)
                text = quorvel.tostring(original)
                copied = make(original)
                self.assertIsInstance(copied, quorvel.Document)
                self.assertEqual(quorvel.tostring(copied), text)
                copied.getroot()[0].set("id", "changed")
                self.assertEqual(quorvel.tostring(original), text)
                original.close()
                del original
                gc.collect()
                self.assertEqual(copied.getroot()[0].get("id"), "changed")
                self.assertEqual(copied.xpath("count(//d)"), 2)

    def test_html_documents_copy_as_html(self):
        page = quorvel.HTML(b"<p>one<br>two")
        for make in (copy.copy, copy.deepcopy, lambda d: pickle.loads(pickle.dumps(d))):
            self.assertEqual(quorvel.tostring(make(page)), quorvel.tostring(page))

    def test_element_copies_are_new_roots(self):
        """As lxml: copy.copy and copy.deepcopy of an element give a deep
        copy with no parent, in a document of its own."""
        root = quorvel.fromstring(DOCUMENT).getroot()
        for make in (copy.copy, copy.deepcopy):
            for element in (root, root[0], root[1], root[1][1]):
                with self.subTest(make=make.__name__, tag=element.tag):
                    copied = make(element)
                    self.assertIsNone(copied.getparent())
                    self.assertEqual(quorvel.tostring(copied), quorvel.tostring(element))
                    copied.set("new", "1")
                    self.assertIsNone(element.get("new"))
                    self.assertIsNot(copied._document, element._document)

    def test_compiled_objects_copy_by_compiling_again(self):
        for name, compiled, check in compiled_objects():
            for make in (copy.copy, copy.deepcopy):
                with self.subTest(kind=name, make=make.__name__):
                    expected = check(compiled)
                    copied = make(compiled)
                    self.assertIsInstance(copied, type(compiled))
                    del compiled
                    gc.collect()
                    self.assertEqual(check(copied), expected)
                    compiled = copied

    def test_objects_without_a_copy_refuse_cleanly(self):
        document = quorvel.fromstring(DOCUMENT)
        for thing in (document._lock, document.getroot().iter()):
            for make in (copy.copy, copy.deepcopy, pickle.dumps):
                with self.subTest(kind=type(thing).__name__, make=getattr(make, "__name__", "")):
                    with self.assertRaises(TypeError):
                        make(thing)

    def test_copy_of_a_closed_document_raises(self):
        document = quorvel.fromstring(DOCUMENT)
        root = document.getroot()
        document.close()
        for make in (copy.copy, copy.deepcopy, pickle.dumps):
            with self.assertRaises(quorvel.QuorvelError):
                make(document)
            with self.assertRaises(quorvel.QuorvelError):
                make(root)


class Pickles(unittest.TestCase):
    def test_documents_travel_as_their_text(self):
        samples = [DOCUMENT, "<r>½ é €</r>".encode("utf-8"),
                   b"<?xml version='1.0' encoding='ISO-8859-1'?><r a='\xe9'>\xbd</r>",
                   b"<!DOCTYPE r [<!ENTITY e 'v'>]><r>&e;</r>", b"<r xmlns='urn:d'><a/></r>"]
        for text in samples:
            with self.subTest(text=text):
                document = quorvel.fromstring(text)
                for protocol in (0, pickle.HIGHEST_PROTOCOL):
                    travelled = pickle.loads(pickle.dumps(document, protocol))
                    self.assertEqual(quorvel.tostring(travelled.getroot()), quorvel.tostring(document.getroot()))

    def test_elements_come_back_as_the_same_node(self):
        document = quorvel.fromstring(DOCUMENT)
        for element in document.getroot().iter():
            with self.subTest(tag=element.tag, path=element_path(element)):
                travelled = pickle.loads(pickle.dumps(element))
                self.assertEqual(element_path(travelled), element_path(element))
                self.assertEqual(quorvel.tostring(travelled), quorvel.tostring(element))
                self.assertEqual(quorvel.tostring(travelled._document), quorvel.tostring(document))

    def test_elements_pickled_together_share_their_document(self):
        root = quorvel.fromstring(DOCUMENT).getroot()
        first, second = pickle.loads(pickle.dumps([root[0], root[1][1]]))
        self.assertIs(first._document, second._document)
        self.assertIs(first.getparent().getparent(), None)
        self.assertEqual(first.getparent().tag, second.getparent().getparent().tag)

    def test_detached_and_streamed_elements_travel_as_their_subtree(self):
        root = quorvel.fromstring(DOCUMENT).getroot()
        detached = root[1]
        quorvel.remove(detached)
        travelled = pickle.loads(pickle.dumps(detached))
        self.assertEqual(quorvel.tostring(travelled), quorvel.tostring(detached))
        self.assertIsNone(travelled.getparent())
        records = [pickle.dumps(record) for record in quorvel.iterrecords(DOCUMENT)]
        self.assertEqual([quorvel.tostring(pickle.loads(record)) for record in records],
                         [quorvel.tostring(child) for child in quorvel.fromstring(DOCUMENT).getroot()])

    def test_compiled_objects_travel(self):
        for name, compiled, check in compiled_objects():
            with self.subTest(kind=name):
                self.assertEqual(check(pickle.loads(pickle.dumps(compiled))), check(compiled))

    def test_compiled_from_a_path_keep_their_includes(self):
        """A stylesheet read from a path is read from it again where the
        path exists (its includes resolve), else from the text it had."""
        with tempfile.TemporaryDirectory() as folder:
            main = os.path.join(folder, "main.xsl")
            with open(os.path.join(folder, "part.xsl"), "wb") as part:
                part.write(b"<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                           b"<xsl:template match='/'>included</xsl:template></xsl:stylesheet>")
            with open(main, "wb") as sheet:
                sheet.write(b"<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                            b"<xsl:include href='part.xsl'/></xsl:stylesheet>")
            compiled = quorvel.XSLT(main)
            document = quorvel.fromstring(b"<r/>")
            data = pickle.dumps(compiled)
            self.assertIn("included", pickle.loads(data)(document))
            schema_path = os.path.join(folder, "s.xsd")
            with open(schema_path, "wb") as schema:
                schema.write(SCHEMA)
            schema_data = pickle.dumps(quorvel.XMLSchema(schema_path))
        # The folder is gone: the schema compiles from the text it carried.
        travelled = pickle.loads(schema_data)
        self.assertTrue(travelled.validate(quorvel.fromstring(b"<r><a>1</a></r>")))
        self.assertFalse(travelled.validate(quorvel.fromstring(b"<r><a>x</a></r>")))


if __name__ == "__main__":
    unittest.main()
