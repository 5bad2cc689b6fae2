// xsi:type and xsi:nil on instance elements: the named type must exist and
// be validly derived from the declared one without a blocked step, the
// element is then validated against it; xsi:nil="true" only on nillable
// declarations without a fixed value, and the element must then be empty.
#include <gtest/gtest.h>

#include <string>

#include "xsd/validate_fixture.h"

namespace {

using xsdtest::validate;

// Types and elements for the xsi:type and xsi:nil tests. From base come ext, ext2 (two extension
// steps) and res; other has the same content as base but is not derived from it. The children of
// root each carry one rule: block on the declaration for bnr and bna, block on the type for c,
// unions for un, dn and du, and nillable with or without a fixed value for the last ones. The
// choice is optional and repeats, so a test can put any one of them alone into root.
const char *const kSchema = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:t="urn:t"
    targetNamespace="urn:t" elementFormDefault="qualified">
  <xs:complexType name="base"><xs:sequence><xs:element name="a" type="xs:string"/></xs:sequence>
    <xs:attribute name="id" type="xs:int"/></xs:complexType>
  <xs:complexType name="ext"><xs:complexContent><xs:extension base="t:base">
    <xs:sequence><xs:element name="b" type="xs:int"/></xs:sequence></xs:extension></xs:complexContent></xs:complexType>
  <xs:complexType name="ext2"><xs:complexContent><xs:extension base="t:ext"/></xs:complexContent></xs:complexType>
  <xs:complexType name="res"><xs:complexContent><xs:restriction base="t:base">
    <xs:sequence><xs:element name="a" type="xs:token"/></xs:sequence></xs:restriction></xs:complexContent></xs:complexType>
  <xs:complexType name="abstractExt" abstract="true"><xs:complexContent><xs:extension base="t:base"/>
    </xs:complexContent></xs:complexType>
  <xs:complexType name="other"><xs:sequence><xs:element name="a" type="xs:string"/></xs:sequence></xs:complexType>
  <xs:complexType name="closed" block="extension"><xs:sequence><xs:element name="a" type="xs:string"/></xs:sequence>
    </xs:complexType>
  <xs:complexType name="closedExt"><xs:complexContent><xs:extension base="t:closed">
    <xs:sequence><xs:element name="b" type="xs:int"/></xs:sequence></xs:extension></xs:complexContent></xs:complexType>
  <xs:complexType name="word"><xs:simpleContent><xs:extension base="xs:string">
    <xs:attribute name="lang" type="xs:language"/></xs:extension></xs:simpleContent></xs:complexType>
  <xs:simpleType name="small"><xs:restriction base="xs:int"><xs:maxInclusive value="10"/></xs:restriction>
    </xs:simpleType>
  <xs:simpleType name="numOrDate"><xs:union memberTypes="xs:int xs:date"/></xs:simpleType>
  <xs:simpleType name="deep"><xs:union memberTypes="t:numOrDate">
    <xs:simpleType><xs:restriction base="xs:anyURI"/></xs:simpleType></xs:union></xs:simpleType>
  <xs:simpleType name="deepFew"><xs:restriction base="t:deep"><xs:pattern value=".{1,12}"/></xs:restriction>
    </xs:simpleType>
  <xs:element name="root"><xs:complexType><xs:choice minOccurs="0" maxOccurs="unbounded">
    <xs:element name="b" type="t:base"/>
    <xs:element name="bnr" type="t:base" block="restriction"/>
    <xs:element name="bna" type="t:base" block="#all"/>
    <xs:element name="c" type="t:closed"/>
    <xs:element name="i" type="xs:integer"/>
    <xs:element name="s" type="xs:string"/>
    <xs:element name="un" type="t:numOrDate"/>
    <xs:element name="dn" type="t:deep"/>
    <xs:element name="du" type="t:deepFew"/>
    <xs:element name="n" type="xs:int" nillable="true"/>
    <xs:element name="nn" type="xs:int"/>
    <xs:element name="nf" type="xs:int" nillable="true" fixed="5"/>
    <xs:element name="nc" type="t:base" nillable="true"/>
  </xs:choice></xs:complexType></xs:element>
  <xs:element name="top" type="t:base" nillable="true" block="extension"/>
  <xs:element name="abstractTop" type="t:base" abstract="true"/>
  <xs:element name="abstractTyped" type="t:abstractExt"/>
</xs:schema>)";

