// Compiling schema texts: statuses and errors, the constraint checks with
// their messages, and what the compiler records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "schema/xsd/model/lookup.h"
#include "schema/xsd/model/model.h"
#include "xsd/xsd_fixture.h"

namespace {

using xsdtest::compile;
using xsdtest::schema;

// Passes small schema texts to the compiler and compares the status, the error text and the
// compiled model with what is expected. Most tests are tables: a loop takes a fragment, usually
// wraps it with schema(), compiles it through the fixture and prints the fragment when a check
// fails. A refused text still yields a handle carrying the message, while null or empty input
// yields no handle at all. Later tests look inside the handle with the model's lookup functions,
// to see how names and types were recorded. Each compile stands alone, except that the nesting
// test changes the process's depth limit and has to put it back.
TEST(XsdCompile, NullAndEmptyTextGiveNoHandle) {
  int status = 99;
  EXPECT_EQ(quorvel_xsd_compile(nullptr, 10, &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_PARSE);
  status = 99;
  EXPECT_EQ(quorvel_xsd_compile("<a/>", 0, &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_PARSE);
  EXPECT_EQ(quorvel_xsd_compile(nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(quorvel_xsd_error(nullptr), nullptr);
  EXPECT_EQ(quorvel_xsd_declaration_count(nullptr), 0u);
  quorvel_xsd_free(nullptr);
}

// Unlike null or empty input, a text that was read and refused gives back a non-null handle,
// because the handle is where the message lives. A caller therefore has to look at the status, not
// at the pointer, to know whether the schema is usable.
TEST(XsdCompile, RejectedSchemasReturnTheHandleWithTheError) {
  struct Case {
    std::string text;
    const char *error;
  };
  // The root needs both the right local name and a right namespace: 'schema' in urn:other fails
  // just as an element of the schema namespace with another name does. In the second no-xsi case
  // the attribute is local, and form='qualified' is what puts it into the target namespace and so
  // under the ban.
  const Case cases[] = {
      {"<xs:schema", "schema document is not well-formed XML"},
      {"<xs:element xmlns:xs='http://www.w3.org/2001/XMLSchema' name='a'/>", "root element is not xs:schema"},
      {"<schema xmlns='urn:other'/>", "root element is not xs:schema"},
      // Only attribute declarations may not take the schema-instance
      // namespace (AcceptedSchemasHaveNoError has a document that does
      // not declare any).
      {schema("<xs:attribute name='a'/>", "targetNamespace='http://www.w3.org/2001/XMLSchema-instance'"),
       "no-xsi: an attribute declaration must not have the target namespace "
       "'http://www.w3.org/2001/XMLSchema-instance'"},
      {schema("<xs:complexType name='t'><xs:attribute name='a' form='qualified'/></xs:complexType>",
              "targetNamespace='http://www.w3.org/2001/XMLSchema-instance'"),
       "no-xsi: an attribute declaration must not have the target namespace "
       "'http://www.w3.org/2001/XMLSchema-instance'"},
      {schema("", "targetNamespace=''"), "s4s-att-invalid-value: 'targetNamespace' is empty (no namespace is named '')"},
  };
  for (const Case &c : cases) {
    // These texts go in as they are, since some of them are faulty at the root, which schema()
    // would otherwise supply. ASSERT leaves the whole test at the first null handle, while the
    // EXPECT lines below let the remaining cases run.
    auto r = compile(c.text);
    ASSERT_NE(r.xsd, nullptr) << c.text;
    EXPECT_EQ(r.status, QUORVEL_ERROR_PARSE) << c.text;
    // With the position removed the rest must match in full, so text added after the message would
    // fail here too.
    EXPECT_EQ(xsdtest::without_position(r.error()), c.error) << c.text;
  }
}

TEST(XsdCompile, AcceptedSchemasHaveNoError) {
  // The second text has no namespace on its root at all and still compiles, in contrast to the
  // refused root in urn:other. In the last one the target namespace is the schema-instance one,
  // but its local attribute has no form='qualified' and so does not enter that namespace.
  for (const std::string &text :
       {schema(""), std::string("<schema><element name='a' type='string'/></schema>"),
        schema("<xs:element name='a' type='xs:string'/>", "targetNamespace='urn:a'"),
        schema("<xs:complexType name='t'><xs:attribute name='a'/></xs:complexType><xs:element name='e' type='t'/>",
               "targetNamespace='http://www.w3.org/2001/XMLSchema-instance' "
               "xmlns='http://www.w3.org/2001/XMLSchema-instance'")}) {
    auto r = compile(text);
    ASSERT_NE(r.xsd, nullptr) << text;
    EXPECT_EQ(r.status, QUORVEL_OK) << text;
    // Success is reported as a null pointer and not as an empty string, so callers can test the
    // pointer alone.
    EXPECT_EQ(quorvel_xsd_error(r.xsd.get()), nullptr) << r.error();
  }
}

// Each body breaks one rule, and the expected text starts with the name of that rule. Changing the
// wording of a message in the compiler means changing it here as well.
TEST(XsdCompile, ConstraintMessages) {
  struct Case {
    std::string body;
    // Holds the start of the message, not all of it. The two src-resolve entries run on into the
    // position and stop after 'column ', which fixes the line as 1 but leaves the column free.
    const char *error;
  };
  // Occurrence cases rely on the default of 1: minOccurs='3' with no maxOccurs is reported as 3
  // exceeding 1. The upa cases are models where one input element could match two particles. With
  // an optional a followed by a required a, the first a read fits either. With a from 2 to 3 times
  // and then a, the third a fits either. For circular groups the message names one member of the
  // cycle, which is 'h' when g refers to h and h back to g.
  const Case cases[] = {
      {"<xs:attribute name='a' use='required'/>", "src-attribute: The attribute 'use' is not allowed on xs:attribute"},
      {"<xs:element name='a' minOccurs='0'/>", "src-element: The attribute 'minOccurs' is not allowed on xs:element"},
      {"<xs:annotation source='x'/>", "src-annotation: The attribute 'source' is not allowed on xs:annotation"},
      {"<xs:element name='a' ref='b'/>", "src-attribute.1: xs:element cannot carry both 'name' and 'ref'"},
      {"<xs:attribute type='xs:int'/>", "src-attribute.1: xs:attribute requires 'name' or 'ref'"},
      {"<xs:attribute name='xmlns'/>", "scc-no-xmlns: an attribute declaration must not be named 'xmlns'"},
      {"<xs:element name='a' default='1' fixed='2'/>", "src-element.1: xs:element cannot carry both 'default' and 'fixed'"},
      {"<xs:element name='a' type='xs:int'><xs:simpleType/></xs:element>",
       "src-element.3: xs:element cannot carry both a 'type' attribute and an inline type child"},
      {"<xs:attribute name='a' type='xs:int'><xs:simpleType><xs:restriction base='xs:int'/></xs:simpleType>"
       "</xs:attribute>",
       "src-attribute.4: xs:attribute cannot carry both a 'type' attribute and an inline type child"},
      {"<xs:complexType name='t'><xs:attribute name='a' default='1' use='prohibited'/></xs:complexType>",
       "src-attribute.2: xs:attribute with use 'prohibited' cannot carry 'default'"},
      {"<xs:simpleType name='s'><xs:restriction base='xs:int'><xs:simpleType><xs:restriction base='xs:int'/>"
       "</xs:simpleType></xs:restriction></xs:simpleType>",
       "src-simple-type.2: xs:restriction has both a 'base' and a simpleType child"},
      {"<xs:simpleType name='s'><xs:list itemType='xs:int'><xs:simpleType><xs:restriction base='xs:int'/>"
       "</xs:simpleType></xs:list></xs:simpleType>",
       "src-simple-type.3: xs:list has both an 'itemType' and a simpleType child"},
      {"<xs:simpleType name='s'><xs:union memberTypes=' '><xs:annotation/></xs:union></xs:simpleType>",
       "src-simple-type.4: xs:union has neither member types nor simpleType children"},
      {"<xs:simpleType name='s'><xs:restriction base='xs:int'/></xs:simpleType><xs:complexType name='t'>"
       "<xs:complexContent><xs:extension base='s'/></xs:complexContent></xs:complexType>",
       "src-ct.1: the base 's' of complex content is a simple type"},
      {"<xs:complexType name='t'><xs:complexContent><xs:restriction base='xs:decimal'/></xs:complexContent>"
       "</xs:complexType>",
       "src-ct.1: the base 'xs:decimal' of complex content is a simple type"},
      {"<xs:complexType name='b'><xs:simpleContent><xs:extension base='xs:int'/></xs:simpleContent>"
       "</xs:complexType><xs:element name='e'><xs:complexType><xs:complexContent><xs:restriction base='b'/>"
       "</xs:complexContent></xs:complexType></xs:element>",
       "derivation-ok-restriction.5: complex content cannot restrict 'b', a type of simple content"},
      // A local type extending an element-only base with mixed content.
      {"<xs:complexType name='b'><xs:sequence><xs:element name='x'/></xs:sequence></xs:complexType>"
       "<xs:element name='e'><xs:complexType mixed='true'><xs:complexContent><xs:extension base='b'/>"
       "</xs:complexContent></xs:complexType></xs:element>",
       "derivation-ok: the content type of both, the type and its base type, must either 'mixed' or "
       "'element-only'"},
      {"<xs:complexType name='t'><xs:sequence><xs:element name='a' minOccurs='3'/></xs:sequence></xs:complexType>",
       "occurrence: xs:element minOccurs (3) exceeds maxOccurs (1)"},
      {"<xs:complexType name='t'><xs:choice minOccurs='4' maxOccurs='2'/></xs:complexType>",
       "occurrence: xs:choice minOccurs (4) exceeds maxOccurs (2)"},
      {"<xs:group name='g'><xs:sequence/></xs:group><xs:complexType name='t'><xs:group ref='g' minOccurs='2'/>"
       "</xs:complexType>",
       "occurrence: xs:group minOccurs (2) exceeds maxOccurs (1)"},
      {"<xs:complexType name='t'><xs:sequence><xs:any minOccurs='5' maxOccurs='3'/></xs:sequence></xs:complexType>",
       "occurrence: xs:any minOccurs (5) exceeds maxOccurs (3)"},
      {"<xs:complexType name='t'><xs:sequence><xs:element ref='p:x'/></xs:sequence></xs:complexType>",
       "src-resolve: xs:element ref 'p:x' has a prefix bound to no namespace (line 1, column "},
      {"<xs:complexType name='t'><xs:attribute ref='missing'/></xs:complexType>",
       "src-resolve: xs:attribute ref 'missing' names missing, which resolves to no attribute declaration (line 1, "
       "column "},
      {"<xs:complexType name='t'><xs:sequence><xs:element name='a' minOccurs='0'/><xs:element name='a'/>"
       "</xs:sequence></xs:complexType>",
       "upa: the content model is not deterministic: an optional or repeating particle overlaps a following "
       "particle"},
      // an optional particle between them does not separate the two
      {"<xs:complexType name='t'><xs:sequence><xs:element name='a' minOccurs='0'/>"
       "<xs:element name='b' minOccurs='0'/><xs:element name='a'/></xs:sequence></xs:complexType>",
       "upa: the content model is not deterministic: an optional or repeating particle overlaps a following "
       "particle"},
      {"<xs:complexType name='t'><xs:choice><xs:any/><xs:any/></xs:choice></xs:complexType>",
       "upa: the content model is not deterministic: ambiguous choice branches"},
      // ##any and ##other stand alone; other ## words are not namespaces
      {"<xs:complexType name='t'><xs:sequence><xs:any namespace='##any ##local'/></xs:sequence></xs:complexType>",
       "s4s-att-invalid-value: xs:any namespace '##any ##local' is not '##any', '##other' or a list of URIs, "
       "'##targetNamespace' and '##local'"},
      {"<xs:complexType name='t'><xs:anyAttribute namespace='urn:a ##other'/></xs:complexType>",
       "s4s-att-invalid-value: xs:anyAttribute namespace 'urn:a ##other' is not '##any', '##other' or a list of "
       "URIs, '##targetNamespace' and '##local'"},
      {"<xs:complexType name='t'><xs:sequence><xs:any namespace='##all'/></xs:sequence></xs:complexType>",
       "s4s-att-invalid-value: xs:any namespace '##all' is not '##any', '##other' or a list of URIs, "
       "'##targetNamespace' and '##local'"},
      // a count left open by the range, not fixed, competes with what follows
      {"<xs:complexType name='t'><xs:sequence><xs:element name='a' minOccurs='2' maxOccurs='3'/>"
       "<xs:element name='a'/></xs:sequence></xs:complexType>",
       "upa: the content model is not deterministic: an optional or repeating particle overlaps a following "
       "particle"},
      // a group repeated a fixed number of times may still end in an
      // optional particle
      {"<xs:complexType name='t'><xs:sequence><xs:sequence minOccurs='2' maxOccurs='2'><xs:element name='a' "
       "minOccurs='0'/></xs:sequence><xs:element name='a'/></xs:sequence></xs:complexType>",
       "upa: the content model is not deterministic: an optional or repeating particle overlaps a following "
       "particle"},
      {"<xs:complexType name='b' mixed='true'><xs:sequence><xs:element name='a'/></xs:sequence></xs:complexType>"
       "<xs:complexType name='d'><xs:complexContent><xs:extension base='b'><xs:sequence><xs:element name='c'/>"
       "</xs:sequence></xs:extension></xs:complexContent></xs:complexType>",
       "derivation-ok: the content type of both, the type and its base type, must either 'mixed' or 'element-only'"},
      {"<xs:complexType name='b'/><xs:complexType name='d'><xs:complexContent><xs:restriction base='b'>"
       "<xs:anyAttribute/></xs:restriction></xs:complexContent></xs:complexType>",
       "derivation-ok-restriction-4.1: the complex type definition has an attribute wildcard, but the base complex "
       "type definition 'b' does not have one"},
      {"<xs:complexType name='b'><xs:anyAttribute namespace='urn:a'/></xs:complexType>"
       "<xs:complexType name='d'><xs:complexContent><xs:restriction base='b'>"
       "<xs:anyAttribute namespace='urn:a urn:b'/></xs:restriction></xs:complexContent></xs:complexType>",
       "derivation-ok-restriction-4.1: the attribute wildcard is not a valid subset of the wildcard in the base "
       "complex type definition 'b'"},
      {"<xs:group name='g'><xs:sequence><xs:group ref='h'/></xs:sequence></xs:group>"
       "<xs:group name='h'><xs:choice><xs:element name='x'/><xs:group ref='g'/></xs:choice></xs:group>",
       "mg-props-correct.2: circular group definition 'h'"},
      {"<xs:group name='self'><xs:sequence><xs:group ref='self'/><xs:group ref='self'/></xs:sequence></xs:group>",
       "mg-props-correct.2: circular group definition 'self'"},
  };
  for (const Case &c : cases) {
    // The body becomes the content of the xs:schema element, so a fragment may hold several
    // top-level components, such as a base type and the type derived from it.
    auto r = compile(schema(c.body));
    ASSERT_NE(r.xsd, nullptr) << c.body;
    EXPECT_EQ(r.status, QUORVEL_ERROR_PARSE) << c.body;
    // The message, then (for most) where the component at fault stands.
    EXPECT_EQ(r.error().substr(0, std::strlen(c.error)), c.error) << c.body;
  }
}

// cos-ct-extends.1.4 over the content types XML Schema 1.0 §3.4.2 gives:
// an extension whose own content is empty keeps its base's content type, a
// mixed flag alone makes mixed content, a base of empty content takes any
// extension, and xs:all never follows a base's particles. Each verdict is
// the one libxml2 and python3-xmlschema both give.
TEST(XsdCompile, ExtensionsKeepTheirBasesContentKind) {
  // One row describes a base type b and a type d extending it. The attrs fields are pasted into
  // the complexType start tags and the content fields go inside, so an empty string means no mixed
  // flag or no content of its own.
  struct Case {
    const char *base_attrs, *base_content, *derived_attrs, *derived_content;
    bool valid;
  };
  // Base and extension use different element names, a and b, so that joining the two never makes
  // an ambiguous model. A refusal then comes from the kind of content or from the place of xs:all,
  // not from the upa check.
  const char *seq_a = "<xs:sequence><xs:element name='a'/></xs:sequence>";
  const char *seq_b = "<xs:sequence><xs:element name='b'/></xs:sequence>";
  const char *all_b = "<xs:all><xs:element name='b'/></xs:all>";
  // An attribute adds no particle, so an extension holding just this one has empty content of its
  // own.
  const char *attr = "<xs:attribute name='x'/>";
  // The leading blank is needed, as the string is joined straight onto the name attribute.
  const char *mixed = " mixed='true'";
  // Rows two and four differ only in what d adds to a mixed base. An attribute leaves d's own
  // content empty, so d stays mixed and passes, while seq_b without the flag makes d element-only
  // and fails. An empty xs:sequence counts as empty content, so a mixed extension of it passes.
  // xs:all is accepted over an empty base, but refused over a base with the mixed flag alone,
  // because that base is mixed and no longer empty.
  const Case cases[] = {
      {mixed, seq_a, mixed, seq_b, true},
      {mixed, seq_a, "", attr, true},
      {mixed, seq_a, mixed, attr, true},
      {mixed, seq_a, "", seq_b, false},
      {"", "", mixed, seq_b, true},
      {"", "<xs:sequence/>", mixed, "", true},
      {"", "<xs:attribute name='y'/>", mixed, seq_b, true},
      {mixed, "", "", seq_b, false},
      {mixed, "", mixed, seq_b, true},
      {"", seq_a, "", seq_b, true},
      {"", seq_a, mixed, seq_b, false},
      {"", seq_a, "", all_b, false},
      {"", "<xs:choice><xs:element name='a'/></xs:choice>", "", all_b, false},
      {"", "", "", all_b, true},
      {mixed, "", mixed, all_b, false},
  };
  for (const Case &c : cases) {
    // The element r uses d, so the derived type is also reached through a declaration and not just
    // defined.
    std::string body = std::string("<xs:complexType name='b'") + c.base_attrs + ">" + c.base_content +
                       "</xs:complexType><xs:complexType name='d'" + c.derived_attrs +
                       "><xs:complexContent><xs:extension base='b'>" + c.derived_content +
                       "</xs:extension></xs:complexContent></xs:complexType><xs:element name='r' type='d'/>";
    auto r = compile(schema(body));
    ASSERT_NE(r.xsd, nullptr) << body;
    // Compares yes or no only, so a row marked false passes whatever the reason for the refusal.
    // The message is printed to help when a verdict differs.
    EXPECT_EQ(r.status == QUORVEL_OK, c.valid) << body << "\n" << r.error();
  }
  // The kind is found through a chain of attribute-only extensions (libxml2
  // refuses this one as §3.4.2 says; python3-xmlschema accepts it).
  auto chained = compile(schema(
      "<xs:complexType name='b' mixed='true'><xs:sequence><xs:element name='a'/></xs:sequence></xs:complexType>"
      "<xs:complexType name='m'><xs:complexContent><xs:extension base='b'><xs:attribute name='x'/>"
      "</xs:extension></xs:complexContent></xs:complexType>"
      "<xs:complexType name='d'><xs:complexContent><xs:extension base='m'><xs:sequence><xs:element name='c'/>"
      "</xs:sequence></xs:extension></xs:complexContent></xs:complexType>"));
  // The type m adds just an attribute and so inherits mixed content from b. When d then adds an
  // element without the mixed flag, its element-only content meets a mixed base. A check that
  // looked at m alone, without going on to b, would see no particles and accept d.
  EXPECT_EQ(chained.status, QUORVEL_ERROR_PARSE) << chained.error();
}

// The counterpart of ConstraintMessages: constructs close to the refused ones that must still
// compile, so that a check made stricter by mistake shows up here.
TEST(XsdCompile, ValidVariantsOfTheCheckedConstructsPass) {
  // Several bodies are one step away from a refused case. The element a exactly twice followed by
  // an optional a passes, since the first two always belong to the first particle and a third can
  // only be the second one. With a range of 2 to 3 the same model is refused. Likewise
  // maxOccurs='0' removes a particle before the overlap is looked for, so the a after it has no
  // rival.
  const std::string bodies[] = {
      // use and form are allowed below the top level
      "<xs:complexType name='t'><xs:attribute name='a' use='required' form='qualified'/></xs:complexType>",
      "<xs:complexType name='t'><xs:sequence><xs:element name='a' minOccurs='3' maxOccurs='unbounded'/>"
      "</xs:sequence></xs:complexType>",
      // references into the XML namespace need no declaration; an element
      // and an attribute may share a name
      "<xs:complexType name='t'><xs:attribute ref='xml:lang'/><xs:attribute ref='xml:space'/></xs:complexType>",
      "<xs:attribute name='same'/><xs:element name='same'/><xs:complexType name='t'><xs:sequence>"
      "<xs:element ref='same'/></xs:sequence><xs:attribute ref='same'/></xs:complexType>",
      // a wildcard for other namespaces next to an element of the target namespace
      "<xs:complexType name='t'><xs:choice><xs:element name='a'/><xs:any namespace='##other'/></xs:choice>"
      "</xs:complexType>",
      // an annotation leaves a branch with no first particles
      "<xs:complexType name='t'><xs:choice><xs:sequence><xs:annotation/><xs:element name='a'/></xs:sequence>"
      "<xs:element name='a'/></xs:choice></xs:complexType>",
      // the namespace list holds urn:ab, which is not the target namespace urn:a
      "<xs:complexType name='t'><xs:choice><xs:element name='a'/><xs:any namespace='urn:ab urn:c'/></xs:choice>"
      "</xs:complexType>",
      // a required particle separates a repeated particle from a later one
      // of the same name
      "<xs:complexType name='t'><xs:sequence><xs:element name='a' minOccurs='0' maxOccurs='unbounded'/>"
      "<xs:element name='b'/><xs:element name='a' minOccurs='0'/></xs:sequence></xs:complexType>",
      // namespace lists of URIs and the two ## words
      "<xs:complexType name='t'><xs:sequence><xs:any namespace='urn:x ##targetNamespace ##local'/></xs:sequence>"
      "<xs:anyAttribute namespace='  ##other '/></xs:complexType>",
      // an element counted off a fixed number of times leaves nothing open
      "<xs:complexType name='t'><xs:sequence><xs:element name='a' minOccurs='2' maxOccurs='2'/>"
      "<xs:element name='a' minOccurs='0'/></xs:sequence></xs:complexType>",
      // a particle that may not occur is no particle
      "<xs:complexType name='t'><xs:sequence><xs:element name='a' minOccurs='0' maxOccurs='0'/>"
      "<xs:element name='a'/></xs:sequence></xs:complexType>",
      "<xs:complexType name='t'><xs:choice><xs:element name='a' minOccurs='0' maxOccurs='0'/>"
      "<xs:element name='a'/></xs:choice></xs:complexType>",
      // a group used twice is not circular
      "<xs:group name='g'><xs:sequence><xs:element name='x'/></xs:sequence></xs:group>"
      "<xs:complexType name='t'><xs:sequence><xs:group ref='g'/><xs:group ref='g'/></xs:sequence></xs:complexType>",
  };
  for (const std::string &body : bodies) {
    // The target namespace is also the default one, so unprefixed references such as ref='g' and
    // ref='same' resolve to the components declared in the same body.
    auto r = compile(schema(body, "targetNamespace='urn:a' xmlns='urn:a'"));
    ASSERT_NE(r.xsd, nullptr) << body;
    EXPECT_EQ(r.status, QUORVEL_OK) << body << ": " << r.error();
  }
}

// The element is qualified and so stands in urn:a. The first wildcard lists urn:a as its second
// token, so both branches accept the element and the choice is ambiguous. The second lists urn:ab,
// which merely begins with urn:a; a comparison by prefix or substring would refuse that valid
// schema.
TEST(XsdCompile, WildcardNamespaceListsCompareWholeTokens) {
  auto overlapping = compile(schema("<xs:complexType name='t'><xs:choice><xs:element name='a' form='qualified'/>"
                                    "<xs:any namespace='urn:c urn:a'/></xs:choice></xs:complexType>",
                                    "targetNamespace='urn:a'"));
  EXPECT_EQ(xsdtest::without_position(overlapping.error()), "upa: the content model is not deterministic: ambiguous choice branches");
  auto prefix_only = compile(schema("<xs:complexType name='t'><xs:choice><xs:element name='a' form='qualified'/>"
                                    "<xs:any namespace='urn:ab'/></xs:choice></xs:complexType>",
                                    "targetNamespace='urn:a'"));
  EXPECT_EQ(prefix_only.status, QUORVEL_OK) << prefix_only.error();
}

TEST(XsdCompile, ReferencesResolveAmongManyNames) {
  // More top-level names than any small fixed table would hold.
  std::string body;
  // Declares e0 to e1499.
  for (int i = 0; i < 1500; ++i) body += "<xs:element name='e" + std::to_string(i) + "' type='xs:string'/>";
  // Refers to the last name and the first one. A table that stopped taking names when full would
  // lose e1499, and one that overwrote old entries could lose e0.
  body += "<xs:complexType name='t'><xs:sequence><xs:element ref='e1499'/><xs:element ref='e0'/></xs:sequence>"
          "</xs:complexType>";
  auto r = compile(schema(body));
  EXPECT_EQ(r.status, QUORVEL_OK) << r.error();
}

TEST(XsdCompile, IncludesAreCountedButNotFollowedWithoutBaseDirectory) {
  // The text is compiled from memory, which gives no directory to resolve schemaLocation against.
  // The include of a file that does not exist must therefore pass without an error, as must the
  // import that names no location.
  auto r = compile(schema("<xs:include schemaLocation='missing.xsd'/><xs:import namespace='urn:x'/>"
                          "<xs:element name='a' type='xs:int'/><xs:notation name='n' public='p'/>"
                          "<xs:annotation/>"));
  ASSERT_EQ(r.status, QUORVEL_OK) << r.error();
  // The schema element has five children but the count is four, so the number is not simply that
  // of the child elements.
  EXPECT_EQ(quorvel_xsd_declaration_count(r.xsd.get()), 4u);
  // Shows that the include was noted but no document was read for it.
  EXPECT_EQ(r.xsd->loaded_count, 0u);
}

// The model keeps type names in one spelling whatever prefix the document uses. Names of the
// schema namespace get the prefix xs:, and names of the target namespace lose theirs. So xsd:int
// is stored as xs:int, and tns:T as T. Code that compares stored names relies on this.
TEST(XsdCompile, TypeNamesAreNormalised) {
  // References come before the components they name: T, head and plain are declared after the
  // elements using them, so declaration order must not matter. The element e has the same type as
  // head, which keeps it a valid member of that substitution group.
  auto r = compile(schema("<xs:element name='a' type='xsd:int'/><xs:element name='b' type='tns:T'/>"
                          "<xs:element name='c' type='xs:int'/><xs:element name='d' type='plain'/>"
                          "<xs:element name='e' type='tns:T' substitutionGroup='p:head'/>"
                          "<xs:complexType name='T'/><xs:element name='head' type='T'/>"
                          "<xs:simpleType name='plain'><xs:restriction base='xs:string'/></xs:simpleType>",
                          "xmlns:xsd='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:t' xmlns='urn:t' "
                          "xmlns:tns='urn:t' xmlns:p='urn:t'"));
  ASSERT_EQ(r.status, QUORVEL_OK) << r.error();
  struct Case {
    const char *element, *type;
  };
  for (Case c : {Case{"a", "xs:int"}, Case{"b", "T"}, Case{"c", "xs:int"}, Case{"d", "plain"}}) {
    // Elements are looked up by their local name, without prefix or namespace.
    XsdElementDecl *decl = xsd_find_element(r.xsd.get(), c.element);
    ASSERT_NE(decl, nullptr) << c.element;
    EXPECT_STREQ(decl->type_name, c.type) << c.element;
  }
  // The prefixes p and tns are bound to the same namespace, so p:head loses its prefix just as
  // tns:T does.
  EXPECT_STREQ(xsd_find_element(r.xsd.get(), "e")->substitution_head, "head");
}

TEST(XsdCompile, AnonymousTopLevelSimpleTypeIsRefused) {
  // The second type is valid, which leaves the nameless first one as the cause of the refusal. One
  // bad declaration is enough to fail the whole schema.
  auto r = compile(schema("<xs:simpleType><xs:restriction base='xs:int'/></xs:simpleType>"
                          "<xs:simpleType name='named'><xs:restriction base='xs:int'/></xs:simpleType>"));
  EXPECT_EQ(r.status, QUORVEL_ERROR_PARSE);
  // Searches for a fragment, so the text around it may change without breaking the test.
  EXPECT_NE(std::string(r.error()).find("'name': required but absent"), std::string::npos) << r.error();
}

// An element declaration ends up with a type name in either case. With no type given it is
// xs:anyType. An inline type has no name of its own, so it is stored under 'element:' followed by
// the element's name, here 'element:inline'.
TEST(XsdCompile, ElementsWithoutTypeHaveAnyType) {
  auto r = compile(schema("<xs:element name='bare'/><xs:element name='inline'><xs:complexType/></xs:element>"));
  ASSERT_EQ(r.status, QUORVEL_OK) << r.error();
  ASSERT_NE(xsd_find_element(r.xsd.get(), "bare"), nullptr);
  EXPECT_STREQ(xsd_find_element(r.xsd.get(), "bare")->type_name, "xs:anyType");
  ASSERT_NE(xsd_find_element(r.xsd.get(), "inline"), nullptr);
  EXPECT_STREQ(xsd_find_element(r.xsd.get(), "inline")->type_name, "element:inline");
  // The made-up name must also work as a key: the inline type is registered with the complex types
  // and is found the same way as a named one.
  EXPECT_NE(xsd_find_complex(r.xsd.get(), "element:inline"), nullptr);
}

// Two limits apply to nesting, the XML parser's adjustable one and the compiler's own of 256
// levels. The test reaches each in turn with the same text and tells them apart by the message.
TEST(XsdCompile, DeeplyNestedSchemaIsRefusedClearly) {
  std::string open, close;
  // 300 levels below the root are enough to pass the compiler's 256.
  for (int i = 0; i < 300; ++i) {
    open += "<xs:annotation>";
    close += "</xs:annotation>";
  }
  // The parser's limit is a setting outside any handle. It has to be raised first, or the parser
  // would refuse the text before the compiler's own check could run.
  int saved = quorvel_get_max_depth();
  quorvel_set_max_depth(100000);
  auto deep = compile(schema(open + close));
  // Restored before the first ASSERT, since a failing ASSERT returns at once and would leave the
  // raised limit in force for later tests.
  quorvel_set_max_depth(saved);
  ASSERT_NE(deep.xsd, nullptr);
  EXPECT_EQ(deep.status, QUORVEL_ERROR_PARSE);
  EXPECT_EQ(deep.error(), "schema document nests elements deeper than 256 levels");
  // Under the restored limit the parser gives up first, and the compiler can only report that the
  // document is not well-formed.
  auto parser_limit = compile(schema(open + close));
  EXPECT_EQ(xsdtest::without_position(parser_limit.error()), "schema document is not well-formed XML");
}

}  // namespace

// A name in the schema namespace cannot be declared by the user's schema, so one that is not built
// in is a mistake and is refused. The cases cover the places a type name can stand: a restriction
// or extension base, an element's type, an itemType and the tokens of memberTypes.
TEST(XsdCompile, TypeNamesInTheSchemaNamespaceMustBeBuiltIn) {
  struct Case {
    const char *body;
    bool accepted;
  };
  // Each token of memberTypes is checked by itself, so xs:bogus is refused although xs:int before
  // it is fine. The two blanks in 'xs:int  xs:date' must count as one separator and not yield an
  // empty name between them. The ur-types xs:anyType and xs:anySimpleType pass as built-in, and so
  // does xs:dateTimeStamp, which XML Schema 1.1 added.
  const Case cases[] = {
      {"<xs:simpleType name='t'><xs:restriction base='xs:something'/></xs:simpleType>", false},
      {"<xs:element name='e' type='xs:strin'/>", false},
      {"<xs:simpleType name='t'><xs:list itemType='xs:dates'/></xs:simpleType>", false},
      {"<xs:simpleType name='t'><xs:union memberTypes='xs:int xs:bogus'/></xs:simpleType>", false},
      {"<xs:simpleType name='t'><xs:union memberTypes='xs:int  xs:date'/></xs:simpleType>", true},
      {"<xs:element name='e' type='xs:anyType'/><xs:element name='f' type='xs:anySimpleType'/>", true},
      {"<xs:complexType name='c'><xs:simpleContent><xs:extension base='xs:dateTimeStamp'/></xs:simpleContent>"
       "</xs:complexType>",
       true},
  };
  for (const Case &c : cases) {
    auto r = compile(schema(c.body));
    // Only the verdict is compared; the message is shown on a mismatch but its wording is not
    // fixed here.
    EXPECT_EQ(r.status == QUORVEL_OK, c.accepted) << c.body << "\n" << r.error();
  }
}
