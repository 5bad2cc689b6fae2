// ID, IDREF and IDREFS attributes (RELAX NG DTD Compatibility): IDs are
// unique and references name one of them, as jing checks. Attributes whose
// name is typed differently elsewhere in the grammar are left alone.
#include <gtest/gtest.h>

#include <string>

#include "relaxng/rng_fixture.h"

namespace {

using rngtest::parse;
using rngtest::start;
using rngtest::validate;

const std::string kGrammar = start(
    "<element name='doc'><zeroOrMore><choice><ref name='item'/><ref name='link'/><ref name='note'/></choice>"
    "</zeroOrMore></element>",
    "<define name='item'><element name='item'><optional><attribute name='id'><data type='ID'/></attribute>"
    "</optional><optional><attribute name='xml:id'><data type='ID'/></attribute></optional><text/></element></define>"
    "<define name='link'><element name='link'><attribute name='to'><data type='IDREF'/></attribute>"
    "<optional><attribute name='all'><data type='IDREFS'/></attribute></optional></element></define>"
    // `ref` is IDREF here and plain text on note: no ID meaning for it.
    "<define name='note'><element name='note'><optional><attribute name='ref'><text/></attribute></optional>"
    "<optional><element name='see'><attribute name='ref'><data type='IDREF'/></attribute></element></optional>"
    "</element></define>");

TEST(RngIdCheck, IdsAreUniqueAndReferencesFindThem) {
  auto rng = parse(kGrammar);
  ASSERT_TRUE(rng);
  struct Case {
    const char *instance;
    int valid;
    const char *summary;  // start of the summary when refused
  };
  const Case cases[] = {
      {"<doc><item id='a'/><item xml:id='b'/><link to='b' all=' a  b '/></doc>", 1, ""},
      // A reference may come before its ID.
      {"<doc><link to='a'/><item id=' a '/></doc>", 1, ""},
      {"<doc><item id='a'/><item id='a'/></doc>", 0, "1:34: error: ID \"a\" has already been defined"},
      // id and xml:id share one space of IDs.
      {"<doc><item id='a'/>\n<item xml:id='a'/></doc>", 0, "2:19: error: ID \"a\" has already been defined"},
      {"<doc><item id='a'/><link to='b'/></doc>", 0, "1:34: error: IDREF \"b\" without matching ID"},
      {"<doc><item id='a'/><link to='a' all='a c'/></doc>", 0, "1:44: error: IDREF \"c\" without matching ID"},
      // `ref` names nothing on note and on see alike.
      {"<doc><note ref='x'><see ref='y'/></note></doc>", 1, ""},
  };
  for (const Case &c : cases) {
    rngtest::Outcome got = validate(rng.get(), c.instance);
    EXPECT_EQ(got.valid, c.valid) << c.instance << "\n" << got.summary;
    if (c.valid == 0) {
      EXPECT_EQ(got.summary.rfind(c.summary, 0), 0u) << c.instance << "\n" << got.summary;
    }
  }
}

TEST(RngIdCheck, AnIdInsideAListIsNoId) {
  auto rng = parse(start(
      "<element name='doc'><zeroOrMore><element name='e'><optional><attribute name='b'><list>"
      "<data type='ID'/></list></attribute></optional></element></zeroOrMore></element>"));
  ASSERT_TRUE(rng);
  EXPECT_EQ(validate(rng.get(), "<doc><e b='x'/><e b='x'/></doc>").valid, 1);
}

}  // namespace
