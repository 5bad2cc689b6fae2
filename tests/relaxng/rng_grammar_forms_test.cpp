// Grammar forms that real grammars (DocBook's among them) are written in:
// div groupings, name classes, choices under start and behind references,
// choices of attributes and repetitions of several patterns.
#include <gtest/gtest.h>

#include "relaxng/rng_fixture.h"

namespace {

using rngtest::grammar;
using rngtest::start;

// Compiles small grammars and tries each on a list of instance documents with known verdicts. A
// test builds its grammar as a string with grammar() or start() and passes it to check(), which
// parses it once and validates the instances one after another with the same compiled grammar.
// Most lists mix accepted and refused documents, so a form that is read too loosely fails as
// surely as one read too strictly.
struct Verdict {
  const char *document;
  int valid;
};

void check(const std::string &text, std::initializer_list<Verdict> verdicts) {
  rngtest::RngPtr rng = rngtest::parse(text);
  // A failed ASSERT leaves only this function, so the calling test goes on with its next grammar.
  ASSERT_NE(rng, nullptr) << text << ": " << quorvel_last_error();
  for (const Verdict &v : verdicts) {
    rngtest::Outcome outcome = rngtest::validate(rng.get(), v.document);
    EXPECT_EQ(outcome.valid, v.valid) << text << " / " << v.document;
    // A refused document always says why.
    if (v.valid == 0) {
      EXPECT_FALSE(outcome.summary.empty()) << text << " / " << v.document;
    }
  }
}

TEST(RngGrammarForms, DivGroupsDefinitionsAndStart) {
  // The start and the definitions sit in different div elements but must find each other. The
  // element in urn:annotations belongs to another namespace and must not disturb the grammar. A
  // lone para is refused although it is defined, because start names only doc.
  check(grammar("<div><div><start><ref name='doc'/></start></div>"
                "<define name='doc'><element name='doc'><zeroOrMore><ref name='para'/></zeroOrMore></element>"
                "</define></div>"
                "<div><a:documentation xmlns:a='urn:annotations'>paragraphs</a:documentation>"
                "<define name='para'><element name='para'><text/></element></define></div>"),
        {{"<doc><para>x</para><para/></doc>", 1}, {"<doc><other/></doc>", 0}, {"<para/>", 0}});
}

TEST(RngGrammarForms, NameClasses) {
  // Matches an element outside the three listed namespaces, with whatever attributes and text it
  // carries, but without child elements.
  const char *any_but_ours =
      "<element><anyName><except><nsName ns='urn:db'/><nsName ns='urn:xhtml'/><nsName ns='urn:svg'/></except>"
      "</anyName>"
      "<zeroOrMore><choice><attribute><anyName/></attribute><text/></choice></zeroOrMore></element>";
  // The inner names give no ns of their own and take urn:db from the outer element. An instance
  // child is accepted if one branch takes it: m:mi falls to the last one. s:script is shut out
  // twice, by the exception in the svg branch and by the svg entry in the last; b is in urn:db but
  // is not p, em or strong, and the last branch excludes that namespace.
  check(start("<element name='r' ns='urn:db'><zeroOrMore><choice>"
              "<element><name>p</name><text/></element>"
              "<element><choice><name>em</name><name>strong</name></choice><text/></element>"
              "<element><nsName ns='urn:svg'><except><name ns='urn:svg'>script</name></except></nsName><empty/>"
              "</element>" +
              std::string(any_but_ours) + "</choice></zeroOrMore></element>"),
        {{"<r xmlns='urn:db'><p>x</p><em/><strong>s</strong></r>", 1},
         {"<r xmlns='urn:db' xmlns:s='urn:svg'><s:circle/><s:rect/></r>", 1},
         {"<r xmlns='urn:db' xmlns:s='urn:svg'><s:script/></r>", 0},
         {"<r xmlns='urn:db' xmlns:m='urn:math'><m:mi k='1'>x</m:mi></r>", 1},
         {"<r xmlns='urn:db' xmlns:h='urn:xhtml'><h:b/></r>", 0},
         {"<r xmlns='urn:db'><b/></r>", 0}});
  // Attribute name classes.
  check(start("<element name='a'><attribute><choice><name>x</name><name>y</name></choice></attribute></element>"),
        {{"<a x='1'/>", 1}, {"<a y='1'/>", 1}, {"<a z='1'/>", 0}});
}

TEST(RngGrammarForms, ChoicesUnderStartAndBehindReferences) {
  // The part element is the deepest case: it is reached through two choices under start, the
  // reference to books and two more choices there.
  check(grammar("<start><choice><choice><ref name='set'/><ref name='books'/></choice>"
                "<choice><ref name='article'/></choice></choice></start>"
                "<define name='set'><element name='set'><empty/></element></define>"
                "<define name='books'><choice><ref name='book'/><choice><ref name='part'/></choice></choice></define>"
                "<define name='book'><element name='book'><empty/></element></define>"
                "<define name='part'><element name='part'><empty/></element></define>"
                "<define name='article'><element name='article'><empty/></element></define>"),
        {{"<set/>", 1}, {"<book/>", 1}, {"<part/>", 1}, {"<article/>", 1}, {"<chapter/>", 0}});
}

TEST(RngGrammarForms, ChoicesOfAttributesAndRepeatedGroups) {
  // Exactly one of the two attributes is required, so an element with neither is refused, as is
  // one with only an unknown d.
  check(start("<element name='l'><choice><attribute name='b'/><attribute name='c'/></choice></element>"),
        {{"<l b='1'/>", 1}, {"<l c='1'/>", 1}, {"<l/>", 0}, {"<l d='1'/>", 0}});
  // Several children of optional, zeroOrMore, oneOrMore and mixed are a group.
  check(start("<element name='p'><optional><element name='a'><empty/></element><element name='b'><empty/>"
              "</element></optional><oneOrMore><element name='c'><empty/></element><element name='d'><empty/>"
              "</element></oneOrMore></element>"),
        {{"<p><c/><d/></p>", 1},
         {"<p><a/><b/><c/><d/><c/><d/></p>", 1},
         {"<p><a/><c/><d/></p>", 0},
         {"<p><c/><d/><c/></p>", 0}});
  // Text may stand anywhere between the children, but both are still required in order, so x
  // followed by a alone is refused for the missing b.
  check(start("<element name='p'><mixed><element name='a'><empty/></element><element name='b'><empty/></element>"
              "</mixed></element>"),
        {{"<p>x<a/>y<b/>z</p>", 1}, {"<p>x<a/></p>", 0}});
}

}  // namespace
