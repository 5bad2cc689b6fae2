// Selector and field paths of identity constraints follow the restricted
// XPath grammar of XML Schema; anything else refuses the schema.
#include <gtest/gtest.h>

#include <string>

#include "xsd/xsd_fixture.h"

namespace {

using xsdtest::compile;
using xsdtest::schema;

// Wraps the two paths in an otherwise valid schema, so that a refusal comes from the paths. They
// are pasted unescaped between double quotes, so a row may not hold a double quote, an ampersand
// or a less-than sign. The prefix p is bound here, which lets p:a and p:* be judged on grammar
// alone.
std::string constraint(const std::string &selector, const std::string &field) {
  return schema(
      "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a' maxOccurs='unbounded'>"
      "<xs:complexType><xs:attribute name='k'/></xs:complexType></xs:element></xs:sequence></xs:complexType>"
      "<xs:key name='key'><xs:selector xpath=\"" +
          selector + "\"/><xs:field xpath=\"" + field + "\"/></xs:key></xs:element>",
      "xmlns:p='urn:p'");
}

TEST(XsdIdentityPaths, RestrictedGrammar) {
  struct Case {
    const char *selector;
    const char *field;
    bool accepted;
  };
  // Nothing is validated against these schemas, so a path may name nodes the content model lacks:
  // a/b/@p:k is accepted though no b is declared. With p bound, 'p:' fails for its absent local
  // name.
  const Case cases[] = {
      {"a", "@k", true},
      {".//a", "@k", true},
      {". // a", "@ k", true},
      {"./a", ".", true},
      {"a | .//a | p:a | p:* | *", "attribute::k", true},
      {"child::a/child::*", "a/b/@p:k", true},
      {".", "a/.", true},
      {"", "@k", false},
      {"a", "", false},
      {"/a", "@k", false},
      {"a//b", "@k", false},
      {"a/", "@k", false},
      {"a|", "@k", false},
      {"@k", "@k", false},  // no attribute step in a selector
      {"a", "@k/b", false},  // the attribute step comes last
      {"a", "@*/b", false},
      {"a[1]", "@k", false},
      {"..", "@k", false},
      {"parent::a", "@k", false},
      {"a", "text()", false},
      {"a", "descendant::b", false},
      {"a", "@k | @j", true},
      {"p:", "@k", false},
  };
  for (const Case &c : cases) {
    auto r = compile(constraint(c.selector, c.field));
    EXPECT_EQ(r.status == QUORVEL_OK, c.accepted) << "'" << c.selector << "' '" << c.field << "': " << r.error();
    if (!c.accepted) {
      // A schema refused for some unrelated reason would satisfy the status check above, so the
      // message must also mention xpath.
      EXPECT_NE(r.error().find("xpath"), std::string::npos) << r.error();
    }
  }
}

}  // namespace
