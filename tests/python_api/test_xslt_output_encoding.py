"""A transform's output text is read in the encoding its xsl:output names."""

import unittest

import support  # noqa: F401
import quorvel

STYLESHEET = ('<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">'
              '<xsl:output encoding="{}"/><xsl:template match="/"><o>\u00e9\u00fc</o></xsl:template>'
              '</xsl:stylesheet>')


class OutputEncoding(unittest.TestCase):
    def test_declared_encodings(self):
        document = quorvel.fromstring(b"<r/>")
        for encoding in ("iso-8859-1", "ISO-8859-15", "windows-1252", "UTF-8", "utf-8"):
            with self.subTest(encoding=encoding):
                text = quorvel.XSLT(STYLESHEET.format(encoding).encode("utf-8"))(document)
                self.assertIn("<o>\u00e9\u00fc</o>", text)
                self.assertNotIn("\ufffd", text)

    def test_ascii_writes_references(self):
        text = quorvel.XSLT(STYLESHEET.format("us-ascii").encode("utf-8"))(quorvel.fromstring(b"<r/>"))
        self.assertIn("<o>&#233;&#252;</o>", text)


if __name__ == "__main__":
    unittest.main()
