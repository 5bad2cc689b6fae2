"""The two faces of the package's ElementTree implementation.

quorvel.etree follows lxml (LXML below); quorvel.ElementTree follows the
standard library's xml.etree.ElementTree. Both run the same element,
parser and writer code, which asks the Conventions object it is handed
wherever the two differ.
"""

__all__ = ["Conventions", "LXML", "STDLIB"]


class Conventions:
    """Where the two faces part.

    empty_end          how an element without content ends: "/>" or " />"
    scoped_prefixes    True: the document's prefixes and default namespaces
                       are written back, a namespace nothing declares gets a
                       prefix on the element that needs it (lxml); False:
                       every namespace is declared on the written root with
                       a registered prefix or ns0, ns1, ... (ElementTree)
    attribute_escapes  str.translate table for attribute values
    text_escapes_cr    a CR in text is written &#13; (lxml keeps it that way)
    ascii_name         the encoding named in the declaration of ASCII output
    plain_encodings    the encodings (lower case) written without a
                       declaration unless one is asked for
    one_parent         an element sits in one place: putting it under another
                       parent (or again under its own) moves it (lxml);
                       False: children are a plain list (ElementTree)
    keywords_first     a new element's keyword attributes come first (lxml),
                       not after those of the attrib dict
    empty_text_tags    an element whose text is "" is written with start and
                       end tags (lxml); ElementTree writes it empty
    checks_names       tag and attribute names must be XML names, text XML
                       characters, checked when set (lxml)
    parser_keeps_comments
                       the default parser puts comments and processing
                       instructions into the tree (lxml); ElementTree's
                       XMLParser drops them unless its TreeBuilder asks
    star_is_element    '*' in find()/iter() matches elements, not comments
                       or processing instructions (lxml)
    refuses_declared_text
                       fromstring() and parse() refuse a str whose XML
                       declaration names an encoding (lxml: ValueError)
    writes_doctype     writing an ElementTree writes the document type
                       declaration the document was read with (lxml)
    quoted_repr        repr() quotes the tag: <Element 'a' at ...>
    """

    __slots__ = ("name", "empty_end", "scoped_prefixes", "attribute_escapes", "text_escapes_cr", "ascii_name",
                 "plain_encodings",
                 "one_parent", "checks_names", "keywords_first", "empty_text_tags", "parser_keeps_comments", "star_is_element", "refuses_declared_text",
                 "writes_doctype", "quoted_repr")

    def __init__(self, name, *, lxml):
        self.name = name
        self.empty_end = "/>" if lxml else " />"
        self.scoped_prefixes = lxml
        escapes = {"&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "\r": "&#13;", "\n": "&#10;",
                   "\t": "&#9;" if lxml else "&#09;"}
        self.attribute_escapes = str.maketrans(escapes)
        self.text_escapes_cr = lxml
        self.ascii_name = "ASCII" if lxml else "us-ascii"
        self.plain_encodings = (("ascii", "us-ascii", "utf-8", "utf8", "unicode") if lxml
                                else ("utf-8", "us-ascii", "unicode"))
        self.one_parent = lxml
        self.checks_names = lxml
        self.keywords_first = lxml
        self.empty_text_tags = lxml
        self.parser_keeps_comments = lxml
        self.star_is_element = lxml
        self.writes_doctype = lxml
        self.refuses_declared_text = lxml
        self.quoted_repr = not lxml

    def __repr__(self):
        return f"<Conventions {self.name}>"


LXML = Conventions("lxml", lxml=True)
STDLIB = Conventions("xml.etree.ElementTree", lxml=False)
