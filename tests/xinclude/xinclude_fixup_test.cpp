// The base-URI and language fix-up of included elements, and includes that
// point into their own document.
#include <string>

#include "xinclude/xinclude_fixture.h"

namespace {

using xitest::expected;
using xitest::host;
using xitest::include;

class XIncludeFixUp : public xitest::XIncludeFiles {
 protected:
  void SetUp() override {
    XIncludeFiles::SetUp();
    write("ents/doc.xml", "<doc><p>x</p></doc>");
    write("ents/lang.xml", "<all xml:lang='fr'><s id='fr'>Bonjour</s><s id='none' xml:lang=''>Hi</s>"
                           "<inner xml:base='deeper/'><s id='deep'/></inner><abs xml:base='http://example.com/'/></all>");
    write("docs/same.xml", "<same/>");
    write("docs/two.xml", "<?pi x?><two/><!--after-->");
  }
};

TEST_F(XIncludeFixUp, IncludedElementsCarryTheirBaseAndLanguage) {
  struct Case {
    const char *body;
    const char *result;
  } cases[] = {
      // another directory: the path from the parent's base
      {"<xi:include href='../ents/doc.xml'/>", "<doc xml:base=\"../ents/doc.xml\"><p>x</p></doc>"},
      // another file of the same directory
      {"<xi:include href='same.xml'/>", "<same xml:base=\"same.xml\"/>"},
      // an xml:base on the parent changes what the path is relative to
      {"<d xml:base='../ents/'><xi:include href='doc.xml'/></d>",
       "<d xml:base=\"../ents/\"><doc xml:base=\"doc.xml\"><p>x</p></doc></d>"},
      // the language in scope where the element was; "" where it had none
      {"<xi:include href='../ents/lang.xml' xpointer='fr'/>",
       "<s id=\"fr\" xml:base=\"../ents/lang.xml\" xml:lang=\"fr\">Bonjour</s>"},
      {"<t xml:lang='fr'><xi:include href='../ents/lang.xml' xpointer='fr'/></t>",
       "<t xml:lang=\"fr\"><s id=\"fr\" xml:base=\"../ents/lang.xml\">Bonjour</s></t>"},
      {"<t xml:lang='en'><xi:include href='same.xml'/></t>", "<t xml:lang=\"en\"><same xml:base=\"same.xml\" xml:lang=\"\"/></t>"},
      // xml:base within the included document counts; an absolute one stands
      {"<xi:include href='../ents/lang.xml' xpointer='deep'/>",
       "<s id=\"deep\" xml:base=\"../ents/deeper/\" xml:lang=\"fr\"/>"},
      {"<xi:include href='../ents/lang.xml' xpointer='element(/1/4)'/>",
       "<abs xml:base=\"http://example.com/\" xml:lang=\"fr\"/>"},
      // only elements are fixed up; leaves around the root come along
      {"<xi:include href='two.xml'/>", "<?pi x?><two xml:base=\"two.xml\"/><!--after-->"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(include(host(c.body), path("docs/h.xml"), nullptr, 0), expected(c.result)) << c.body;
}

TEST_F(XIncludeFixUp, EachFixUpCanBeTurnedOff) {
  const std::string body = host("<t xml:lang='en'><xi:include href='../ents/lang.xml' xpointer='fr'/></t>");
  const struct {
    unsigned flags;
    const char *result;
  } cases[] = {
      {QUORVEL_XINCLUDE_NO_BASE_FIXUP, "<t xml:lang=\"en\"><s id=\"fr\" xml:lang=\"fr\">Bonjour</s></t>"},
      {QUORVEL_XINCLUDE_NO_LANG_FIXUP, "<t xml:lang=\"en\"><s id=\"fr\" xml:base=\"../ents/lang.xml\">Bonjour</s></t>"},
      {xitest::kNoFixUp, "<t xml:lang=\"en\"><s id=\"fr\">Bonjour</s></t>"},
  };
  for (const auto &c : cases) EXPECT_EQ(include(body, path("docs/h.xml"), nullptr, c.flags), expected(c.result)) << c.flags;
}

TEST_F(XIncludeFixUp, PointersIntoTheSameDocumentCopyItsNodesAndFollowTheirIncludes) {
  // The copy of x#foo holds an include of x#bar, which is followed in turn
  // (the copy was placed holding that include, so it declares xi).
  const std::string text = "<!DOCTYPE r [<!ATTLIST x id ID #IMPLIED>]><r xmlns:xi='http://www.w3.org/2001/XInclude'>"
                           "<xi:include xpointer='foo'/><x id='foo'><xi:include xpointer='bar'/></x><x id='bar'/></r>";
  EXPECT_EQ(include(text, path("docs/h.xml"), nullptr, 0),
            "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><x xmlns:xi=\"http://www.w3.org/2001/XInclude\" id=\"foo\">"
            "<x id=\"bar\"/></x>"
            "<x id=\"foo\"><x id=\"bar\"/></x><x id=\"bar\"/></r>");
  // element() child sequences, and an empty href, point into the document too.
  EXPECT_EQ(include(host("<xi:include href='' xpointer='element(/1/2)'/><d>copied</d>"), path("docs/h.xml"), nullptr, 0),
            expected("<d>copied</d><d>copied</d>"));
}

}  // namespace
