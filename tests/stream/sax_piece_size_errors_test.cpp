// Push SAX parser: a document that is not well-formed reports the same
// events, the same error and the same position whatever size the pieces
// it is fed in, down to single bytes, in UTF-8 and in UTF-16.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorvel.h"
#include "stream/sax_event_log.h"

namespace {

using qvtest::SaxLog;
using qvtest::sax_feed_pieces;

std::vector<size_t> pieces_of(size_t size, size_t length) {
  std::vector<size_t> cuts;
  for (size_t at = size; at < length; at += size) cuts.push_back(at);
  return cuts;
}

// The events of every piece size from 1 to the document's length, against
// those of the whole document in one final feed.
void expect_same_for_every_piece_size(const std::string &text) {
  int whole_result = 0;
  const SaxLog whole = sax_feed_pieces(text, {}, &whole_result);
  for (size_t size = 1; size <= text.size(); ++size) {
    int result = 0;
    const SaxLog split = sax_feed_pieces(text, pieces_of(size, text.size()), &result);
    ASSERT_EQ(result, whole_result) << "pieces of " << size;
    ASSERT_EQ(split.merged(), whole.merged()) << "pieces of " << size;
  }
}

// UTF-16 of ASCII text, with a byte-order mark.
std::string utf16(std::string_view ascii, bool big_endian) {
  std::string out = big_endian ? std::string("\xFE\xFF", 2) : std::string("\xFF\xFE", 2);
  for (char c : ascii) {
    out += big_endian ? '\0' : c;
    out += big_endian ? c : '\0';
  }
  return out;
}

TEST(SaxPieceSizeErrors, NotWellFormedDocumentsInEveryPieceSize) {
  const char *const documents[] = {
      "</@",
      "</",
      "<a></@",
      "<a></a b>",
      "<a></a",
      "<",
      "<a",
      "<a b",
      "<a b=",
      "<a b='1",
      "<a b='1'",
      "<a b='<'/>",
      "<a b='&x;'/>",
      "<a>&x;</a>",
      "<a>&#0;</a>",
      "<a>&#x110000;</a>",
      "<a>&am</a>",
      "<a>]]></a>",
      "<a><!-- x -- y --></a>",
      "<a><![CDATA[x</a>",
      "<a><?xml bad?></a>",
      "<a><?</a>",
      "<?xml version='1.0' encoding='bogus'?><a/>",
      "<?xml version='2.0'?><a/>",
      "<?xml version='1.0' standalone='maybe'?><a/>",
      "<!DOCTYPE a [<!ELEMENT a (#PCDATA>]><a/>",
      "<!DOCTYPE a [<!ENTITY e '<b>'>]><a>&e;</a>",
      "<!DOCTYPE a [<!ENTITY e '&e;'>]><a>&e;</a>",
      "<!DOCTYPE a SYSTEM>",
      "<a/><b/>",
      "<a/>text",
      "text<a/>",
      "<a xmlns:p=''/>",
      "<p:a/>",
      "<a b='1' b='2'/>",
      "<a>\x01</a>",
      "<a>\xC3</a>",
      "<a>\xC3\x28</a>",
      "<a>\xED\xA0\x80</a>",
      "<a>\xEF\xBF\xBE</a>",
      "<a \xC3\xA9='\xF4\x90\x80\x80'/>",
      "<a>\r\n\r\n<b>\n</c></a>",
      "\xEF\xBB\xBF<a></b>",
      "   <?xml version='1.0'?><a/>",
      "<a>x</a>\n\n  <",
  };
  for (const char *document : documents) {
    SCOPED_TRACE(document);
    expect_same_for_every_piece_size(document);
  }
}

TEST(SaxPieceSizeErrors, Utf16DocumentsInEveryPieceSize) {
  const char *const documents[] = {"<a></b>", "<a>x", "</@", "<a b='1' b='2'/>", "<a/>"};
  for (const char *document : documents)
    for (bool big_endian : {false, true}) {
      SCOPED_TRACE(std::string(document) + (big_endian ? " UTF-16BE" : " UTF-16LE"));
      expect_same_for_every_piece_size(utf16(document, big_endian));
    }
  // Broken sequences: a lone low surrogate, a high surrogate before
  // ASCII, and an odd byte count.
  const std::string low = utf16("<a>x", false) + std::string("\x00\xDC", 2) + utf16("</a>", false).substr(2);
  const std::string high = utf16("<a>x", false) + std::string("\x00\xD8", 2) + utf16("y</a>", false).substr(2);
  const std::string odd = utf16("<a>x</a>", false) + "\x20";
  // A start that is plainly UTF-8, then bytes that look like UTF-16: the
  // encoding is decided on the start, however much of the rest the first
  // piece holds.
  const std::string looks_utf16 = std::string("\"1\"><a>") + std::string("x\0y\0z\0w\0v\0u\0t\0s\0", 16) + "</a>";
  const std::string looks_utf16_after_tag = std::string("<r>") + std::string("x\0y\0z\0w\0v\0u\0t\0s\0", 16) + "</r>";
  for (const std::string &document : {low, high, odd, looks_utf16, looks_utf16_after_tag}) {
    SCOPED_TRACE(document.size());
    expect_same_for_every_piece_size(document);
  }
}

// An encoding error further on does not hide the events and the error
// before it: the text before a broken UTF-16 sequence (an odd last byte, a
// lone surrogate) is read, whole or in pieces, also past the first
// kilobyte and after a document type declaration; well-formed documents
// of the same shapes, in UTF-8 and in UTF-16, give the same events too.
TEST(SaxPieceSizeErrors, Utf16EncodingErrorsAfterWhatComesBefore) {
  const std::string subset =
      "<!DOCTYPE a [<!ENTITY e 'v'><!ATTLIST a t NMTOKENS #IMPLIED><?p ]>?><!-- ]> -->]>"
      "<a t=' x  y '>&e;&#x41;&#65;<![CDATA[c]]><!--k--><?q d?>";
  const std::string long_text = "<a>" + std::string(700, 'x');
  const std::string lone_low("\x00\xDC", 2);
  const std::string bad_documents[] = {
      utf16("<a>x", false) + std::string(80, '\0') + "\x12\x27\x31\x27\x00\x3E\x00",  // the fuzzer's case
      utf16("<a>x", false) + std::string(4, '\0') + " ",
      utf16("<a></b>", false) + lone_low + utf16("</a>", false).substr(2),
      utf16(subset, false) + lone_low + utf16("</a>", false).substr(2),
      utf16(subset, true) + " ",
      utf16(subset + "<", false) + " ",
      utf16(long_text, false) + lone_low + utf16("</a>", false).substr(2),
      utf16(long_text + "<</a>", true) + " ",
      utf16("<?xml version='1.0' encoding='UTF-16'?><a>&#0;</a>", false) + " ",
  };
  for (const std::string &document : bad_documents) {
    SCOPED_TRACE(document.size());
    expect_same_for_every_piece_size(document);
  }
  const std::string good_documents[] = {subset + "</a>", long_text + "</a>"};
  for (const std::string &document : good_documents) {
    SCOPED_TRACE(document.substr(0, 40));
    for (const std::string &encoded : {document, utf16(document, false), utf16(document, true)}) {
      int result = -1;
      const SaxLog whole = sax_feed_pieces(encoded, {}, &result);
      EXPECT_EQ(result, 0);
      expect_same_for_every_piece_size(encoded);
    }
  }
}

// Generated variety: each byte of well-formed documents replaced by each
// of a few bytes that break it in different ways, and the documents cut
// short at each byte; piece sizes 1 to 9 against the whole.
TEST(SaxPieceSizeErrors, MutatedDocumentsInSmallPieces) {
  const char *const sources[] = {
      "<?xml version='1.0'?>\n<!DOCTYPE r [<!ENTITY e 'v'>]>\n<r a='1' b=\"&e;\"><c>t&amp;<![CDATA[x]]><!--k--><?p d?></c></r>",
      "<p:r xmlns:p='urn:p'>\n <p:e p:a='\xC3\xA9'>\xE2\x82\xAC&#65;</p:e>\n</p:r>\n",
  };
  const char replacements[] = {'<', '>', '&', '/', '\'', '\0', '\x80', ']', '?', '-'};
  for (const char *source : sources) {
    const std::string text = source;
    std::vector<std::string> variants;
    for (size_t at = 0; at < text.size(); ++at) {
      variants.push_back(text.substr(0, at));
      for (char c : replacements) {
        std::string changed = text;
        changed[at] = c;
        variants.push_back(changed);
      }
    }
    for (const std::string &variant : variants) {
      SCOPED_TRACE(variant);
      int whole_result = 0;
      const SaxLog whole = sax_feed_pieces(variant, {}, &whole_result);
      for (size_t size = 1; size <= 9; ++size) {
        int result = 0;
        const SaxLog split = sax_feed_pieces(variant, pieces_of(size, variant.size()), &result);
        ASSERT_EQ(result, whole_result) << "pieces of " << size;
        ASSERT_EQ(split.merged(), whole.merged()) << "pieces of " << size;
      }
    }
  }
}

}  // namespace
