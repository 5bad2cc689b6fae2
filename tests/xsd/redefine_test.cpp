// xs:redefine (XML Schema 1.0) and xs:override (1.1): the components inside
// replace those of the document named, for every reference, and invalid
// redefinitions are refused with their src-redefine code.
//
// The redefine verdicts (compile and each instance) agree with xmllint on
// the same files, with one kept difference: xmllint accepts a complex type
// redefinition whose base is another type; clause 5 of src-redefine
// requires the base to be the type itself, so it is refused here.
// xmllint has no xs:override: those rows follow XML Schema 1.1 §4.2.5.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xsd/validate_fixture.h"

namespace {

using xsdtest::cat;
using xsdtest::compile_file;
using xsdtest::parse;
using xsdtest::schema;
using xsdtest::ScratchDir;

// One document run against the compiled schema of its row. The loop compares valid with whether
// the validator returned exactly 1, so any other return counts as not valid.
struct Instance {
  const char *text;
  bool valid;
};

// One row of the table: base goes to base.xsd, composition and replacements make up main.xsd. A
// row with an error is done once the message has been compared, so such rows leave instances
// empty.
struct Case {
  const char *what;
  std::string base;          // the document named (base.xsd)
  // Spliced into both the start and the end tag of the composition element, and also decides
  // whether the documents are marked as version 1.1.
  const char *composition;   // "redefine" or "override"
  std::string replacements;  // what stands inside it
  // Compared as a prefix, so a row pins the rule code and the component name but not the positions
  // that may follow.
  const char *error;         // start of the compile error; NULL when the schema is valid
  std::vector<Instance> instances;
};

// T accepts any integer and r refers to it inside the base document itself, so a changed verdict
// on r shows that the base's own references see the replacement.
const std::string kIntType =
    "<xs:simpleType name='T'><xs:restriction base='xs:integer'/></xs:simpleType><xs:element name='r' type='T'/>";
// The group is used through root, which the replacements never touch: what root accepts depends on
// which G the reference reaches.
const std::string kGroup =
    "<xs:group name='G'><xs:sequence><xs:element name='a'/></xs:sequence></xs:group>"
    "<xs:element name='root'><xs:complexType><xs:group ref='G'/></xs:complexType></xs:element>";
const std::string kAttributeGroup =
    "<xs:attributeGroup name='AG'><xs:attribute name='x'/></xs:attributeGroup>"
    "<xs:element name='root'><xs:complexType><xs:attributeGroup ref='AG'/></xs:complexType></xs:element>";
// Both children are optional, so a replacement that drops b is still a legal restriction and an
// empty root stays valid under it.
const std::string kOptionalPair =
    "<xs:complexType name='CT'><xs:sequence><xs:element name='a' minOccurs='0'/>"
    "<xs:element name='b' minOccurs='0'/></xs:sequence></xs:complexType><xs:element name='root' type='CT'/>";

std::vector<Case> cases() {
  // Instances are chosen so that the old and the new component disagree on at least one of them.
  // In the first row 7 is a fine integer for the old T but breaks maxInclusive 5, 3 passes both,
  // and x fails because the new T still derives from the old integer one. In the group row the
  // self-reference stands for the old content, so the new G is a followed by b, and neither child
  // suffices alone. In the override row for T no old integer rule survives: ab has length 2 and
  // passes, 7 is too short and 123 too long.
  return {
      {"simple type narrowed", kIntType, "redefine",
       "<xs:simpleType name='T'><xs:restriction base='T'><xs:maxInclusive value='5'/></xs:restriction>"
       "</xs:simpleType>",
       nullptr,
       {{"<r>7</r>", false}, {"<r>3</r>", true}, {"<r>x</r>", false}}},
      {"simple type seen through an attribute and a simple-content extension",
       "<xs:simpleType name='T'><xs:restriction base='xs:integer'/></xs:simpleType>"
       "<xs:attribute name='at' type='T'/><xs:element name='r'><xs:complexType><xs:simpleContent>"
       "<xs:extension base='T'><xs:attribute ref='at'/></xs:extension></xs:simpleContent></xs:complexType>"
       "</xs:element>",
       "redefine",
       "<xs:simpleType name='T'><xs:restriction base='T'><xs:minInclusive value='0'/></xs:restriction>"
       "</xs:simpleType>",
       nullptr,
       {{"<r at='1'>2</r>", true}, {"<r at='-1'>2</r>", false}, {"<r at='1'>-2</r>", false}}},
      {"complex type extended",
       "<xs:complexType name='CT'><xs:sequence><xs:element name='a'/></xs:sequence></xs:complexType>"
       "<xs:element name='root' type='CT'/>",
       "redefine",
       "<xs:complexType name='CT'><xs:complexContent><xs:extension base='CT'><xs:sequence>"
       "<xs:element name='b'/></xs:sequence></xs:extension></xs:complexContent></xs:complexType>",
       nullptr,
       {{"<root><a/><b/></root>", true}, {"<root><a/></root>", false}}},
      {"complex type restricted", kOptionalPair, "redefine",
       "<xs:complexType name='CT'><xs:complexContent><xs:restriction base='CT'><xs:sequence>"
       "<xs:element name='a' minOccurs='0'/></xs:sequence></xs:restriction></xs:complexContent></xs:complexType>",
       nullptr,
       {{"<root><a/></root>", true}, {"<root><b/></root>", false}, {"<root/>", true}}},
      {"group around itself", kGroup, "redefine",
       "<xs:group name='G'><xs:sequence><xs:group ref='G'/><xs:element name='b'/></xs:sequence></xs:group>",
       nullptr,
       {{"<root><a/><b/></root>", true}, {"<root><a/></root>", false}, {"<root><b/></root>", false}}},
      {"attribute group around itself", kAttributeGroup, "redefine",
       "<xs:attributeGroup name='AG'><xs:attributeGroup ref='AG'/><xs:attribute name='y' use='required'/>"
       "</xs:attributeGroup>",
       nullptr,
       {{"<root x='1' y='2'/>", true}, {"<root x='1'/>", false}, {"<root y='2' z='3'/>", false}}},
      {"simple type not derived from itself", kIntType, "redefine",
       "<xs:simpleType name='T'><xs:restriction base='xs:integer'/></xs:simpleType>",
       "src-redefine.5: the redefinition of simpleType 'T'",
       {}},
      {"complex type not derived from itself", kOptionalPair + "<xs:complexType name='O'/>", "redefine",
       "<xs:complexType name='CT'><xs:complexContent><xs:extension base='O'/></xs:complexContent>"
       "</xs:complexType>",
       "src-redefine.5: the redefinition of complexType 'CT'",
       {}},
      {"redefinition of nothing", "<xs:element name='r' type='xs:int'/>", "redefine",
       "<xs:simpleType name='T'><xs:restriction base='T'/></xs:simpleType>", "src-redefine.2: the simpleType 'T'",
       {}},
      {"group referring to itself twice", kGroup, "redefine",
       "<xs:group name='G'><xs:sequence><xs:group ref='G'/><xs:group ref='G'/></xs:sequence></xs:group>",
       "src-redefine.6.1.1: the redefinition of group 'G'",
       {}},
      {"group referring to itself with maxOccurs 2", kGroup, "redefine",
       "<xs:group name='G'><xs:sequence><xs:group ref='G' maxOccurs='2'/></xs:sequence></xs:group>",
       "src-redefine.6.1.2: the reference of the redefinition of group 'G'",
       {}},
      {"attribute group referring to itself twice", kAttributeGroup, "redefine",
       "<xs:attributeGroup name='AG'><xs:attributeGroup ref='AG'/><xs:attributeGroup ref='AG'/>"
       "</xs:attributeGroup>",
       "src-redefine.7.1: the redefinition of attribute group 'AG'",
       {}},
      {"type overridden without reference to itself", kIntType, "override",
       "<xs:simpleType name='T'><xs:restriction base='xs:string'><xs:length value='2'/></xs:restriction>"
       "</xs:simpleType>",
       nullptr,
       {{"<r>ab</r>", true}, {"<r>7</r>", false}, {"<r>123</r>", false}}},
      {"element overridden", kIntType, "override", "<xs:element name='r' type='xs:boolean'/>", nullptr,
       {{"<r>true</r>", true}, {"<r>7</r>", false}}},
      {"attribute group overridden", kAttributeGroup, "override",
       "<xs:attributeGroup name='AG'><xs:attribute name='y' use='required'/></xs:attributeGroup>", nullptr,
       {{"<root y='1'/>", true}, {"<root x='1' y='1'/>", false}, {"<root/>", false}}},
  };
}

// The main document holds nothing but the composition element, so the elements validated here are
// declared in base.xsd or in the replacements. Each row compiles from files because the
// composition is found through its schemaLocation.
TEST(XsdRedefine, ComponentsReplaceTheirOldSelves) {
  for (const Case &c : cases()) {
    // Rows share the same assertions, so the trace is what tells which row a failure belongs to.
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    // The conversion to std::string makes this a comparison of text; comparing the two character
    // pointers directly would compare addresses.
    bool override = std::string(c.composition) == "override";
    // xs:override belongs to XML Schema 1.1, so both documents of such a row carry version 1.1;
    // redefine rows add no version attribute.
    std::string version = override ? "version='1.1'" : "";
    // Must be on disk before main.xsd is compiled, since the compile reads it through the relative
    // location base.xsd.
    dir.write("base.xsd", schema(c.base, version));
    std::string main = dir.write(
        "main.xsd", schema(cat({"<xs:", c.composition, " schemaLocation='base.xsd'>", c.replacements, "</xs:",
                                c.composition, ">"}),
                           version));
    auto compiled = compile_file(main);
    if (c.error) {
      EXPECT_NE(compiled.status, QUORVEL_OK);
      // rfind with start position 0 can match only at the beginning, so a result of 0 means the
      // message starts with the expected text; the same text further on would give npos.
      EXPECT_EQ(compiled.error().rfind(c.error, 0), 0u) << compiled.error();
      // A refused schema has nothing to validate against, so the row ends here.
      continue;
    }
    // ASSERT leaves the whole test function, not just this row: after an unexpected refusal the
    // remaining rows do not run.
    ASSERT_EQ(compiled.status, QUORVEL_OK) << compiled.error();
    for (const Instance &i : c.instances) {
      auto doc = parse(i.text);
      // Without this check a null document could be mistaken for an invalid instance, and a typing
      // error in a row expected to be invalid would pass unnoticed.
      ASSERT_NE(doc, nullptr) << i.text;
      EXPECT_EQ(quorvel_xsd_validate(compiled.xsd.get(), doc.get()) == 1, i.valid) << i.text;
    }
  }
}

// The old component survives only for the redefinition: a document that
// refers to the redefined type by a prefixed name sees the new one, and the
// error names the line of the redefinition.
TEST(XsdRedefine, PrefixedReferencesAndErrorLines) {
  ScratchDir dir;
  // Given to both documents because a redefined schema must have the same target namespace as the
  // redefining one, or none. The prefix t is needed because names in type and base attributes are
  // looked up by namespace.
  const std::string ns = "targetNamespace='urn:t' xmlns:t='urn:t'";
  // The old T is a plain string, which would accept both a and b; only the enumeration added by
  // the redefinition can tell them apart.
  dir.write("base.xsd", schema("<xs:simpleType name='T'><xs:restriction base='xs:string'/></xs:simpleType>"
                               "<xs:element name='r' type='t:T'/>",
                               ns));
  // The base is written t:T, not T, so the check that the type derives from itself has to compare
  // resolved names and not the attribute text.
  std::string main = dir.write("main.xsd", schema("\n<xs:redefine schemaLocation='base.xsd'>\n"
                                                  "<xs:simpleType name='T'><xs:restriction base='t:T'>"
                                                  "<xs:enumeration value='a'/></xs:restriction></xs:simpleType>"
                                                  "</xs:redefine>",
                                                  ns));
  auto compiled = compile_file(main);
  ASSERT_EQ(compiled.status, QUORVEL_OK) << compiled.error();
  auto good = parse("<t:r xmlns:t='urn:t'>a</t:r>");
  auto bad = parse("<t:r xmlns:t='urn:t'>b</t:r>");
  EXPECT_EQ(quorvel_xsd_validate(compiled.xsd.get(), good.get()), 1);
  // Compared with 0 exactly, so an error return from the validator would not pass for a refusal of
  // the value b.
  EXPECT_EQ(quorvel_xsd_validate(compiled.xsd.get(), bad.get()), 0);

  std::string wrong = dir.write("wrong.xsd", schema("\n<xs:redefine schemaLocation='base.xsd'>\n"
                                                    "<xs:simpleType name='T'><xs:restriction base='xs:string'/>"
                                                    "</xs:simpleType></xs:redefine>",
                                                    ns));
  // The full message is compared here, unlike the prefixes in the table, because the two positions
  // in it are what is being tested.
  EXPECT_EQ(compile_file(wrong).error(),
            "src-redefine.5: the redefinition of simpleType 'T' (line 3) does not derive from 'T' itself (line 3, "
            "column 25)");
}

}  // namespace