// The rows of TheRootElementToo put a whole document into content, with %s where the namespace
// declarations go. Valid rows leave code empty, as it is not looked at for them.
struct Case {
  const char *content;  // children of the root element
  bool valid;
  const char *code;  // in the first message of an invalid case
};

// The prefixes are bound on the root because the QName in xsi:type is resolved with the namespaces
// in scope. No default namespace is declared, so an unprefixed type name such as 'ext' stands for
// a type in no namespace.
std::string document(const char *content) {
  return std::string("<t:root xmlns:t='urn:t' xmlns:xs='http://www.w3.org/2001/XMLSchema' "
                     "xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'>") +
         content + "</t:root>";
}

// Compares the verdict and, for an expected rejection, the reason. Only the first message is
// searched, so the fault a row is about has to be the first one reported in its document.
void check(const Case &c, const std::string &doc) {
  xsdtest::Outcome out = validate(kSchema, doc);
  EXPECT_EQ(out.result, c.valid ? 1 : 0) << doc << "\n" << (out.messages.empty() ? "" : out.messages[0]);
  // The message is read only after a real rejection. If the verdict is already wrong, the check
  // above has failed, and there may be no message to read.
  if (!c.valid && out.result == 0) {
    EXPECT_NE(out.messages[0].find(c.code), std::string::npos) << doc << "\n" << out.messages[0];
  }
}

TEST(XsdInstanceType, NamedTypeReplacesTheDeclaredOne) {
  // The codes separate the stages of the lookup. The prefix q is bound to nothing, so 'q:ext'
  // yields no name (4.1). 'ext' is a proper name in no namespace, but no such type exists (4.2).
  // t:other exists without being derived from base (4.3). Naming the declared type itself takes no
  // derivation step, so t:base passes even on bna, which blocks everything. bnr blocks restriction
  // alone and therefore still accepts t:ext.
  const Case cases[] = {
      // Derived complex types, by extension (also over two steps) and restriction.
      {"<t:b xsi:type='t:ext'><t:a/><t:b>1</t:b></t:b>", true, ""},
      {"<t:b xsi:type='t:ext2'><t:a/><t:b>1</t:b></t:b>", true, ""},
      {"<t:b xsi:type='t:res'><t:a>x</t:a></t:b>", true, ""},
      {"<t:b xsi:type='t:base' id='4'><t:a/></t:b>", true, ""},
      // An abstract type is no element's type.
      {"<t:b xsi:type='t:abstractExt'><t:a/></t:b>", false, "cvc-type.2"},
      // The element is validated against the named type.
      {"<t:b xsi:type='t:ext'><t:a/></t:b>", false, "content of '{urn:t}b' is incomplete"},
      {"<t:b xsi:type='t:ext'><t:a/><t:b>x</t:b></t:b>", false, "xs:int"},
      // Unknown, unbound or not derived.
      {"<t:b xsi:type='t:nothing'><t:a/></t:b>", false, "cvc-elt.4.2"},
      {"<t:b xsi:type='ext'><t:a/></t:b>", false, "cvc-elt.4.2"},
      {"<t:b xsi:type='q:ext'><t:a/></t:b>", false, "cvc-elt.4.1"},
      {"<t:b xsi:type='t:other'><t:a/></t:b>", false, "cvc-elt.4.3"},
      {"<t:b xsi:type='xs:string'><t:a/></t:b>", false, "cvc-elt.4.3"},
      // Blocked by the declaration or by the declared type.
      {"<t:bnr xsi:type='t:res'><t:a>x</t:a></t:bnr>", false, "cvc-elt.4.3"},
      {"<t:bnr xsi:type='t:ext'><t:a/><t:b>1</t:b></t:bnr>", true, ""},
      {"<t:bna xsi:type='t:ext'><t:a/><t:b>1</t:b></t:bna>", false, "cvc-elt.4.3"},
      {"<t:bna xsi:type='t:ext2'><t:a/><t:b>1</t:b></t:bna>", false, "cvc-elt.4.3"},
      {"<t:bna xsi:type='t:base'><t:a/></t:bna>", true, ""},
      {"<t:c xsi:type='t:closedExt'><t:a/><t:b>1</t:b></t:c>", false, "cvc-elt.4.3"},
  };
  for (const Case &c : cases) check(c, document(c.content));
}

