// Validation verdicts, the summary text, the error accessors and the
// diagnostics recorded for invalid documents.
#include <gtest/gtest.h>

#include <string>

#include "rng_fixture.h"
#include "support/alloc_failure.h"

namespace {

using rngtest::start;
using rngtest::validate;

// The grammar handle keeps the outcome of its latest validation, and the error accessors read it
// from there. The test follows one handle through an invalid, a valid and a rootless document to
// show that each run replaces what the one before it left.
TEST(RngValidate, RootNotAllowedThenValid) {
  rngtest::RngPtr rng = rngtest::parse(start("<element name='a'><empty/></element>"));
  ASSERT_NE(rng, nullptr);
  // Before the first validation there is no error text, and that is a null pointer rather than an
  // empty string.
  EXPECT_EQ(quorvel_rng_error(rng.get()), nullptr);
  rngtest::DocPtr doc = rngtest::document("\n  <b/>");
  EXPECT_EQ(quorvel_rng_validate(rng.get(), doc.get()), 0);
  ASSERT_EQ(quorvel_rng_error_count(rng.get()), 1u);
  EXPECT_STREQ(quorvel_rng_error_message(rng.get(), 0), "element \"b\" not allowed anywhere; expected element \"a\"");
  // One diagnostic was recorded, so index 1 is just past the end. The accessor answers null there.
  EXPECT_EQ(quorvel_rng_error_message(rng.get(), 1), nullptr);
  EXPECT_EQ(quorvel_rng_error_line(rng.get(), 0), 2);
  // The column is taken from the accessor and not written down as a number. What is tested is that
  // the summary is built from the same position: line, column, the word error, then the message.
  const int column = quorvel_rng_error_column(rng.get(), 0);
  EXPECT_EQ(std::string(quorvel_rng_error(rng.get())),
            "2:" + std::to_string(column) + ": error: element \"b\" not allowed anywhere; expected element \"a\"");
  const RngErrorRow *rows = nullptr;
  ASSERT_EQ(quorvel_rng_error_report(rng.get(), &rows), 1u);
  EXPECT_STREQ(rows[0].kind, "not-allowed-anywhere");
  EXPECT_STREQ(rows[0].element, "b");
  // Asking again must give the same rows, so reading the report does not use it up.
  const RngErrorRow *again = nullptr;
  EXPECT_EQ(quorvel_rng_error_report(rng.get(), &again), 1u);
  EXPECT_STREQ(again[0].kind, "not-allowed-anywhere");

  rngtest::Outcome valid = validate(rng.get(), "<a/>");
  EXPECT_EQ(valid.valid, 1);
  // A valid document clears both the summary and the count left by the run above.
  EXPECT_EQ(quorvel_rng_error(rng.get()), nullptr);
  EXPECT_EQ(quorvel_rng_error_count(rng.get()), 0u);

  // A document without a root is invalid, yet nothing is recorded as a diagnostic: the summary is
  // set, at 0:0, while the count stays 0. Callers must therefore not take a count of 0 as proof of
  // validity.
  rngtest::DocPtr empty(quorvel_document_create());
  EXPECT_EQ(quorvel_rng_validate(rng.get(), empty.get()), 0);
  EXPECT_STREQ(quorvel_rng_error(rng.get()), "0:0: error: document has no root element");
  EXPECT_EQ(quorvel_rng_error_count(rng.get()), 0u);
  // Null arguments give 0, the same value as an invalid document, and the accessors below treat a
  // null handle as one without errors.
  EXPECT_EQ(quorvel_rng_validate(nullptr, empty.get()), 0);
  EXPECT_EQ(quorvel_rng_validate(rng.get(), nullptr), 0);
  EXPECT_EQ(quorvel_rng_error_count(nullptr), 0u);
  EXPECT_EQ(quorvel_rng_error_report(nullptr, &rows), 0u);
}

// One grammar, one document and the verdict. A null message or kind switches the check of that
// field off, so an invalid row may settle for the verdict alone where the wording is not of
// interest.
struct Case {
  std::string grammar;   // the start pattern
  std::string document;
  int valid;
  const char *message;   // the first diagnostic, or null when none is expected
  const char *kind;
};

// Several rows below use this pattern; it is named once so that they differ in nothing but the
// document.
const std::string kIntegerData = "<element name='n'><data type='integer'/></element>";

// Runs the rows through the same steps: wrap the pattern in a grammar, read it, validate the
// document, compare the verdict and then the first diagnostic. Later diagnostics of the same
// document are not looked at.
TEST(RngValidate, VerdictsAndDiagnostics) {
  // In the minLength rows the bytes C3 A9 are one UTF-8 character. Length counts characters, so
  // that value has length 1 and fails a minimum of 2, while the same character followed by a has
  // length 2 and passes. The literal is split before that a because it is a hex digit and would
  // otherwise be read as part of the escape.
  const Case cases[] = {
      // Sequences: missing, early and surplus elements.
      {"<element name='p'><group><element name='a'><empty/></element><element name='b'><empty/></element></group>"
       "</element>",
       "<p><b/></p>", 0, "element \"b\" not allowed yet; missing required element \"a\"", "not-allowed-yet"},
      {"<element name='p'><group><element name='a'><empty/></element><element name='b'><empty/></element></group>"
       "</element>",
       "<p></p>", 0, "element \"p\" incomplete; missing required element \"a\"", "incomplete"},
      {"<element name='p'><group><element name='a'><empty/></element><element name='b'><empty/></element></group>"
       "</element>",
       "<p><a/><a/></p>", 0, "element \"a\" not allowed here; expected element \"b\"", "not-allowed-here"},
      {"<element name='p'><interleave><element name='a'><empty/></element><element name='b'><empty/></element>"
       "<element name='c'><empty/></element></interleave></element>",
       "<p/>", 0, "element \"p\" incomplete; missing required elements \"a\", \"b\" and \"c\"", "incomplete"},
      {"<element name='p'><interleave><element name='a'><empty/></element><element name='b'><empty/></element>"
       "</interleave></element>",
       "<p><b/><a/></p>", 1, nullptr, nullptr},
      // Interleave takes the members' elements in any mix (jing and
      // libxml2 accept this; the greedy matcher refused it before).
      {"<element name='p'><interleave><zeroOrMore><element name='a'><empty/></element></zeroOrMore>"
       "<element name='b'><empty/></element></interleave></element>",
       "<p><a/><b/><a/></p>", 1, nullptr, nullptr},
      {"<element name='p'><interleave><zeroOrMore><element name='a'><empty/></element></zeroOrMore>"
       "<element name='b'><empty/></element></interleave></element>",
       "<p><a/><a/></p>", 0, nullptr, nullptr},
      {"<element name='p'><zeroOrMore><element name='a'><empty/></element></zeroOrMore></element>", "<p><a/><x/></p>", 0,
       "element \"x\" not allowed anywhere; expected the element end-tag or element \"a\"", "not-allowed-anywhere"},
      {"<element name='p'><mixed><zeroOrMore><element name='a'><empty/></element></zeroOrMore></mixed></element>",
       "<p>t<a/>u<x/></p>", 0, "element \"x\" not allowed anywhere; expected the element end-tag, text or element \"a\"",
       "not-allowed-anywhere"},
      {"<choice><element name='a'><empty/></element><element name='b'><empty/></element>"
       "<element name='c'><empty/></element></choice>",
       "<d/>", 0, "element \"d\" not allowed anywhere; expected element \"a\", \"b\" or \"c\"", "not-allowed-anywhere"},
      {"<choice><element name='a'><empty/></element><element name='b'><empty/></element></choice>", "<b/>", 1, nullptr,
       nullptr},
      // Attributes.
      {"<element name='a'><attribute name='t'><choice><value>x</value><value>y</value></choice></attribute></element>",
       "<a t='z'/>", 0, "value of attribute \"t\" is invalid; must be equal to \"x\" or \"y\"", "attr-value-invalid"},
      {"<element name='a'><attribute name='t'><data type='integer'/></attribute></element>", "<a t='1x'/>", 0,
       "value of attribute \"t\" is invalid; must be an integer", "attr-value-invalid"},
      {"<element name='a'><attribute name='t'><data type='integer'/></attribute></element>", "<a t='-7'/>", 1, nullptr,
       nullptr},
      {"<element name='a'><empty/></element>", "<a t='1'/>", 0,
       "found attribute \"t\", but no attributes allowed here", "attr-not-allowed"},
      {"<element name='a'><optional><attribute name='t'/></optional></element>", "<a u='1'/>", 0,
       "attribute \"u\" not allowed", "attr-not-allowed"},
      {"<element name='a'><attribute name='t'/><attribute name='u'/></element>", "<a/>", 0,
       "element \"a\" missing required attributes \"t\" and \"u\"", "missing-required-attr"},
      // A choice of attributes needs one of them.
      {"<element name='a'><choice><attribute name='t'/><attribute name='u'/></choice></element>", "<a t='1'/>", 1,
       nullptr, nullptr},
      {"<element name='a'><choice><attribute name='t'/><attribute name='u'/></choice></element>", "<a/>", 0,
       nullptr, nullptr},
      {"<element name='a' xmlns:p='urn:p'><attribute name='t'/></element>", "<a xmlns:q='urn:q' t='1'/>", 1, nullptr,
       nullptr},
      // Namespaces: an element pattern without ns names an element in no
      // namespace (RELAX NG 4.8), whatever the document's default namespace.
      {"<element name='a' xmlns:p='urn:p'><attribute name='t'/></element>", "<a xmlns='urn:d' xmlns:q='urn:q' t='1'/>",
       0, nullptr, nullptr},
      {"<element name='a'><empty/></element>", "<a xmlns='urn:x'/>", 0, nullptr, nullptr},
      {"<element name='a' ns='urn:x'><empty/></element>", "<a/>", 0, nullptr, nullptr},
      // Character content.
      {kIntegerData, "<n>-12</n>", 1, nullptr, nullptr},
      {kIntegerData, "<n>12a</n>", 0, "character content of element \"n\" invalid; must be an integer",
       "char-content-invalid"},
      // The integer types collapse white space before the lexical check,
      // as jing and libxml2 do (this case was refused before).
      {kIntegerData, "<n> 12</n>", 1, nullptr, nullptr},
      {kIntegerData, "<n>1 2</n>", 0, nullptr, "char-content-invalid"},
      {"<element name='n'><data type='string'><param name='minLength'>2</param></data></element>",
       "<n>\xC3\xA9</n>", 0, nullptr, "char-content-invalid"},
      {"<element name='n'><data type='string'><param name='minLength'>2</param></data></element>",
       "<n>\xC3\xA9" "a</n>", 1, nullptr, nullptr},
      {"<element name='n'><data type='string'><param name='pattern'>[a-z]{2,}</param>"
       "<param name='maxLength'>4</param></data></element>",
       "<n>abcd</n>", 1, nullptr, nullptr},
      {"<element name='n'><data type='string'><param name='pattern'>[a-z]{2,}</param>"
       "<param name='maxLength'>4</param></data></element>",
       "<n>abcde</n>", 0, nullptr, nullptr},
      // An empty pattern is a regular expression: it matches the empty value.
      {"<element name='n'><data type='string'><param name='pattern'></param></data></element>", "<n/>", 1, nullptr,
       nullptr},
      {"<element name='n'><data type='string'><param name='pattern'></param></data></element>", "<n>a</n>", 0,
       nullptr, nullptr},
      // A pattern whose backtracking is exponential answers through the automaton.
      {"<element name='n'><data type='string'><param name='pattern'>(a|a)*b</param></data></element>",
       "<n>aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa</n>", 0, nullptr, nullptr},
      {"<element name='n'><data type='string'><param name='pattern'>(a|a)*b</param></data></element>",
       "<n>aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab</n>", 1, nullptr, nullptr},
      {"<element name='n'><data type='decimal'><param name='minInclusive'>1.5</param>"
       "<param name='maxExclusive'>3</param></data></element>",
       "<n>2.75</n>", 1, nullptr, nullptr},
      {"<element name='n'><data type='decimal'><param name='minInclusive'>1.5</param>"
       "<param name='maxExclusive'>3</param></data></element>",
       "<n>3</n>", 0, nullptr, nullptr},
      // Every XML Schema datatype checks its lexical space.
      {"<element name='n'><data type='date'/></element>", "<n>not a date</n>", 0, nullptr, nullptr},
      {"<element name='n'><data type='date'/></element>", "<n> 2024-02-29 </n>", 1, nullptr, nullptr},
      {"<element name='n'><data type='NCName'/></element>", "<n>a:b</n>", 0, nullptr, nullptr},
      {"<element name='n'><list><oneOrMore><data type='integer'/></oneOrMore></list></element>", "<n>1 2 z</n>", 0,
       "character content of element \"n\" invalid; token \"z\" invalid; must be an integer", "char-content-invalid"},
      // An empty list is what zeroOrMore allows (refused before; jing and
      // libxml2 accept it).
      {"<element name='n'><list><zeroOrMore><data type='integer'/></zeroOrMore></list></element>", "<n></n>", 1,
       nullptr, nullptr},
      {"<element name='n'><list><oneOrMore><data type='integer'/></oneOrMore></list></element>", "<n> </n>", 0,
       nullptr, nullptr},
      {"<element name='n'><value>on</value></element>", "<n>off</n>", 0,
       "character content of element \"n\" invalid; must be equal to \"on\"", "char-content-invalid"},
      {"<element name='n'><empty/></element>", "<n><x/></n>", 0,
       "element \"x\" not allowed anywhere; expected the element end-tag or text", "not-allowed-anywhere"},
      {"<element name='p'><element name='a'><empty/></element></element>", "<p><a/>text</p>", 0, nullptr, nullptr},
      // A reference that recurs through an element.
      {"<element name='p'><ref name='x'/></element>", "<p><a><a/></a></p>", 1, nullptr, nullptr},
      {"<element name='p'><ref name='x'/></element>", "<p><a><b/></a></p>", 0, nullptr, nullptr},
      {"<element name='p'><ref name='x'/></element>", "<p/>", 1, nullptr, nullptr},
      // Any name.
      {"<element><anyName/><zeroOrMore><element><anyName/><text/></element></zeroOrMore></element>",
       "<r><s>t</s><u/></r>", 1, nullptr, nullptr},
  };
  // Added to every grammar of the table, though just the rows with a ref to x use it. The
  // recursion is allowed because it passes through element a. For <p><a><a/></a></p>, x takes the
  // outer a, x inside it takes the inner a, and there the empty branch ends the recursion. The
  // same branch is why <p/> is valid.
  const std::string cycle = "<define name='x'><choice><element name='a'><ref name='x'/></element><empty/></choice></define>";
  for (const Case &c : cases) {
    std::string text = start(c.grammar, cycle);
    rngtest::RngPtr rng = rngtest::parse(text);
    // All patterns in this table are readable, including those with an invalid document, so a null
    // grammar is a failure of the test's own setup and stops it.
    ASSERT_NE(rng, nullptr) << text << ": " << quorvel_last_error();
    rngtest::Outcome outcome = validate(rng.get(), c.document);
    EXPECT_EQ(outcome.valid, c.valid) << c.grammar << " / " << c.document;
    // Rows that name a kind must also produce a summary; rows that leave it null are held to the
    // verdict only.
    if (c.valid == 0 && c.kind != nullptr) {
      EXPECT_FALSE(outcome.summary.empty()) << c.grammar << " / " << c.document;
    }
    if (c.message != nullptr) {
      // Must be fatal: reading element 0 of an empty vector in the next line would be undefined.
      // The summary is printed too, since it may hold the reason when no diagnostic was recorded.
      ASSERT_FALSE(outcome.messages.empty()) << c.grammar << " / " << c.document << " / " << outcome.summary;
      EXPECT_EQ(outcome.messages[0], c.message) << c.grammar << " / " << c.document;
    }
    if (c.kind != nullptr) {
      // The same guard for the kinds, which are kept in a vector of their own.
      ASSERT_FALSE(outcome.kinds.empty()) << c.grammar << " / " << c.document;
      EXPECT_EQ(outcome.kinds[0], c.kind) << c.grammar << " / " << c.document;
    }
  }
}

// A source position carries two columns. An element that ends too early is reported at the second
// one, and the error accessor and the report rows must agree on it.
TEST(RngValidate, IncompleteIsReportedAtTheSecondColumn) {
  rngtest::RngPtr rng = rngtest::parse(
      start("<element name='p'><element name='a'><empty/></element><element name='b'><empty/></element></element>"));
  // The spaces inside the start tag are there to keep the two columns apart.
  rngtest::DocPtr doc = rngtest::document("<p   ></p>");
  ASSERT_EQ(quorvel_rng_validate(rng.get(), doc.get()), 0);
  QuorvelSourcePosition position{};
  // The expected column comes from the document itself, so the test does not depend on how the
  // parser counts.
  quorvel_node_source_position(quorvel_element_as_node(quorvel_document_root(doc.get())), &position);
  ASSERT_EQ(quorvel_rng_error_count(rng.get()), 1u);
  EXPECT_EQ(quorvel_rng_error_column(rng.get(), 0), static_cast<int>(position.column2));
  // Guards the test itself: if both columns were equal, the check above would hold whichever of
  // them was reported.
  EXPECT_NE(position.column, position.column2);
  const RngErrorRow *rows = nullptr;
  ASSERT_EQ(quorvel_rng_error_report(rng.get(), &rows), 1u);
  EXPECT_EQ(rows[0].column, static_cast<int>(position.column2));
}

// Every child is matched and diagnosed, however many there are.
TEST(RngValidate, EveryChildIsChecked) {
  // The zeroOrMore sets no upper limit, so a valid document may have as many children as wanted,
  // and whatever fails must be the fault of a single child.
  rngtest::RngPtr rng = rngtest::parse(
      start("<element name='r'><zeroOrMore><element name='a'><data type='integer'/></element></zeroOrMore></element>"));
  std::string items;
  // Yields <a>0</a> up to <a>99</a>, a hundred children that all match the integer type.
  for (int i = 0; i < 100; ++i) items += "<a>" + std::to_string(i) + "</a>";
  EXPECT_EQ(validate(rng.get(), "<r>" + items + "</r>").valid, 1);
  // The bad value sits in the 101st child. Exactly one message shows both that the checking got
  // that far and that the hundred good children before it caused none.
  rngtest::Outcome late = validate(rng.get(), "<r>" + items + "<a>x</a></r>");
  EXPECT_EQ(late.valid, 0);
  ASSERT_EQ(late.messages.size(), 1u);
  EXPECT_EQ(late.messages[0], "character content of element \"a\" invalid; must be an integer");
  // Here the surplus child has a name the pattern does not know. After a hundred a elements the
  // repetition may stop or go on, which is why the message offers the end-tag as well as another
  // "a".
  rngtest::Outcome stray = validate(rng.get(), "<r>" + items + "<b/></r>");
  EXPECT_EQ(stray.valid, 0);
  ASSERT_EQ(stray.messages.size(), 1u);
  EXPECT_EQ(stray.messages[0], "element \"b\" not allowed anywhere; expected the element end-tag or element \"a\"");
}

// List tokens are judged whole, however long.
TEST(RngValidate, LongListTokens) {
  // The length limit applies to a token of the list and not to the whole text, since a list is
  // split at white space before its members are matched.
  rngtest::RngPtr rng = rngtest::parse(start(
      "<element name='n'><list><oneOrMore><data type='string'><param name='maxLength'>130</param></data></oneOrMore>"
      "</list></element>"));
  // One token exactly at the limit of 130 and one a single character past it.
  std::string fits(130, 'x');
  std::string too_long(131, 'x');
  // The text is 132 characters long, but its tokens have lengths 1 and 130, so both satisfy the
  // limit.
  EXPECT_EQ(validate(rng.get(), "<n>a " + fits + "</n>").valid, 1);
  rngtest::Outcome outcome = validate(rng.get(), "<n>a " + too_long + "</n>");
  EXPECT_EQ(outcome.valid, 0);
  ASSERT_EQ(outcome.messages.size(), 1u);
  // rfind with position 0 finds a match at the very beginning or none, so this tests a prefix. The
  // rest of the message, with the long token in it, is left open.
  EXPECT_EQ(outcome.messages[0].rfind("character content of element \"n\" invalid; token \"xxx", 0), 0u);

  // The second grammar lists integers, where a token that was cut short could still look valid.
  rngtest::RngPtr integers =
      rngtest::parse(start("<element name='n'><list><oneOrMore><data type='integer'/></oneOrMore></list></element>"));
  // 600 digits fit no machine integer, so the value has to be judged from its text.
  std::string digits(600, '7');
  EXPECT_EQ(validate(integers.get(), "<n>1 " + digits + "</n>").valid, 1);
  // The fault is the last character. Checking just the front part of the token would see nothing
  // but digits and accept it.
  EXPECT_EQ(validate(integers.get(), "<n>1 " + digits + "z</n>").valid, 0);
  // Past the first 511 bytes of the text the diagnostics still see every token.
  rngtest::Outcome far = validate(integers.get(), "<n>" + std::string(600, ' ') + "1 12z</n>");
  // The 600 leading spaces are white space to the list, so the tokens are 1 and 12z, and both lie
  // beyond byte 511. The message must name the second one in full.
  EXPECT_EQ(far.valid, 0);
  ASSERT_EQ(far.messages.size(), 1u);
  EXPECT_EQ(far.messages[0], "character content of element \"n\" invalid; token \"12z\" invalid; must be an integer");
}

// Verdicts that depend on what later input settles: repetitions that must
// leave an element to what follows, interleaved members, choices of
// same-named elements and of attribute groups, data with an except. Each
// verdict is jing's (and libxml2's).
TEST(RngValidate, VerdictsAsJingGives) {
  // The two simplest elements, spliced into the patterns below to keep the structure of a row
  // visible.
  const std::string a = "<element name='a'><empty/></element>";
  const std::string b = "<element name='b'><empty/></element>";
  // Holds verdicts without wording: these rows are about which documents match, not about how a
  // refusal is phrased.
  struct VerdictCase {
    std::string pattern;
    const char *document;
    int valid;
  };
  // In the first row the repetition must give up the second a, or the required a behind it finds
  // nothing. For a b a b against a repeated choice of "a b" or "a", followed by b, the rounds must
  // take "a b" and then "a"; taking "a b" twice would leave no final b. In the last row x matches
  // as text but not as int, so the repetition has to stop after it and leave 5 to the last
  // element.
  const VerdictCase cases[] = {
      {"<element name='p'><zeroOrMore>" + a + "</zeroOrMore>" + a + "</element>", "<p><a/><a/></p>", 1},
      {"<element name='p'><zeroOrMore>" + a + "</zeroOrMore>" + a + "</element>", "<p/>", 0},
      {"<element name='p'><optional>" + a + "</optional>" + a + "</element>", "<p><a/></p>", 1},
      {"<element name='p'><oneOrMore><choice><group>" + a + b + "</group>" + a + "</choice></oneOrMore>" + b +
           "</element>",
       "<p><a/><b/><a/><b/></p>", 1},
      {"<element name='p'><interleave>" + b + "<oneOrMore>" + a + "</oneOrMore></interleave></element>",
       "<p><a/><b/><a/></p>", 1},
      {"<element name='p'><mixed><optional>" + a + "</optional></mixed></element>", "<p>x<a/>y</p>", 1},
      {"<element name='p'><choice><attribute name='x'/><group><attribute name='y'/><attribute name='z'/></group>"
       "</choice></element>",
       "<p y='1'/>", 0},
      {"<element name='p'><choice><attribute name='x'/><group><attribute name='y'/><attribute name='z'/></group>"
       "</choice></element>",
       "<p y='1' z='2'/>", 1},
      {"<element name='p'><choice><element name='a'><attribute name='k'><value>1</value></attribute></element>"
       "<element name='a'><attribute name='k'><value>2</value></attribute>" + b + "</element></choice></element>",
       "<p><a k='2'><b/></a></p>", 1},
      {"<element name='p'><data type='token'><except><value>no</value></except></data></element>", "<p>no</p>", 0},
      {"<element name='p'><data type='token'><except><value>no</value></except></data></element>", "<p>yes</p>", 1},
      {"<element name='p'><zeroOrMore><element name='a'><text/></element></zeroOrMore>"
       "<element name='a'><data type='int'/></element></element>",
       "<p><a>x</a><a>5</a></p>", 1},
  };
  for (const VerdictCase &c : cases) {
    rngtest::RngPtr rng = rngtest::parse(start(c.pattern));
    // Stops at a pattern that cannot be read, since the validation below needs the grammar.
    ASSERT_NE(rng, nullptr) << c.pattern;
    rngtest::Outcome outcome = validate(rng.get(), c.document);
    EXPECT_EQ(outcome.valid, c.valid) << c.pattern << " / " << c.document;
    // Even where no message is pinned down, a refusal has to come with some explanation.
    if (c.valid == 0) {
      EXPECT_FALSE(outcome.summary.empty()) << c.pattern << " / " << c.document;
    }
  }
}

// The integer types of XML Schema as RELAX NG datatypes, in data, value,
// attribute and list patterns; each verdict is jing's (libxml2 agrees on
// all but the 30-digit positiveInteger, which it cannot hold).
TEST(RngValidate, IntegerTypesAsJingJudges) {
  // The pattern is the content of an element n, which the loop wraps around it, so all the
  // documents have n as their root.
  struct TypeCase {
    const char *pattern;
    const char *document;
    int valid;
  };
  // The rows sit at the edges of the types: byte ends at 127, so 128 fails, and int ends at
  // 2147483647, so 2147483648 fails. White space is collapsed first, and a plus sign and leading
  // zeros are allowed, so " +007 " is the positive integer 7. Typed values compare by value, so
  // 005 equals 5 as an int, while type string keeps the space in " a" and finds it different from
  // "a".
  const TypeCase cases[] = {
      {"<data type='positiveInteger'/>", "<n>1</n>", 1},
      {"<data type='positiveInteger'/>", "<n>0</n>", 0},
      {"<data type='positiveInteger'/>", "<n> +007 </n>", 1},
      {"<data type='positiveInteger'/>", "<n>123456789012345678901234567890</n>", 1},
      {"<data type='nonNegativeInteger'/>", "<n>-0</n>", 1},
      {"<data type='nonNegativeInteger'/>", "<n>-1</n>", 0},
      {"<data type='negativeInteger'/>", "<n>-1</n>", 1},
      {"<data type='negativeInteger'/>", "<n>0</n>", 0},
      {"<data type='nonPositiveInteger'/>", "<n>1</n>", 0},
      {"<data type='byte'/>", "<n>-128</n>", 1},
      {"<data type='byte'/>", "<n>128</n>", 0},
      {"<data type='unsignedByte'/>", "<n>255</n>", 1},
      {"<data type='unsignedByte'/>", "<n>256</n>", 0},
      {"<data type='short'/>", "<n>-32769</n>", 0},
      {"<data type='unsignedShort'/>", "<n>65535</n>", 1},
      {"<data type='int'/>", "<n>2147483648</n>", 0},
      {"<data type='unsignedInt'/>", "<n>4294967295</n>", 1},
      {"<data type='long'/>", "<n>-9223372036854775808</n>", 1},
      {"<data type='long'/>", "<n>9223372036854775808</n>", 0},
      {"<data type='unsignedLong'/>", "<n>18446744073709551615</n>", 1},
      {"<data type='unsignedLong'/>", "<n>18446744073709551616</n>", 0},
      {"<data type='unsignedLong'/>", "<n>-1</n>", 0},
      {"<data type='int'/>", "<n>1.0</n>", 0},
      {"<data type='int'/>", "<n></n>", 0},
      {"<data type='positiveInteger'><param name='maxInclusive'>10</param></data>", "<n>11</n>", 0},
      {"<value type='int'>5</value>", "<n> 005 </n>", 1},
      {"<value type='int'>5</value>", "<n>6</n>", 0},
      {"<value>a b</value>", "<n> a  b </n>", 1},
      {"<value type='token'>a</value>", "<n> a </n>", 1},
      {"<value type='string'>a</value>", "<n> a</n>", 0},
      {"<attribute name='c'><data type='unsignedByte'/></attribute>", "<n c=' 7'/>", 1},
      {"<attribute name='c'><data type='unsignedByte'/></attribute>", "<n c='300'/>", 0},
      {"<attribute name='c'><choice><value type='byte'>1</value><value>x</value></choice></attribute>",
       "<n c='+01'/>", 1},
      {"<list><oneOrMore><data type='positiveInteger'/></oneOrMore></list>", "<n>1 2 0</n>", 0},
      {"<list><oneOrMore><data type='positiveInteger'/></oneOrMore></list>", "<n>1 2 3</n>", 1},
  };
  for (const TypeCase &c : cases) {
    // The library is named on the enclosing element and inherited by the data and value patterns
    // inside it, so the rows can give the bare type name. A value without a type is compared as a
    // token of the built-in library whatever is named here, which is why " a  b " equals "a b".
    rngtest::RngPtr rng = rngtest::parse(start(
        std::string("<element name='n' datatypeLibrary='http://www.w3.org/2001/XMLSchema-datatypes'>") + c.pattern +
        "</element>"));
    ASSERT_NE(rng, nullptr) << c.pattern;
    rngtest::Outcome outcome = validate(rng.get(), c.document);
    EXPECT_EQ(outcome.valid, c.valid) << c.pattern << " / " << c.document;
    // The summary must be filled for character content, attributes and lists alike.
    if (c.valid == 0) {
      EXPECT_FALSE(outcome.summary.empty()) << c.pattern << " / " << c.document;
    }
  }
}

// The diagnosis names the defect, not the root: a root reached through
// nested choices of the start is diagnosed against its own pattern, and
// the attributes of a definition that opens with an interleave or a group
// are all found (required unless optional).
TEST(RngValidate, DiagnosisNamesTheDefect) {
  // The attributes are reached indirectly. doc takes a required version and an optional lang from
  // an interleave, and item takes kind from a group, both through a ref. A diagnosis that looked
  // just at the attributes written directly in the element would miss all three.
  const std::string definitions =
      "<define name='doc'><element name='doc'><ref name='doc.attlist'/><oneOrMore><ref name='item'/></oneOrMore>"
      "</element></define>"
      "<define name='doc.attlist'><interleave><attribute name='version'/><optional><attribute name='lang'/>"
      "</optional></interleave></define>"
      "<define name='item'><element name='item'><ref name='item.attlist'/><text/></element></define>"
      "<define name='item.attlist'><group><attribute name='kind'><choice><value>a</value><value>b</value></choice>"
      "</attribute></group></define>"
      "<define name='other'><element name='other'><empty/></element></define>";
  // doc lies two choices deep, and other is a second possible root. The diagnosis has to settle on
  // doc from the name of the document's root and must not offer other as what was expected.
  const std::string grammar =
      start("<choice><choice><ref name='other'/></choice><choice><ref name='doc'/></choice></choice>", definitions);
  // The summaries are written with 0 in place of the column, the value the loop below puts there
  // before it compares.
  struct DefectCase {
    const char *document;
    const char *summary;
  };
  const DefectCase cases[] = {
      {"<doc version='1'>\n<item kind='c'/></doc>",
       "2:0: error: value of attribute \"kind\" is invalid; must be equal to \"a\" or \"b\""},
      {"<doc version='1' lang='en'>\n<item/></doc>", "2:0: error: element \"item\" missing required attribute \"kind\""},
      {"<doc>\n<item kind='a'/></doc>", "1:0: error: element \"doc\" missing required attribute \"version\""},
      {"<doc version='1'>\n<item kind='a'/><bogus/></doc>",
       "2:0: error: element \"bogus\" not allowed anywhere; expected the element end-tag or element \"item\""},
      {"<doc version='1'/>", "1:0: error: element \"doc\" incomplete; missing required element \"item\""},
  };
  rngtest::RngPtr rng = rngtest::parse(grammar);
  ASSERT_NE(rng, nullptr) << quorvel_last_error();
  // A correct document goes first, with the optional lang present, to show that the refusals below
  // come from the defects and not from the grammar.
  EXPECT_EQ(validate(rng.get(), "<doc version='1' lang='en'><item kind='b'/></doc>").valid, 1);
  for (const DefectCase &c : cases) {
    rngtest::Outcome outcome = validate(rng.get(), c.document);
    EXPECT_EQ(outcome.valid, 0) << c.document;
    // Only the line is compared: columns depend on the parser's positions.
    std::string summary = outcome.summary;
    // Finds the two colons around the column. For "2:7: error" they are at 1 and 3, so one
    // character from index 2 is replaced and the text becomes "2:0: error".
    const size_t colon = summary.find(':');
    const size_t second = summary.find(':', colon + 1);
    // A summary without two colons is left as it is and then fails the comparison. Colons further
    // on, in the message, are not touched.
    if (colon != std::string::npos && second != std::string::npos) summary.replace(colon + 1, second - colon - 1, "0");
    EXPECT_EQ(summary, c.summary) << c.document;
  }
}

// Text where the content model allows none: the diagnostic pass records
// the matcher's reason itself (it recorded nothing before, leaving the
// matcher's summary alone), reported at the element's second column.
TEST(RngValidate, SummaryFromTheMatcher) {
  // The summary is given in full here, column included, because the position is part of what is
  // tested.
  struct SummaryCase {
    const char *grammar;
    const char *document;
    const char *summary;
  };
  // <p><a/>text</p> is 15 characters long and <p>text</p> is 11. The expected columns, 16 and 12,
  // thus lie just behind the end tag of p, not at the stray text.
  const SummaryCase cases[] = {
      {"<element name='p'><element name='a'><empty/></element></element>", "<p><a/>text</p>",
       "1:16: error: element \"p\" contains character data but the content model allows none"},
      {"<element name='p'><oneOrMore><element name='a'><empty/></element></oneOrMore></element>", "<p>text</p>",
       "1:12: error: element \"p\" contains character data but the content model allows none"},
  };
  // In both grammars p may hold elements only. The text comes after a complete content in the
  // first document and in place of the required element in the second, and the reason given must
  // be the same.
  for (const SummaryCase &c : cases) {
    rngtest::RngPtr rng = rngtest::parse(start(c.grammar));
    rngtest::Outcome outcome = validate(rng.get(), c.document);
    EXPECT_EQ(outcome.valid, 0) << c.grammar;
    // Fatal because the next check reads the first message.
    ASSERT_FALSE(outcome.messages.empty()) << c.grammar;
    EXPECT_EQ(outcome.messages[0], "element \"p\" contains character data but the content model allows none")
        << c.grammar;
    // The summary is that same message with line, column and the word error in front of it.
    EXPECT_EQ(outcome.summary, c.summary) << c.grammar;
  }
}

// References that cycle through choices and interleaves without an element
// make a grammar RELAX NG refuses (section 4.19): the grammar is not read.
TEST(RngValidate, BranchingReferenceCycles) {
  // Each body refers to y more than once, so following the references branches at every turn and
  // does not merely go round in a circle. None of the paths enters an element, which is what sets
  // these apart from the permitted recursion of x in the verdict table.
  const char *definitions[] = {
      "<define name='y'><choice><ref name='y'/><ref name='y'/></choice></define>",
      "<define name='y'><interleave><ref name='y'/><ref name='y'/><ref name='y'/></interleave></define>",
      "<define name='y'><choice><group><ref name='y'/><ref name='y'/></group><ref name='y'/></choice></define>",
  };
  for (const char *definition : definitions) {
    // y is used in an attribute, in the content and in a list, so the loop can be met from all
    // three places.
    rngtest::RngPtr rng = rngtest::parse(start(
        "<element name='p'><attribute name='t'><ref name='y'/></attribute><ref name='y'/>"
        "<list><ref name='y'/></list></element>",
        definition));
    // The refusal comes while reading, so no document is needed. Validation can rely on it: a
    // grammar that was read has no reference that returns to itself without consuming an element.
    EXPECT_EQ(rng, nullptr) << definition;
    EXPECT_STREQ(quorvel_last_error(), "line 1: reference to \"y\" loops back without an element") << definition;
  }
}

// Deep documents validate, at any depth: the derivatives do not recurse
// along the document (a 20000 deep document was refused before, past the
// matcher's reference depth). A deep invalid document is refused with a
// message instead of exhausting the machine stack.
TEST(RngValidate, DeeplyNestedDocuments) {
  // One definition that contains itself optionally: it accepts a chain of e elements of whatever
  // length, and the innermost may be empty.
  rngtest::RngPtr rng = rngtest::parse(start(
      "<ref name='e'/>", "<define name='e'><element name='e'><optional><ref name='e'/></optional></element></define>"));
  // Writes depth start tags, the innermost text and as many end tags: nested(2, "<x/>") gives
  // <e><e><x/></e></e>.
  auto nested = [](int depth, const char *innermost) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<e>";
    text += innermost;
    for (int i = 0; i < depth; ++i) text += "</e>";
    return text;
  };
  // 200 levels are validated under the depth limit in force; the limit is raised only for the
  // larger documents below.
  EXPECT_EQ(validate(rng.get(), nested(200, "")).valid, 1);
  EXPECT_EQ(validate(rng.get(), nested(200, "<x/>")).valid, 0);

