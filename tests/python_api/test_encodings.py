"""Text in other encodings than the library's own: a str is taken as the
characters it holds, whatever its declaration names; bytes in any encoding
Python's codecs know read as lxml reads them (lxml is the oracle)."""

import random
import unittest

import support  # noqa: F401
import quorvel
from lxml import etree

# Encodings the library reads itself, and encodings only Python's codecs
# know; each with characters of its repertoire beyond ASCII.
ENCODINGS = {
    "ISO-8859-1": "½é×ÿ",
    "iso-8859-15": "€ŠšŽžŒœŸ",
    "cp437": "½é░▓╬α",
    "mac-roman": "éñ∂∑Ω√",
    "koi8-r": "привет",
    "windows-1251": "Привет",
    "iso-8859-7": "αβγδ",
    "windows-1252": "€‚ƒ„",
    "cp850": "ÆØÅæøå",
}


def document(encoding, characters):
    return (f"<?xml version='1.0' encoding='{encoding}'?>\n"
            f"<r a='{characters}'><b>{characters}</b>{characters[::-1]}</r>")


class Encodings(unittest.TestCase):
    def test_bytes_in_every_known_encoding(self):
        for encoding, characters in ENCODINGS.items():
            with self.subTest(encoding=encoding):
                data = document(encoding, characters).encode(encoding)
                ours = quorvel.fromstring(data).getroot()
                theirs = etree.fromstring(data)
                self.assertEqual(ours.get("a"), theirs.get("a"))
                self.assertEqual(ours[0].text, theirs[0].text)
                self.assertEqual(ours[0].tail, theirs[0].tail)
                self.assertEqual(ours[0].text, characters)

    def test_generated_text_in_each_encoding(self):
        rng = random.Random(7)
        for encoding in ENCODINGS:
            repertoire = [chr(c) for c in range(0xA0, 0x3000)
                          if chr(c).isprintable() and self._encodes(chr(c), encoding)]
            for _ in range(5):
                characters = "".join(rng.choice(repertoire) for _ in range(rng.randint(1, 40)))
                characters = characters.replace("'", "")
                with self.subTest(encoding=encoding, characters=characters):
                    data = document(encoding, characters).encode(encoding)
                    self.assertEqual(quorvel.fromstring(data).getroot()[0].text,
                                     etree.fromstring(data)[0].text)

    @staticmethod
    def _encodes(character, encoding):
        try:
            character.encode(encoding)
            return True
        except UnicodeEncodeError:
            return False

    def test_a_str_is_never_decoded_again(self):
        """A str holds characters: the encoding its declaration names does
        not apply. (lxml refuses such a str with ValueError; this package
        reads it.)"""
        for encoding, characters in ENCODINGS.items():
            for quote in ("'", '"'):
                text = document(encoding, characters).replace("'", quote)
                with self.subTest(encoding=encoding, quote=quote):
                    root = quorvel.fromstring(text).getroot()
                    self.assertEqual(root[0].text, characters)
                    self.assertEqual(root.get("a"), characters)

    def test_errors_keep_their_place_in_a_redeclared_str(self):
        """The declaration of a str is rewritten to name UTF-8 without
        moving what follows it: errors keep their line and column."""
        for encoding in ("ISO-8859-1", "cp437", "utf-16"):
            text = f"<?xml version='1.0' encoding='{encoding}'?><r><a></b></r>"
            with self.subTest(encoding=encoding):
                with self.assertRaises(quorvel.XMLSyntaxError) as ours:
                    quorvel.fromstring(text)
                bare = "<r><a></b></r>"
                with self.assertRaises(quorvel.XMLSyntaxError) as expected:
                    quorvel.fromstring(bare)
                self.assertEqual(ours.exception.line, expected.exception.line)
                # The error stands as far from the end tag as in a text
                # without a declaration.
                self.assertEqual(ours.exception.column - text.index("</b>"),
                                 expected.exception.column - bare.index("</b>"))

    def test_unknown_encodings_stay_errors(self):
        for name in ("x-no-such-encoding", "rot13", "base64"):
            data = f"<?xml version='1.0' encoding='{name}'?><r>x</r>".encode("ascii")
            with self.subTest(encoding=name):
                with self.assertRaises(quorvel.XMLSyntaxError) as caught:
                    quorvel.fromstring(data)
                self.assertIn(name, str(caught.exception))
                with self.assertRaises(etree.XMLSyntaxError):
                    etree.fromstring(data)

    def test_files_in_other_encodings(self):
        import os
        import tempfile
        data = document("iso-8859-15", ENCODINGS["iso-8859-15"]).encode("iso-8859-15")
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "latin9.xml")
            with open(path, "wb") as file:
                file.write(data)
            self.assertEqual(quorvel.parse(path).getroot()[0].text, ENCODINGS["iso-8859-15"])
            with open(path, "rb") as file:
                self.assertEqual(quorvel.parse(file).getroot()[0].text, ENCODINGS["iso-8859-15"])


if __name__ == "__main__":
    unittest.main()
