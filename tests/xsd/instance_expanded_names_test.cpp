// Children and attributes of an instance meet their particles and attribute
// uses by expanded name: the same local name in another namespace is
// another name, for local declarations (qualified or not), references,
// xs:all members, substitution groups and attributes.
#include <gtest/gtest.h>

#include <string>

#include "xsd/validate_fixture.h"
#include "xsd/xsd_fixture.h"

namespace {

using xsdtest::compile_file;
using xsdtest::schema;
using xsdtest::ScratchDir;

// The expected result of one instance document: 1 for accepted, 0 for rejected. It is compared for
// equality, so a validator that answers with some other value fails the case as well.
struct Case {
  const char *document;
  int valid;
};

// Validates one document after another against the same schema text, which is handed over as text
// anew for each case. The check is an EXPECT, so a wrong verdict does not hide the ones after it,
// and the failure prints both document and schema because the rows carry no label.
void expect_cases(const std::string &schema_text, std::initializer_list<Case> cases) {
  for (const Case &c : cases) {
    xsdtest::Outcome out = xsdtest::validate(schema_text, c.document);
    EXPECT_EQ(out.result, c.valid) << c.document << "\n" << schema_text;
  }
}

TEST(XsdInstanceExpandedNames, LocalElementsByTheirForm) {
  // Both schemas below use this body and differ in their schema attributes alone. The element a
  // has no form of its own and follows elementFormDefault; b fixes form='unqualified' and stays in
  // no namespace even where the default is qualified.
  const std::string body =
      "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a' type='xs:int'/>"
      "<xs:element name='b' type='xs:int' minOccurs='0' form='unqualified'/></xs:sequence>"
      "</xs:complexType></xs:element>";
  // Here the particles are {urn:t}a and a b in no namespace. So t:a followed by a plain b passes,
  // while t:a followed by t:b fails although both local names are right. With o:a the local name
  // and the value fit, and the namespace urn:o alone makes the document invalid.
  expect_cases(schema(body, "targetNamespace='urn:t' elementFormDefault='qualified'"),
               {{"<t:r xmlns:t='urn:t'><t:a>1</t:a></t:r>", 1},
                {"<t:r xmlns:t='urn:t'><a>1</a></t:r>", 0},
                {"<t:r xmlns:t='urn:t' xmlns:o='urn:o'><o:a>1</o:a></t:r>", 0},
                {"<t:r xmlns:t='urn:t'><t:a>1</t:a><b>2</b></t:r>", 1},
                {"<t:r xmlns:t='urn:t'><t:a>1</t:a><t:b>2</t:b></t:r>", 0},
                // the type of the local declaration applies to its own name only
                {"<t:r xmlns:t='urn:t'><t:a>x</t:a></t:r>", 0}});
  // Without elementFormDefault local elements are unqualified, so the verdicts for a and t:a swap.
  // The last row has no prefix at all, yet it fails: the default namespace declared on r is
  // inherited by its child, which is then {urn:t}a and not the a of no namespace.
  expect_cases(schema(body, "targetNamespace='urn:t'"),
               {{"<t:r xmlns:t='urn:t'><a>1</a></t:r>", 1},
                {"<t:r xmlns:t='urn:t'><t:a>1</t:a></t:r>", 0},
                {"<r xmlns='urn:t'><a>1</a></r>", 0}});
}

TEST(XsdInstanceExpandedNames, AllGroupsAndSubstitutionGroups) {
  // An xs:all takes its members in either order, so b before a is valid. In the second row
  // xmlns='' takes the child out of urn:t, which leaves the required a unmatched. In the third the
  // optional b could be absent, but a b from urn:o is still a child that no particle accepts.
  expect_cases(schema("<xs:element name='r'><xs:complexType><xs:all><xs:element name='a'/>"
                      "<xs:element name='b' minOccurs='0'/></xs:all></xs:complexType></xs:element>",
                      "targetNamespace='urn:t' elementFormDefault='qualified'"),
               {{"<r xmlns='urn:t'><b/><a/></r>", 1},
                {"<r xmlns='urn:t'><a xmlns=''/></r>", 0},
                {"<r xmlns='urn:t'><a/><b xmlns='urn:o'/></r>", 0}});
  // Global declarations belong to the target namespace whatever elementFormDefault says, so head
  // and member are {urn:t}head and {urn:t}member here. The schema has to bind t itself, since ref
  // and substitutionGroup are resolved through its prefixes. A member from urn:o does not stand
  // for the head, and a head in no namespace is not the head.
  expect_cases(schema("<xs:element name='head'/><xs:element name='member' substitutionGroup='t:head'/>"
                      "<xs:element name='r'><xs:complexType><xs:sequence><xs:element ref='t:head'/>"
                      "</xs:sequence></xs:complexType></xs:element>",
                      "targetNamespace='urn:t' xmlns:t='urn:t'"),
               {{"<r xmlns='urn:t'><member/></r>", 1},
                {"<r xmlns='urn:t'><member xmlns='urn:o'/></r>", 0},
                {"<r xmlns='urn:t'><head xmlns=''/></r>", 0}});
}

TEST(XsdInstanceExpandedNames, AttributesByTheirNamespace) {
  // The attributes q and need are in urn:t by their form; u follows the default for attributes and
  // is in no namespace. Rows about q or u also carry t:need, so a missing required attribute
  // cannot be the cause of their verdict.
  const std::string body =
      "<xs:element name='r'><xs:complexType><xs:attribute name='q' type='xs:int' form='qualified'/>"
      "<xs:attribute name='u' type='xs:int'/><xs:attribute name='need' form='qualified' use='required'/>"
      "</xs:complexType></xs:element>";
  // An attribute without a prefix is in no namespace, so q='1' is not {urn:t}q and t:u='1' is not
  // u. In the row with need='' the required {urn:t}need is absent even though an attribute of that
  // local name is there.
  expect_cases(schema(body, "targetNamespace='urn:t'"),
               {{"<t:r xmlns:t='urn:t' t:need='' t:q='1' u='2'/>", 1},
                {"<t:r xmlns:t='urn:t' t:need='' q='1'/>", 0},
                {"<t:r xmlns:t='urn:t' t:need='' t:u='1'/>", 0},
                {"<t:r xmlns:t='urn:t' xmlns:o='urn:o' t:need='' o:q='1'/>", 0},
                {"<t:r xmlns:t='urn:t' need=''/>", 0},
                // the value is checked under the declaration of its own name
                {"<t:r xmlns:t='urn:t' t:need='' t:q='x'/>", 0}});
}

// The constraint u sits on the global {urn:t}k. Its selector '*' takes child elements of any name,
// so the constraint would find the duplicates under a k of another namespace too if it were
// attached by local name.
TEST(XsdInstanceExpandedNames, IdentityConstraintsBelongToTheirDeclarationsName) {
  // python3-xmlschema and libxml2 give the same verdicts.
  const std::string text = schema(
      "<xs:element name='k'><xs:complexType><xs:sequence><xs:element name='v' type='xs:int' "
      "maxOccurs='unbounded'/></xs:sequence></xs:complexType><xs:unique name='u'><xs:selector xpath='*'/>"
      "<xs:field xpath='.'/></xs:unique></xs:element><xs:element name='r'><xs:complexType><xs:sequence>"
      "<xs:any processContents='lax' maxOccurs='unbounded'/></xs:sequence></xs:complexType></xs:element>",
      "targetNamespace='urn:t' xmlns:t='urn:t' elementFormDefault='qualified'");
  // The lax wildcard in r finds no declaration for {urn:o}k or for k in no namespace, so their two
  // equal values pass. It does find {urn:t}k, and there 1 and 1 collide. The last row makes t:k
  // the root and gives it 1 and 2, which are unique.
  expect_cases(text, {{"<t:r xmlns:t='urn:t'><o:k xmlns:o='urn:o'><v>1</v><v>1</v></o:k></t:r>", 1},
                      {"<t:r xmlns:t='urn:t'><k><v>1</v><v>1</v></k></t:r>", 1},
                      {"<t:r xmlns:t='urn:t'><t:k><t:v>1</t:v><t:v>1</t:v></t:k></t:r>", 0},
                      {"<t:k xmlns:t='urn:t'><t:v>1</t:v><t:v>2</t:v></t:k>", 1}});
}

TEST(XsdInstanceExpandedNames, TwoImportedNamespacesWithOneLocalName) {
  ScratchDir dir;
  // Writes a.xsd and b.xsd with the same two global declarations, E and A, so that they differ in
  // target namespace alone. They have to be on disk before main.xsd is compiled, because its
  // imports name them by schemaLocation.
  for (const char *p : {"a", "b"})
    dir.write(std::string(p) + ".xsd",
              schema("<xs:element name='E' type='xs:int'/><xs:attribute name='A' type='xs:int'/>",
                     std::string("targetNamespace='urn:") + p + "'"));
  // This schema has no target namespace, so r is in none. Its content is one {urn:a}E and then an
  // optional {urn:b}E, and the attribute it allows is {urn:b}A.
  std::string main = dir.write(
      "main.xsd", schema("<xs:import namespace='urn:a' schemaLocation='a.xsd'/>"
                         "<xs:import namespace='urn:b' schemaLocation='b.xsd'/>"
                         "<xs:element name='r'><xs:complexType><xs:sequence><xs:element ref='a:E'/>"
                         "<xs:element ref='b:E' minOccurs='0'/></xs:sequence><xs:attribute ref='b:A'/>"
                         "</xs:complexType></xs:element>",
                         "xmlns:a='urn:a' xmlns:b='urn:b'"));
  auto compiled = compile_file(main);
  ASSERT_EQ(compiled.status, QUORVEL_OK) << compiled.error();
  // Stops before the end of the start tag, so a row can add an attribute first or close the tag
  // with '>' at once.
  const std::string head = "<r xmlns:a='urn:a' xmlns:b='urn:b'";
  const struct {
    std::string document;
    int valid;
  } cases[] = {
      {head + "><a:E>1</a:E><b:E>2</b:E></r>", 1}, {head + "><b:E>1</b:E><a:E>2</a:E></r>", 0},
      {head + "><b:E>1</b:E></r>", 0},             {head + "><a:E>1</a:E><a:E>2</a:E></r>", 0},
      {head + " b:A='1'><a:E>1</a:E></r>", 1},     {head + " a:A='1'><a:E>1</a:E></r>", 0},
      {head + " A='1'><a:E>1</a:E></r>", 0},       {head + " b:A='x'><a:E>1</a:E></r>", 0},
  };
  // One compiled schema serves all rows. A b:E first fails because a:E must lead, and a second a:E
  // fails because the remaining slot is for b:E. Of the attributes a:A, A and b:A, the last is the
  // declared one, and with the value x it fails as xs:int.
  for (const auto &c : cases) {
    xsdtest::DocPtr doc = xsdtest::parse(c.document);
    ASSERT_TRUE(doc) << c.document;
    EXPECT_EQ(quorvel_xsd_validate(compiled.xsd.get(), doc.get()), c.valid) << c.document;
  }
}

TEST(XsdInstanceExpandedNames, ListsWithoutNamespacesMatchByLocalName) {
  // The content check of bare local names keeps working for callers that
  // give no namespaces.
  auto compiled = xsdtest::compile(schema(
      "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a'/><xs:element name='b'/>"
      "</xs:sequence></xs:complexType></xs:element>",
      "targetNamespace='urn:t' elementFormDefault='qualified'"));
  ASSERT_EQ(compiled.status, QUORVEL_OK) << compiled.error();
  const char *names[] = {"a", "b"};
  const char *in_t[] = {"urn:t", "urn:t"};
  const char *in_none[] = {nullptr, nullptr};
  // A null array and an array of nulls mean different things. Without an array, a and b are
  // compared by local name and fit. With urn:t for both they fit as expanded names. With null
  // entries they are names in no namespace, which the qualified particles do not accept.
  EXPECT_EQ(quorvel_xsd_content_valid(compiled.xsd.get(), "r", names, nullptr, 2), 1);
  EXPECT_EQ(quorvel_xsd_content_valid(compiled.xsd.get(), "r", names, in_t, 2), 1);
  EXPECT_EQ(quorvel_xsd_content_valid(compiled.xsd.get(), "r", names, in_none, 2), 0);
}

}  // namespace