TEST(XsdInstanceType, SimpleTypesBuiltInAndUserDefined) {
  // Derivation is judged before the value. xs:byte derives from xs:integer, so 300 fails as a
  // value of xs:byte; xs:decimal is the base of xs:integer, not derived from it, and fails with
  // 4.3 although 5 is a decimal. White space around the QName is dropped, but a space inside it
  // makes it no QName (4.1). For dn, xs:short is reached through xs:int in the inner union.
  // deepFew adds a pattern to that union, so the same type is refused there although 7 fits the
  // pattern.
  const Case cases[] = {
      {"<t:i xsi:type='xs:int'>5</t:i>", true, ""},
      {"<t:i xsi:type='xs:byte'>300</t:i>", false, "xs:byte"},
      {"<t:i xsi:type='xs:unsignedByte'>-1</t:i>", false, "xs:unsignedByte"},
      {"<t:i xsi:type='xs:string'>5</t:i>", false, "cvc-elt.4.3"},
      {"<t:i xsi:type='xs:decimal'>5</t:i>", false, "cvc-elt.4.3"},
      {"<t:i xsi:type='t:small'>7</t:i>", true, ""},
      {"<t:i xsi:type='t:small'>11</t:i>", false, "small"},
      {"<t:s xsi:type='xs:token'>hi</t:s>", true, ""},
      {"<t:s xsi:type='  xs:token\n'>hi</t:s>", true, ""},
      {"<t:s xsi:type='xs:to ken'>hi</t:s>", false, "cvc-elt.4.1"},
      {"<t:s xsi:type='xs:small'>hi</t:s>", false, "cvc-elt.4.2"},
      {"<t:s xsi:type='xs:NCName'>a b</t:s>", false, "xs:NCName"},
      {"<t:s xsi:type='t:word' lang='en'>hi</t:s>", true, ""},
      {"<t:s xsi:type='t:word' lang='1x'>hi</t:s>", false, "lang"},
      // A type derived from a member of a union stands for the union.
      {"<t:un xsi:type='xs:date'>2020-01-01</t:un>", true, ""},
      {"<t:un xsi:type='xs:byte'>7</t:un>", true, ""},
      {"<t:un xsi:type='xs:date'>7</t:un>", false, "xs:date"},
      {"<t:un xsi:type='xs:string'>x</t:un>", false, "cvc-elt.4.3"},
      // ... and for a union of unions, not for a restriction of one.
      {"<t:dn xsi:type='xs:short'>7</t:dn>", true, ""},
      {"<t:dn xsi:type='t:small'>7</t:dn>", true, ""},
      {"<t:dn xsi:type='xs:string'>7</t:dn>", false, "cvc-elt.4.3"},
      {"<t:du xsi:type='xs:short'>7</t:du>", false, "cvc-elt.4.3"},
  };
  for (const Case &c : cases) check(c, document(c.content));
}

TEST(XsdInstanceNil, OnlyOnNillableDeclarationsAndThenEmpty) {
  // xsi:nil is read as xs:boolean, so ' 1 ' is true and 'yes' is an error. Empty is meant
  // strictly: one space counts as content, a comment does not. On nn the attribute is refused even
  // with the value false. With false on n the element is validated as usual, and its empty text is
  // no xs:int. A nil nc with t:ext may leave out both children, but the type it names must still
  // be derived from base.
  const Case cases[] = {
      {"<t:n xsi:nil='true'/>", true, ""},
      {"<t:n xsi:nil=' 1 '/>", true, ""},
      {"<t:n xsi:nil='true'>5</t:n>", false, "cvc-elt.3.2.1"},
      {"<t:n xsi:nil='true'> </t:n>", false, "cvc-elt.3.2.1"},
      {"<t:n xsi:nil='false'>5</t:n>", true, ""},
      {"<t:n xsi:nil='false'/>", false, "xs:int"},
      {"<t:n xsi:nil='yes'/>", false, "xs:boolean"},
      {"<t:nn xsi:nil='true'/>", false, "cvc-elt.3.1"},
      {"<t:nn xsi:nil='false'>4</t:nn>", false, "cvc-elt.3.1"},
      {"<t:nf xsi:nil='true'/>", false, "cvc-elt.3.2.2"},
      // Attributes of a nil element are still checked; its content is not.
      {"<t:nc xsi:nil='true' id='3'/>", true, ""},
      {"<t:nc xsi:nil='true' id='x'/>", false, "id"},
      {"<t:nc xsi:nil='1'><t:a/></t:nc>", false, "cvc-elt.3.2.1"},
      {"<t:nc xsi:nil='true'><!-- note --></t:nc>", true, ""},
      {"<t:nc xsi:nil='true' xsi:type='t:ext'/>", true, ""},
      {"<t:nc xsi:nil='true' xsi:type='t:other'/>", false, "cvc-elt.4.3"},
  };
  for (const Case &c : cases) check(c, document(c.content));
}