  // The limit is set without a handle, so it would carry over to the tests that run afterwards.
  // The old value is kept in order to be put back.
  const int saved = quorvel_get_max_depth();
  // Well above the 20000 levels used below, so that the limit is not what decides the verdict.
  quorvel_set_max_depth(100000);
  rngtest::Outcome deep = validate(rng.get(), nested(20000, ""));
  // The fault sits at the very bottom, so the diagnosis has to cope with the full depth to explain
  // it.
  rngtest::Outcome deep_invalid = validate(rng.get(), nested(20000, "<x/>"));
  // Restored before the results are judged, as soon as both documents have been validated.
  quorvel_set_max_depth(saved);
  EXPECT_EQ(deep.valid, 1);
  EXPECT_EQ(deep_invalid.valid, 0);
  // The wording is left open; what counts is that the refusal is explained.
  EXPECT_FALSE(deep_invalid.summary.empty());
}

// A reference to an undefined pattern is an error of the grammar, found
// when it is read (also one no document would reach).
TEST(RngValidate, UndefinedReferencesFailTheGrammar) {
  // The undefined name appears in three places: as the start itself, inside an optional part a
  // document could leave out, and in a definition that nothing refers to. All three must be
  // refused, so the check covers every definition and not just those reachable from the start.
  for (const std::string &text :
       {start("<ref name='missing'/>"), start("<element name='p'><optional><ref name='missing'/></optional></element>"),
        start("<element name='p'><empty/></element>", "<define name='d'><ref name='missing'/></define>")}) {
    // Set anew for each text, so a status left over from the round before cannot satisfy the
    // check.
    int status = 99;
    rngtest::RngPtr rng = rngtest::parse(text, &status);
    EXPECT_EQ(rng, nullptr) << text;
    EXPECT_EQ(status, -2) << text;
    EXPECT_STREQ(quorvel_last_error(), "line 1: reference to undefined pattern \"missing\"") << text;
  }
}

