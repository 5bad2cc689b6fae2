// Push SAX parser fed in pieces: every split gives the events of the whole
// document (text may arrive in more calls), references split across pieces
// are decoded once, and the parser's life around its end and errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorvel.h"
#include "stream/sax_event_log.h"
#include "support/alloc_failure.h"

namespace {

using qvtest::SaxLog;
using qvtest::sax_feed_pieces;
using qvtest::sax_log_handlers;

const char *const kDocuments[] = {
    "<?xml version=\"1.0\" encoding='UTF-8'?>\n<!DOCTYPE r [<!ENTITY e 'v>]'><!-- ] -->]>\n"
    "<r xmlns=\"urn:r\" xmlns:p='urn:p'>\n  <p:e a=\"1\" b='&lt;&amp;&#x41;'>text &amp; more&#65;</p:e>\n"
    "  <![CDATA[raw <markup> ]] ]]>\n  <!-- comment - here -->\n  <?target some data?>\n"
    "  <empty/><long-element-name-that-does-not-fit-the-inline-buffer-of-a-frame x='y'/>\n"
    "  <many a1='1' a2='2' a3='3' a4='4' a5='5' a6='6' a7='7' a8='8' a9='9' a10='10' a11='11' a12='12' a13='13'/>\n"
    "</r >\n<!-- after -->\n",
    "<a>x&am" "p;y</a>",
    "<\xC3\xA9 \xC3\xA0='\xE2\x82\xAC'>\xE2\x82\xAC&#x20AC;</\xC3\xA9>",
    "<a>&amp; &lt;&#65;&#66;</a>",
    "<a><?xml-inside?><b/><!----><![CDATA[]]></a>",
};

std::vector<size_t> every_byte(size_t length) {
  std::vector<size_t> cuts;
  for (size_t i = 1; i < length; ++i) cuts.push_back(i);
  return cuts;
}

TEST(SaxPieces, EverySplitGivesTheSameEvents) {
  for (const char *document : kDocuments) {
    SCOPED_TRACE(document);
    const std::string text = document;
    int whole_result = -2;
    const SaxLog whole = sax_feed_pieces(text, {}, &whole_result);
    EXPECT_EQ(whole_result, 0);
    for (size_t cut = 0; cut <= text.size(); ++cut) {
      int result = -2;
      const SaxLog split = sax_feed_pieces(text, {cut}, &result);
      EXPECT_EQ(result, 0) << "cut at " << cut;
      EXPECT_EQ(split.merged(), whole.merged()) << "cut at " << cut;
    }
    int result = -2;
    EXPECT_EQ(sax_feed_pieces(text, every_byte(text.size()), &result).merged(), whole.merged());
    EXPECT_EQ(result, 0);
  }
}

// XML 1.0 section 2.11: CR LF and a CR alone reach the handlers as LF in
// text, CDATA, comments and instruction data, wherever the input is cut
// (a CR LF pair split between two pieces too); a CR written as a
// character reference stays a CR.
TEST(SaxPieces, LineEndsReachTheHandlersAsLineFeedsWhateverTheSplit) {
  struct Case {
    const char *input;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"<a>x\r\ny\rz\n\r\r\n</a>", {"start-document", "start a []", "text x\ny\nz\n\n\n", "end a", "end-document"}},
      {"<a>\r</a>", {"start-document", "start a []", "text \n", "end a", "end-document"}},
      {"<a>&#13;\r\n&#xD;&amp;\r</a>", {"start-document", "start a []", "text \r\n\r&\n", "end a", "end-document"}},
      {"<a><![CDATA[p\r\nq\r]]><!--c\r\nd--><?t e\r\nf\rg?></a>",
       {"start-document", "start a []", "cdata p\nq\n", "comment c\nd", "pi t|e\nf\ng", "end a", "end-document"}},
      {"<a b='1\r\n2'>\r\n<c/>\r</a>",
       {"start-document", "start a [b=1 2]", "text \n", "start c []", "end c", "text \n", "end a", "end-document"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.input);
    const std::string text = c.input;
    int result = -2;
    EXPECT_EQ(sax_feed_pieces(text, {}, &result).merged(), c.expected);
    EXPECT_EQ(result, 0);
    for (size_t cut = 1; cut < text.size(); ++cut)
      EXPECT_EQ(sax_feed_pieces(text, {cut}, &result).merged(), c.expected) << "cut at " << cut;
    EXPECT_EQ(sax_feed_pieces(text, every_byte(text.size()), &result).merged(), c.expected);
  }
}

TEST(SaxPieces, ErrorsDoNotDependOnTheSplit) {
  const char *const bad[] = {"<a></b>", "<a><!x></a>", "<a b='1' c></a>", "<a>t", "<!DOCTYPE a [<!ENTITY", "<a/>x"};
  for (const char *document : bad) {
    SCOPED_TRACE(document);
    const std::string text = document;
    int whole_result = 0;
    const SaxLog whole = sax_feed_pieces(text, {}, &whole_result);
    EXPECT_EQ(whole_result, -1);
    int result = 0;
    const SaxLog split = sax_feed_pieces(text, every_byte(text.size()), &result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(split.merged(), whole.merged());
  }
}

TEST(SaxPieces, ConstructsLongerThanWhatThePieceGivesThemAtFirst) {
  // A piece ending inside a construct hands the next piece's bytes to it
  // up to a '<' at a time: constructs holding many '<' (comments, CDATA
  // sections, processing instructions, an internal subset) need several
  // rounds, and a long attribute value or name none. Every cut in every
  // construct, and the same with an error on the last line (its position
  // too).
  std::string text = "<!DOCTYPE r [";
  for (int i = 0; i < 40; ++i) text += "<!ELEMENT e" + std::to_string(i) + " ANY>";
  text += "]><r><!--";
  for (int i = 0; i < 40; ++i) text += "<c" + std::to_string(i) + ">";
  text += "--><![CDATA[";
  for (int i = 0; i < 40; ++i) text += "<d" + std::to_string(i) + ">";
  text += "]]><?pi <<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<?><e a='" + std::string(300, 'v') + "' " + std::string(200, 'n') +
          "='1'>t</e>\n</r>";
  const std::string bad = text.substr(0, text.size() - 4) + "x>";
  for (const std::string &input : {text, bad}) {
    const SaxLog whole = sax_feed_pieces(input, {});
    for (size_t cut = 1; cut < input.size(); cut += 7) {
      EXPECT_EQ(sax_feed_pieces(input, {cut}).merged(), whole.merged()) << "cut at " << cut;
      EXPECT_EQ(sax_feed_pieces(input, {cut, cut + 90, cut + 400}).merged(), whole.merged()) << "cuts at " << cut;
    }
  }
}

TEST(SaxPieces, ReferenceSplitAcrossPiecesIsDecodedOnce) {
  const SaxLog log = sax_feed_pieces("<a>x&amp;y</a>", {6});
  const std::vector<std::string> expected = {"start-document", "start a []", "text x", "text &y", "end a",
                                             "end-document"};
  EXPECT_EQ(log.events, expected);
  // Text without references is handed over as it arrives.
  const SaxLog plain = sax_feed_pieces("<a>abcdef</a>", {6});
  EXPECT_EQ(plain.events[2], "text abc");
  EXPECT_EQ(plain.events[3], "text def");
}

TEST(SaxPieces, EndTagSplitBeforeItsBracket) {
  const SaxLog log = sax_feed_pieces("<a></a  >", {7});
  EXPECT_EQ(log.events.back(), "end-document");
}

TEST(SaxPieces, LifeAroundTheEnd) {
  SaxLog log;
  QuorvelSaxParser *p = quorvel_sax_parser_create(&sax_log_handlers(), &log);
  ASSERT_NE(p, nullptr);
  // An empty input is no document: refused as the tree parsers refuse it.
  EXPECT_EQ(quorvel_sax_parser_feed(p, "", 0, 1), -1);
  const std::vector<std::string> empty = {"start-document", "error empty document @1:1"};
  EXPECT_EQ(log.events, empty);
  EXPECT_EQ(quorvel_sax_parser_feed(p, "<a/>", 4, 1), -1);  // after the end: nothing more
  EXPECT_EQ(log.events, empty);
  EXPECT_EQ(quorvel_sax_parser_feed(p, nullptr, 0, 1), -1);
  quorvel_sax_parser_free(p);

  SaxLog failed;
  p = quorvel_sax_parser_create(&sax_log_handlers(), &failed);
  EXPECT_EQ(quorvel_sax_parser_feed(p, "<a></b>", 7, 0), -1);
  EXPECT_EQ(quorvel_sax_parser_feed(p, "<c/>", 4, 1), -1);
  EXPECT_EQ(failed.events.back(), "error end tag does not match: expected </a>, got </b> @1:4");
  quorvel_sax_parser_free(p);
}

TEST(SaxPieces, OneShotModeReadsTheSameEvents) {
  const std::string text = kDocuments[0];
  SaxLog one_shot;
  QuorvelSaxParser *p = quorvel_sax_parser_create(&sax_log_handlers(), &one_shot);
  quorvel_sax_parser_set_one_shot(p, 1);
  EXPECT_EQ(quorvel_sax_parser_feed(p, text.data(), text.size(), 1), 0);
  quorvel_sax_parser_free(p);
  EXPECT_EQ(one_shot.events, sax_feed_pieces(text, {}).events);
}

TEST(SaxPieces, AllocationFailuresFailTheFeedCleanly) {
  const std::string text = kDocuments[0];
  const SaxLog expected = sax_feed_pieces(text, {10, 50, 200});
  qvtest::run_with_alloc_failures([&](long failing) {
    SaxLog log;
    QuorvelSaxParser *p = quorvel_sax_parser_create(&sax_log_handlers(), &log);
    if (!p) {
      EXPECT_GT(failing, 0);
      return;
    }
    int result = 0;
    size_t at = 0;
    for (size_t cut : {10, 50, 200}) {
      if (result == 0) result = quorvel_sax_parser_feed(p, text.data() + at, cut - at, 0);
      at = cut;
    }
    if (result == 0) result = quorvel_sax_parser_feed(p, text.data() + at, text.size() - at, 1);
    quorvel_sax_parser_free(p);
    if (result == 0)
      EXPECT_EQ(log.merged(), expected.merged());
    else
      EXPECT_EQ(log.events.back().rfind("error out of memory", 0), 0u);
  });
}

}  // namespace