TEST(XsdInstanceNil, TheRootElementToo) {
  // These documents have no t:root around them, so the element under test has to declare the
  // prefixes itself. xs is left out because no row names a built-in type.
  const char *ns = " xmlns:t='urn:t' xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'";
  // The declaration of top blocks extension, which lets t:res through and stops t:ext.
  // abstractTyped cannot be rescued by t:base: that is the base of its declared type, and xsi:type
  // may only go towards derived types.
  const Case cases[] = {
      {"<t:top%s xsi:nil='true'/>", true, ""},
      {"<t:top%s xsi:nil='true'><t:a/></t:top>", false, "cvc-elt.3.2.1"},
      {"<t:top%s xsi:type='t:res'><t:a/></t:top>", true, ""},
      {"<t:top%s xsi:type='t:ext'><t:a/><t:b>1</t:b></t:top>", false, "cvc-elt.4.3"},
      {"<t:root%s xsi:nil='true'/>", false, "cvc-elt.3.1"},
      // Abstract declarations and types stand for others only.
      {"<t:abstractTop%s><t:a/></t:abstractTop>", false, "cvc-elt.2"},
      {"<t:abstractTyped%s><t:a/></t:abstractTyped>", false, "cvc-type.2"},
      {"<t:abstractTyped%s xsi:type='t:base'><t:a/></t:abstractTyped>", false, "cvc-elt.4.3"},
  };
  for (const Case &c : cases) {
    std::string doc = c.content;
    // Replaces the two characters of the placeholder. A row without %s would make replace() throw,
    // since find() then returns npos.
    doc.replace(doc.find("%s"), 2, ns);
    check(c, doc);
  }
}

TEST(XsdWildcardChildren, SkippedContentIsNotChecked) {
  // This schema has no target namespace, so the documents need no prefixes. The xs:any in strict
  // leaves processContents out, and strict is its default. The global n gives lax and strict a
  // declaration to find.
  const char *const schema = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="n" type="xs:int"/>
  <xs:element name="skip"><xs:complexType><xs:sequence>
    <xs:any processContents="skip" maxOccurs="unbounded"/></xs:sequence></xs:complexType></xs:element>
  <xs:element name="lax"><xs:complexType><xs:sequence>
    <xs:any processContents="lax" maxOccurs="unbounded"/></xs:sequence></xs:complexType></xs:element>
  <xs:element name="strict"><xs:complexType><xs:sequence>
    <xs:any maxOccurs="unbounded"/></xs:sequence></xs:complexType></xs:element>
  <xs:element name="named"><xs:complexType><xs:sequence><xs:element ref="n"/>
    <xs:any processContents="skip" maxOccurs="unbounded"/></xs:sequence></xs:complexType></xs:element>
</xs:schema>)";
  const char *xsi = " xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'";
  struct Row {
    const char *document;
    int valid;
  };
  // Under skip a bad value, a forbidden xsi:nil and an unknown xsi:type all pass. Under lax, n is
  // checked because it has a global declaration, and unknown passes because it has none. In the
  // last row the first n belongs to the reference and must be an xs:int, while the wildcard takes
  // other with everything below it, so the n inside may hold x.
  const Row rows[] = {
      {"<skip%s><n>x</n><n xsi:nil='true'/><n xsi:type='nothing'/></skip>", 1},
      {"<lax%s><n>x</n></lax>", 0},
      {"<lax%s><unknown>x</unknown></lax>", 1},
      {"<strict%s><n>x</n></strict>", 0},
      {"<strict%s><n>4</n></strict>", 1},
      // A reference of the same name is checked, whatever the wildcard.
      {"<named%s><n>x</n></named>", 0},
      {"<named%s><n>4</n><other><n>x</n></other></named>", 1},
  };
  for (const Row &row : rows) {
    std::string doc = row.document;
    doc.replace(doc.find("%s"), 2, xsi);
    EXPECT_EQ(validate(schema, doc).result, row.valid) << doc;
  }
}

}  // namespace