// Validation reports by verdict and has no status for lack of memory, so what can be demanded is
// one-sided: an invalid document must be refused whatever allocation fails.
TEST(RngValidate, AllocationFailures) {
  // Grammar and documents are built outside the failing runs, so the failures fall on validation
  // and reporting alone.
  rngtest::RngPtr rng = rngtest::parse(start(
      "<element name='p'><group><element name='a'><empty/></element><element name='b'><empty/></element></group>"
      "<attribute name='t'><choice><value>x</value><value>y</value></choice></attribute></element>"));
  // Holds several faults at once, a wrong value for t, an unknown attribute u, b before a and an
  // unknown c, so that many branches of the diagnosis have to allocate.
  rngtest::DocPtr doc = rngtest::document("<p t='z' u='1'><b/><c/></p>");
  // The run number is ignored because the verdict is 0 with and without a failure.
  EXPECT_GT(qvtest::run_with_alloc_failures([&](long) {
    EXPECT_EQ(quorvel_rng_validate(rng.get(), doc.get()), 0);
    const RngErrorRow *rows = nullptr;
    // The result is not checked, since a failed allocation may leave the report short. The call
    // itself must still get through.
    quorvel_rng_error_report(rng.get(), &rows);
  }), 0);
  // A valid document through the derivative pass: a failure there leaves
  // the verdict to the matcher, which may refuse for want of memory but
  // never accepts wrongly; without failures it is valid.
  rngtest::RngPtr interleaved = rngtest::parse(start(
      "<element name='p'><interleave><zeroOrMore><element name='a'><attribute name='k'><data type='int'/>"
      "</attribute></element></zeroOrMore><element name='b'><text/></element></interleave></element>"));
  // The a elements stand on both sides of b, so the members really have to be interleaved, and ' 2
  // ' needs its white space collapsed to be an int.
  rngtest::DocPtr valid = rngtest::document("<p><a k='1'/><b>x</b><a k=' 2 '/></p>");
  // Differs from the valid document in the last k alone, so accepting it would mean that the final
  // attribute was not judged.
  rngtest::DocPtr invalid = rngtest::document("<p><a k='1'/><b>x</b><a k='z'/></p>");
  EXPECT_GT(qvtest::run_with_alloc_failures([&](long failing) {
    const int verdict = quorvel_rng_validate(interleaved.get(), valid.get());
    // Just the run without a failure must find the document valid; in the others either verdict is
    // allowed.
    if (failing == 0) {
      EXPECT_EQ(verdict, 1);
    }
    // Holds in all runs, on the same handle that has just judged the valid document, so a result
    // left over from that call would show up here.
    EXPECT_EQ(quorvel_rng_validate(interleaved.get(), invalid.get()), 0);
  }), 0);
}

}  // namespace
