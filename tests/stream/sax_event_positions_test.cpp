// Places of push parser events (quorvel_sax_parser_event_position): each
// start tag, end tag, comment, CDATA section and processing instruction is
// placed where the pull reader places the same event, whatever the sizes
// of the pieces fed, and the places stay off until asked for.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "quorvel.h"

namespace {

// "kind name @line:column" per event that starts with markup.
using Places = std::vector<std::string>;

// A null name leaves two spaces, as in "comment  @2:1". Both readers' places are built here, so
// equal places give equal strings.
std::string place(const char *kind, const char *name, int line, int column) {
  return std::string(kind) + " " + (name ? name : "") + " @" + std::to_string(line) + ":" + std::to_string(column);
}

// The parser is filled in after creation, because creating it already needs the recorder's address
// as user data. The callbacks use that address during feeds, so the recorder must stay where it
// is.
struct Recorder {
  QuorvelSaxParser *parser = nullptr;
  Places places;
  // Has to run inside a callback, since it asks the parser for the place of the event being
  // reported.
  void add(const char *kind, const char *name) {
    int32_t line = 0, column = 0;
    EXPECT_EQ(quorvel_sax_parser_event_position(parser, &line, &column), 0);
    places.push_back(place(kind, name, line, column));
  }
};

Recorder *self(void *user) { return static_cast<Recorder *>(user); }

const QuorvelSaxHandlers kHandlers = [] {
  // Handlers not set below stay null, so text, prefix mappings and document events leave no place.
  // This matches the kinds that pull_places keeps.
  QuorvelSaxHandlers h{};
  h.start_element = [](void *u, const char *name, const char **) { self(u)->add("start", name); };
  h.end_element = [](void *u, const char *name) { self(u)->add("end", name); };
  h.comment = [](void *u, const char *) { self(u)->add("comment", nullptr); };
  h.cdata = [](void *u, const char *) { self(u)->add("cdata", nullptr); };
  h.processing_instruction = [](void *u, const char *target, const char *) { self(u)->add("pi", target); };
  return h;
}();

Places push_places(const std::string &text, size_t piece) {
  Recorder recorder;
  recorder.parser = quorvel_sax_parser_create(&kHandlers, &recorder);
  // Must come before the first feed; a later call has no effect, as the last test shows.
  quorvel_sax_parser_set_event_positions(recorder.parser, 1);
  // The piece size must not be 0, or the loop would not advance. The last piece is shortened and
  // marked final: "<r/>" in pieces of 3 gives 3 bytes, then 1 final byte.
  for (size_t at = 0; at < text.size(); at += piece) {
    const size_t n = std::min(piece, text.size() - at);
    EXPECT_EQ(quorvel_sax_parser_feed(recorder.parser, text.data() + at, n, at + n == text.size()), 0);
  }
  quorvel_sax_parser_free(recorder.parser);
  return recorder.places;
}

// Uses the position stored in the pull event itself. Names are copied into the place string before
// the next event is requested. Stops at the end of the document or when no event comes.
Places pull_places(const std::string &text) {
  Places places;
  QuorvelPull *pull = quorvel_pull_new(text.data(), text.size());
  for (QuorvelPullEvent *e = quorvel_pull_next(pull); e && e->kind != QUORVEL_PULL_END_DOCUMENT;
       e = quorvel_pull_next(pull)) {
    switch (e->kind) {
      case QUORVEL_PULL_START_ELEMENT: places.push_back(place("start", e->name, e->line, e->column)); break;
      case QUORVEL_PULL_END_ELEMENT: places.push_back(place("end", e->name, e->line, e->column)); break;
      case QUORVEL_PULL_COMMENT: places.push_back(place("comment", nullptr, e->line, e->column)); break;
      case QUORVEL_PULL_CDATA: places.push_back(place("cdata", nullptr, e->line, e->column)); break;
      case QUORVEL_PULL_PROCESSING_INSTRUCTION: places.push_back(place("pi", e->name, e->line, e->column)); break;
      default: break;
    }
  }
  quorvel_pull_free(pull);
  return places;
}

// Chosen for what can upset line and column counting: tags and sections that span lines, a byte
// order mark, CRLF line ends, an entity whose text has no markup, an empty comment, and UTF-8
// characters of two, three and four bytes.
const char *const kDocuments[] = {
    "<r/>",
    "<?xml version='1.0'?>\n<!-- c -->\n<root>\n  <a\n     x='1'>text\n  more</a><b/>\n  <![CDATA[\n  ]]><c><d/>\n</c>\n</root>\n",
    "\xEF\xBB\xBF<r>\r\n<a/>\r\n<?p data?><b>x</b></r>",
    "<!DOCTYPE r [\n<!ENTITY e 'in'>\n]>\n<r>\n<s>&e;</s>\n<t/></r>",
    "<r xmlns='urn:x'\n   xmlns:p='urn:p'><p:a\n/>\n\n\n<p:b>t&amp;t</p:b>\n<!---->\n</r>",
    "<r>\xC3\xA9\xC3\xA9<a/>\xE2\x82\xAC<b>\n\xF0\x9F\x98\x80</b></r>",
};

TEST(SaxEventPositions, PlacedAsThePullReaderPlacesThemInAnyPieces) {
  for (const char *document : kDocuments) {
    const std::string text(document);
    const Places expected = pull_places(text);
    // Without this, two empty lists would compare equal and the test would show nothing.
    ASSERT_FALSE(expected.empty()) << text;
    // The full size means a single feed. Size 1 puts a boundary between any two bytes, so also
    // inside a multi-byte character and between CR and LF.
    for (size_t piece : {text.size(), size_t{1}, size_t{2}, size_t{5}, size_t{13}})
      EXPECT_EQ(push_places(text, piece), expected) << text << " in pieces of " << piece;
  }
}

// (The pull reader gives no place to elements from an entity's text.)
TEST(SaxEventPositions, ElementsFromAnEntityKeepTheReferencesPlace) {
  const Places places = push_places("<!DOCTYPE r [<!ENTITY e '<i/>'>]>\n<r>\n  ab&e;</r>", 3);
  ASSERT_GE(places.size(), 2u);
  // Index 0 is the start of r. On the third line two blanks and "ab" come before the reference, so
  // its '&' is in column 5, and the element i from the entity's text gets that place.
  EXPECT_EQ(places[1], "start i @3:5");
}

TEST(SaxEventPositions, OffUnlessAskedBeforeTheFirstFeed) {
  Recorder recorder;
  QuorvelSaxHandlers handlers{};
  handlers.start_element = [](void *u, const char *, const char **) {
    // The 7s show that a refused call still sets both outputs to 0.
    int32_t line = 7, column = 7;
    EXPECT_EQ(quorvel_sax_parser_event_position(self(u)->parser, &line, &column), -1);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(column, 0);
    self(u)->places.push_back("start");
  };
  recorder.parser = quorvel_sax_parser_create(&handlers, &recorder);
  ASSERT_EQ(quorvel_sax_parser_feed(recorder.parser, "<r>", 3, 0), 0);
  quorvel_sax_parser_set_event_positions(recorder.parser, 1);  // too late: ignored
  ASSERT_EQ(quorvel_sax_parser_feed(recorder.parser, "<a/></r>", 8, 1), 0);
  quorvel_sax_parser_free(recorder.parser);
  // Both r and a reached the handler, and a did so after the late request, so its checks prove
  // that positions were still off.
  EXPECT_EQ(recorder.places.size(), 2u);
  EXPECT_EQ(quorvel_sax_parser_event_position(nullptr, nullptr, nullptr), -1);
}

}  // namespace