namespace {

// The documents a schema includes or imports have their redefined groups
// and restricted content models checked as the main document has, each
// reading its locations from its own directory.
TEST(XsdRedefine, IncludedDocumentsRestrictAsTheMainOneDoes) {
  // The limits the cases are measured against: group g takes a one to three times, type b takes it
  // at most once.
  const std::string original =
      schema("<xs:group name='g'><xs:sequence><xs:element name='a' type='xs:int' maxOccurs='3'/></xs:sequence>"
             "</xs:group><xs:complexType name='b'><xs:sequence><xs:element name='a' minOccurs='0'/>"
             "</xs:sequence></xs:complexType>");
  // The redefined groups contain no reference to themselves, so they must be restrictions of the
  // old g: one to two lies within one to three and is accepted, one to four does not and is
  // refused. The last case uses a plain include: d asks for one or two where b allows none or one,
  // so it is no valid restriction.
  const struct {
    const char *part;  // the body of sub/part.xsd, which the main document includes
    bool accepted;
  } cases[] = {
      {"<xs:redefine schemaLocation='original.xsd'><xs:group name='g'><xs:sequence><xs:element name='a' "
       "type='xs:int' maxOccurs='2'/></xs:sequence></xs:group></xs:redefine>",
       true},
      {"<xs:redefine schemaLocation='original.xsd'><xs:group name='g'><xs:sequence><xs:element name='a' "
       "type='xs:int' maxOccurs='4'/></xs:sequence></xs:group></xs:redefine>",
       false},
      {"<xs:include schemaLocation='original.xsd'/><xs:complexType name='d'><xs:complexContent>"
       "<xs:restriction base='b'><xs:sequence><xs:element name='a' maxOccurs='2'/></xs:sequence></xs:restriction>"
       "</xs:complexContent></xs:complexType>",
       false},
  };
  for (const auto &c : cases) {
    ScratchDir dir;
    // Both files lie in sub, and no original.xsd stands next to main.xsd, so a location resolved
    // against the main document's directory would not find it.
    dir.write("sub/original.xsd", original);
    dir.write("sub/part.xsd", schema(c.part));
    // The main document does nothing but include the part, so the verdict comes from checks made
    // on documents it reads.
    auto r = compile_file(dir.write("main.xsd", schema("<xs:include schemaLocation='sub/part.xsd'/>")));
    EXPECT_EQ(r.status == QUORVEL_OK, c.accepted) << c.part << "\n" << r.error();
  }
}

}  // namespace
