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

// The ID type reached through references to definitions: one step or
// several, a parent reference out of a nested grammar, a reference inside
// one, an attribute in a definition combined from parts.
TEST(RngIdCheck, TypesReachedThroughDefinitions) {
  const std::string elements =
      "<element name='doc'><zeroOrMore><choice><ref name='e'/><ref name='link'/></choice></zeroOrMore></element>";
  const std::string link =
      "<define name='link'><element name='link'><attribute name='to'><ref name='idref'/></attribute></element>"
      "</define><define name='idref'><data type='IDREF'/></define>";
  const std::string id_type = "<define name='id'><data type='ID'/></define>";
  struct Form {
    const char *name;
    std::string grammar;
  };
  const Form forms[] = {
      {"one reference",
       start(elements, "<define name='e'><element name='e'><optional><attribute name='id'><ref name='id'/>"
                       "</attribute></optional></element></define>" + id_type + link)},
      {"a chain of references",
       start(elements, "<define name='e'><element name='e'><optional><attribute name='id'><ref name='a'/>"
                       "</attribute></optional></element></define><define name='a'><ref name='b'/></define>"
                       "<define name='b'><ref name='id'/></define>" + id_type + link)},
      {"a parent reference from a nested grammar",
       start(elements, "<define name='e'><grammar><start><element name='e'><optional><attribute name='id'>"
                       "<parentRef name='id'/></attribute></optional></element></start></grammar></define>" +
                           id_type + link)},
      {"a reference inside a nested grammar",
       start(elements, "<define name='e'><grammar><start><element name='e'><optional><attribute name='id'>"
                       "<ref name='id'/></attribute></optional></element></start>"
                       "<define name='id'><data type='ID'/></define></grammar></define>" + link)},
      {"combined definitions",
       start(elements, "<define name='e'><element name='e'><ref name='attrs'/></element></define>"
                       "<define name='attrs' combine='interleave'><optional><attribute name='id'><ref name='id'/>"
                       "</attribute></optional></define><define name='attrs' combine='interleave'><optional>"
                       "<attribute name='n'/></optional></define>" + id_type + link)},
  };
  struct Case {
    const char *instance;
    int valid;
    const char *summary;
  };
  const Case cases[] = {
      {"<doc><e id='a'/><e id='b'/><link to='b'/></doc>", 1, ""},
      {"<doc><e id='a'/><e id='a'/></doc>", 0, "1:28: error: ID \"a\" has already been defined"},
      {"<doc><e id='a'/><link to='c'/></doc>", 0, "1:31: error: IDREF \"c\" without matching ID"},
  };
  for (const Form &form : forms) {
    auto rng = parse(form.grammar);
    ASSERT_TRUE(rng) << form.name;
    for (const Case &c : cases) {
      rngtest::Outcome got = validate(rng.get(), c.instance);
      EXPECT_EQ(got.valid, c.valid) << form.name << ": " << c.instance << "\n" << got.summary;
      if (c.valid == 0) {
        EXPECT_EQ(got.summary.rfind(c.summary, 0), 0u) << form.name << ": " << c.instance << "\n" << got.summary;
      }
    }
  }
  // A name typed ID through a reference in one place and as text in another
  // is no ID.
  auto mixed = parse(start(elements, "<define name='e'><element name='e'><optional><attribute name='id'>"
                                     "<ref name='id'/></attribute></optional><optional><element name='x'>"
                                     "<attribute name='id'/></element></optional></element></define>" +
                                         id_type + link));
  ASSERT_TRUE(mixed);
  EXPECT_EQ(validate(mixed.get(), "<doc><e id='a'/><e id='a'><x id='a'/></e></doc>").valid, 1);
}

}  // namespace
