// INCLUDE and IGNORE sections.
#include <gtest/gtest.h>

#include <string>

#include "parser/dtd/dtd.h"
#include "parser/dtd_test_support.h"

namespace {

using dtdtest::DtdPtr;
using dtdtest::has_element;
using dtdtest::parse;

TEST(DtdConditionalSections, IncludedAndIgnoredNested) {
  DtdPtr dtd = parse(R"(
    <![INCLUDE[
      <!ELEMENT included EMPTY>
      <![ INCLUDE [ <!ELEMENT nested-included EMPTY> ]]>
      <![IGNORE[ <!ELEMENT ignored-inside EMPTY> ]]>
      <!ENTITY tricky "]]>">
      <!ELEMENT still-included EMPTY>
    ]]>
    <![IGNORE[
      <!ELEMENT ignored EMPTY>
      <![INCLUDE[ <!ELEMENT included-in-ignored EMPTY> ]]>
      <!ELEMENT ignored-after-nested EMPTY>
    ]]>
    <![UNKNOWN[ <!ELEMENT unknown-keyword EMPTY> ]]>
    <!ELEMENT after EMPTY>
  )");
  ASSERT_NE(dtd, nullptr);
  // still-included follows an entity whose literal holds ]]>, so it is declared only if a quoted
  // ]]> does not close the section.
  for (const char *name : {"included", "nested-included", "still-included", "after"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(has_element(dtd.get(), name));
  }
  // Inside an ignored section an INCLUDE has no effect, but its ]]> must still be paired:
  // ignored-after-nested would be declared if the inner one ended the outer section. A keyword
  // that is neither INCLUDE nor IGNORE drops its content as well.
  for (const char *name :
       {"ignored-inside", "ignored", "included-in-ignored", "ignored-after-nested", "unknown-keyword"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(has_element(dtd.get(), name));
  }
  EXPECT_STREQ(quorvel_dtd_lookup_entity(dtd.get(), "tricky"), "]]>");
}

TEST(DtdConditionalSections, SectionsInsideParameterEntities) {
  DtdPtr dtd = parse(R"(
    <!ENTITY % module "<![INCLUDE[ <!ELEMENT from-module EMPTY> ]]><![IGNORE[ <!ELEMENT not-from-module EMPTY> ]]>">
    %module;
  )");
  ASSERT_NE(dtd, nullptr);
  EXPECT_TRUE(has_element(dtd.get(), "from-module"));
  EXPECT_FALSE(has_element(dtd.get(), "not-from-module"));
  // A section opened in an entity's text must close there.
  EXPECT_EQ(parse("<!ENTITY % open '<![INCLUDE['>%open; <!ELEMENT a EMPTY> ]]>"), nullptr);
}

TEST(DtdConditionalSections, DeepNestingReadsWithoutRecursion) {
  std::string text;
  // With a call frame for each section, 100000 levels could exhaust the stack.
  for (int i = 0; i < 100000; ++i) text += "<![INCLUDE[";
  text += "<!ELEMENT innermost EMPTY>";
  for (int i = 0; i < 100000; ++i) text += "]]>";
  DtdPtr dtd = parse(text);
  // A non-null result also shows that each opening found its close, since an unclosed section
  // makes the text malformed.
  ASSERT_NE(dtd, nullptr);
  EXPECT_TRUE(has_element(dtd.get(), "innermost"));
}

}  // namespace
