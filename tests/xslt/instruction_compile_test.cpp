// The instruction compiler and the stylesheet-wide settings: opcodes and
// fields, whitespace text, value-of shortcuts, unknown elements, version,
// output declarations and direct-output eligibility.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xslt_fixture.h"

namespace {

using xslttest::body_of;
using xslttest::compile;

// Pastes body as raw XML into a template that matches the root, so body must be well-formed and
// may use only prefixes that it or the stylesheet element declares. Callers use attributes for
// stylesheet-wide settings such as extension-element-prefixes.
xslttest::XsltPtr template_body(const std::string &body, const std::string &version = "1.0",
                                const std::string &attributes = "") {
  // A template named "t" for the xsl:call-template cases to call.
  return compile("<xsl:template match=\"/\">" + body + "</xsl:template><xsl:template name=\"t\"/>", version,
                 attributes);
}

// Follows next only and never enters body, so a nested list needs a call of its own. A null list
// gives an empty vector, which lets an expected list be compared whole, length and order included.
std::vector<uint32_t> opcodes(const XsltInstruction *list) {
  std::vector<uint32_t> out;
  for (; list; list = list->next) out.push_back(list->opcode);
  return out;
}

// Opcodes are not one to one with element names: xsl:perform-sort shares kXsltSequence, and a
// misplaced xsl:sort, a stray xsl:fallback and an unrecognised instruction all become
// kXsltUnknown. The version="4.0" on some rows turns on forwards-compatible processing for that
// element alone, under which an unknown instruction is no static error.
TEST(XsltInstructions, ElementsCompileToTheirOpcodes) {
  struct Case {
    const char *body;
    uint32_t opcode;
  } cases[] = {
      {"<out/>", kXsltLiteralElement},
      {"<xsl:text>t</xsl:text>", kXsltText},
      {"<xsl:value-of select=\".\"/>", kXsltValueOf},
      {"<xsl:sequence select=\"1\"/>", kXsltSequence},
      {"<xsl:perform-sort select=\"a\"/>", kXsltSequence},
      {"<xsl:for-each select=\"a\"/>", kXsltForEach},
      {"<xsl:if test=\"a\"/>", kXsltIf},
      {"<xsl:choose><xsl:when test=\"a\"/><xsl:otherwise/></xsl:choose>", kXsltChoose},
      {"<xsl:variable name=\"v\"/>", kXsltVariable},
      {"<xsl:call-template name=\"t\"/>", kXsltCallTemplate},
      {"<xsl:apply-templates/>", kXsltApplyTemplates},
      {"<xsl:copy-of select=\".\"/>", kXsltCopyOf},
      {"<xsl:copy/>", kXsltCopy},
      {"<xsl:element name=\"e\"/>", kXsltElement},
      {"<xsl:attribute name=\"a\"/>", kXsltAttribute},
      {"<xsl:comment/>", kXsltComment},
      {"<xsl:processing-instruction name=\"p\"/>", kXsltProcessingInstruction},
      {"<xsl:message/>", kXsltMessage},
      {"<xsl:number/>", kXsltNumber},
      {"<xsl:apply-imports/>", kXsltApplyImports},
      {"<xsl:iterate select=\"a\"/>", kXsltIterate},
      {"<xsl:for-each-group select=\"a\" group-by=\"b\"/>", kXsltForEachGroup},
      {"<xsl:evaluate xpath=\"'a'\"/>", kXsltEvaluate},
      {"<xsl:analyze-string select=\"a\" regex=\"b\"/>", kXsltAnalyzeString},
      {"<xsl:try/>", kXsltTry},
      {"<xsl:where-populated/>", kXsltWherePopulated},
      {"<xsl:next-match/>", kXsltNextMatch},
      {"<xsl:namespace name=\"p\"/>", kXsltNamespace},
      {"<xsl:document/>", kXsltDocument},
      {"<xsl:merge/>", kXsltMerge},
      {"<xsl:map/>", kXsltMap},
      {"<xsl:map-entry key=\"1\" select=\"2\"/>", kXsltMapEntry},
      {"<xsl:result-document href=\"h\"/>", kXsltResultDocument},
      {"<xsl:on-empty/>", kXsltOnEmpty},
      {"<xsl:sort version=\"4.0\" select=\"a\"/>", kXsltUnknown},  // misplaced, forwards-compatible
      {"<xsl:fallback/>", kXsltUnknown},
      {"<xsl:no-such-thing version=\"4.0\"/>", kXsltUnknown},
  };
  // Each row is compiled as its own stylesheet, and only the first instruction of the template is
  // looked at. A row must therefore put the element under test first.
  for (const Case &c : cases) {
    auto xslt = template_body(c.body);
    ASSERT_NE(xslt, nullptr) << c.body;
    // Stops the test before the next line dereferences the result; a body that compiled to nothing
    // would otherwise crash the run instead of naming the row.
    ASSERT_NE(body_of(xslt), nullptr) << c.body;
    EXPECT_EQ(body_of(xslt)->opcode, c.opcode) << c.body;
  }
}

// An unknown instruction keeps only what its xsl:fallback children contain. The contents of
// several fallbacks are joined into one body list in document order, and siblings outside a
// fallback are dropped.
TEST(XsltInstructions, UnknownElementsRunTheirFallbacks) {
  auto xslt = template_body(
      "<xsl:future-thing version=\"4.0\"><a/><xsl:fallback>one</xsl:fallback><b/><xsl:fallback><c/>two</xsl:fallback>"
      "</xsl:future-thing><ext:thing xmlns:ext=\"urn:ext\"><xsl:fallback>three</xsl:fallback></ext:thing>",
      "1.0", "extension-element-prefixes=\"ext\"");
  ASSERT_NE(xslt, nullptr);
  const XsltInstruction *unknown = body_of(xslt);
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->opcode, kXsltUnknown);
  // The name of an unknown XSLT element is stored without its xsl prefix, unlike the name of a
  // literal element, which keeps its prefix.
  EXPECT_STREQ(unknown->name, "future-thing");
  // The first fallback gives the text "one", the second gives the element c and the text "two".
  // The literal elements a and b stand outside the fallbacks and leave no entry, so three opcodes
  // remain out of five candidates.
  EXPECT_EQ(opcodes(unknown->body), (std::vector<uint32_t>{kXsltText, kXsltLiteralElement, kXsltText}));
  EXPECT_STREQ(unknown->body->text, "one");
  // ext:thing is the next sibling. It counts as an extension instruction only because ext is
  // listed in extension-element-prefixes; without that it would be a literal result element.
  const XsltInstruction *extension = unknown->next;
  ASSERT_NE(extension, nullptr);
  EXPECT_EQ(extension->opcode, kXsltUnknown);
  ASSERT_NE(extension->body, nullptr);
  EXPECT_STREQ(extension->body->text, "three");
  // The extension prefix is recorded (its namespace is also kept out of the
  // result: literal_namespace_copies_test checks that on the output).
  ASSERT_EQ(xslt->stylesheet->extension_prefix_count, 1u);
  EXPECT_STREQ(xslt->stylesheet->extension_prefixes[0], "ext");
}

// A select that is just the context item or one unprefixed attribute is also recorded in a simple
// form, in select_is_dot or select_attribute. White space around the expression does not prevent
// this, but a prefix, a wildcard or a parent step does.
TEST(XsltInstructions, ValueOfShortcuts) {
  struct Case {
    const char *select;
    bool dot;
    const char *attribute;
  } cases[] = {
      {" . ", true, nullptr},
      {".", true, nullptr},
      {"@id ", false, "id"},
      {"\t@data-x.y_z\n", false, "data-x.y_z"},
      {"@x:id", false, nullptr},
      {"@{a}", false, nullptr},
      {"@a1", false, "a1"},
      {"..", false, nullptr},
      {"@*", false, nullptr},
  };
  for (const Case &c : cases) {
    // The prefix x is declared here so that the row "@x:id" is a valid expression and fails only
    // to get the shortcut. An undeclared prefix would be a compile error instead.
    auto xslt = compile("<xsl:template match=\"/\" xmlns:x=\"urn:x\"><xsl:value-of select=\"" + std::string(c.select) +
                        "\"/></xsl:template>");
    if (std::string(c.select) == "@{a}") {
      // Not an expression at all: the stylesheet fails to compile.
      EXPECT_EQ(xslt, nullptr);
      continue;
    }
    ASSERT_NE(xslt, nullptr) << c.select;
    const XsltInstruction *value_of = body_of(xslt);
    // The compiled expression is present even where a shortcut was found, so the shortcut comes in
    // addition to select and does not replace it.
    EXPECT_NE(value_of->select, nullptr) << c.select;
    EXPECT_EQ(value_of->select_is_dot != 0, c.dot) << c.select;
    if (c.attribute)
      EXPECT_STREQ(value_of->select_attribute, c.attribute) << c.select;
    else
      EXPECT_EQ(value_of->select_attribute, nullptr) << c.select;
  }
}

// White space-only text in the stylesheet survives only where the nearest ancestor-or-self
// xml:space that says "preserve" or "default" says "preserve". With no such attribute at all it is
// dropped.
TEST(XsltInstructions, WhitespaceTextFollowsTheNearestXmlSpace) {
  auto xslt = template_body(
      "  <a xml:space=\"preserve\"> <b> <c xml:space=\"default\"> <d> </d></c></b></a> <e xml:space=\"other\"> </e>");
  ASSERT_NE(xslt, nullptr);
  const XsltInstruction *a = body_of(xslt);
  // The spaces before a and between a and e have no xml:space above them, so the template body
  // holds just the two elements.
  ASSERT_EQ(opcodes(a), (std::vector<uint32_t>{kXsltLiteralElement, kXsltLiteralElement}));
  ASSERT_EQ(opcodes(a->body), (std::vector<uint32_t>{kXsltText, kXsltLiteralElement}));
  EXPECT_STREQ(a->body->text, " ");
  const XsltInstruction *b = a->body->next;
  // b has no xml:space of its own and takes "preserve" from a, so the space before c is kept as a
  // text instruction.
  ASSERT_EQ(opcodes(b->body), (std::vector<uint32_t>{kXsltText, kXsltLiteralElement}));
  const XsltInstruction *c = b->body->next;
  // c switches back to "default" inside a preserving ancestor, so the space before d goes, and d
  // inherits the same setting for its own content.
  ASSERT_EQ(opcodes(c->body), (std::vector<uint32_t>{kXsltLiteralElement}));
  EXPECT_EQ(c->body->body, nullptr);  // d: dropped under "default"
  EXPECT_EQ(a->next->body, nullptr);  // e: other values are passed over
}

TEST(XsltInstructions, TextCdataAndOtherNodes) {
  // A CDATA section is text, joined with the text beside it (this once
  // expected a CDATA section in content dropped, which loses the text).
  auto xslt = template_body("<xsl:text><![CDATA[<kept>]]></xsl:text>a<![CDATA[&b]]>c<!--c--><?pi?>"
                            "<xsl:text/>");
  ASSERT_NE(xslt, nullptr);
  const XsltInstruction *text = body_of(xslt);
  // Three text instructions come out: the first xsl:text, the run of plain text and CDATA, and the
  // empty xsl:text. The comment and the processing instruction leave no entry.
  ASSERT_EQ(opcodes(text), (std::vector<uint32_t>{kXsltText, kXsltText, kXsltText}));
  EXPECT_STREQ(text->text, "<kept>");
  // The run is "a" + "&b" + "c". Inside CDATA the ampersand is an ordinary character, so it needs
  // no escaping in the source and arrives unchanged.
  EXPECT_STREQ(text->next->text, "a&bc");
  // An empty xsl:text still compiles to an instruction, and its text is an empty string, not null.
  EXPECT_STREQ(text->next->next->text, "");
}

TEST(XsltInstructions, NumberWithoutAttributesGetsTheDefaults) {
  auto xslt = template_body("<xsl:number/><xsl:number level=\"any\" count=\"a\" format=\"i\" grouping-size=\" 3\" "
                            "grouping-separator=\".,\" start-at=\"-2\" letter-value=\"traditional\"/>");
  ASSERT_NE(xslt, nullptr);
  const XsltInstruction *plain = body_of(xslt);
  // A missing level compiles to 0, while level="any" below gives 2. The optional count pattern and
  // grouping separator stay null when absent, but the format is filled in with "1".
  EXPECT_EQ(plain->number_level, 0u);
  EXPECT_STREQ(plain->number_format, "1");
  EXPECT_EQ(plain->grouping_size, 0);
  EXPECT_EQ(plain->start_at, 0);
  EXPECT_EQ(plain->grouping_separator, nullptr);
  EXPECT_EQ(plain->number_count, nullptr);
  const XsltInstruction *full = plain->next;
  EXPECT_EQ(full->number_level, 2u);
  EXPECT_NE(full->number_count, nullptr);
  EXPECT_STREQ(full->number_format, "i");
  // The attribute is written as " 3" with a leading space, which the number parsing accepts.
  EXPECT_EQ(full->grouping_size, 3);
  // The separator is held as a string, so both characters of ".," are kept.
  EXPECT_STREQ(full->grouping_separator, ".,");
  EXPECT_EQ(full->start_at, -2);
  EXPECT_STREQ(full->letter_value, "traditional");
}

TEST(XsltInstructions, LiteralResultElements) {
  auto xslt = compile(
      "<xsl:template match=\"/\"><out xsl:use-attribute-sets=\"s q:t\" a=\"1\" xmlns=\"urn:d\" xmlns:p=\"urn:p\" "
      "xmlns:q=\"urn:q\" xmlns:x=\"urn:x\" xsl:exclude-result-prefixes=\"x\"/></xsl:template>",
      "1.0", "exclude-result-prefixes=\"q\" xmlns:q=\"urn:q\"");
  // The sets it names must be declared (XTSE0710).
  EXPECT_EQ(xslt, nullptr);
  EXPECT_NE(std::string(quorvel_last_error()).find("XTSE0710"), std::string::npos) << quorvel_last_error();
  // The same template again, now with both attribute sets declared. The prefix q is bound on the
  // stylesheet element as well, because the declaration of q:t stands outside the literal element
  // that binds it.
  xslt = compile(
      "<xsl:attribute-set name=\"s\"/><xsl:attribute-set name=\"q:t\"/>"
      "<xsl:template match=\"/\"><out xsl:use-attribute-sets=\"s q:t\" a=\"1\" xmlns=\"urn:d\" xmlns:p=\"urn:p\" "
      "xmlns:q=\"urn:q\" xmlns:x=\"urn:x\" xsl:exclude-result-prefixes=\"x\"/></xsl:template>",
      "1.0", "exclude-result-prefixes=\"q\" xmlns:q=\"urn:q\"");
  ASSERT_NE(xslt, nullptr);
  const XsltInstruction *out = body_of(xslt);
  EXPECT_STREQ(out->name, "out");
  EXPECT_STREQ(out->namespace_uri, "urn:d");
  // Only a counts as an attribute of the result. The two xsl: attributes steer the compiler and
  // the xmlns declarations are kept in fields of their own, so none of them may show up in this
  // list.
  ASSERT_NE(out->attributes, nullptr);
  EXPECT_STREQ(out->attributes->name, "a");
  EXPECT_EQ(out->attributes->next, nullptr);
  ASSERT_EQ(out->attribute_set_count, 2u);
  EXPECT_STREQ(out->attribute_set_names[0], "s");
  // The unprefixed set name s has a null URI although xmlns="urn:d" is in scope: the default
  // namespace does not apply to names of this kind.
  EXPECT_EQ(out->attribute_set_uris[0], nullptr);
  EXPECT_STREQ(out->attribute_set_uris[1], "urn:q");
  // Of the prefixes bound on the element only p is left to copy. q is excluded by the stylesheet
  // element and x by the element itself, while the default namespace is held separately in
  // default_namespace.
  ASSERT_EQ(out->ns_copy_count, 1u);
  EXPECT_STREQ(out->ns_copy_prefixes[0], "p");
  EXPECT_STREQ(out->ns_copy_uris[0], "urn:p");
  EXPECT_STREQ(out->default_namespace, "urn:d");
  EXPECT_EQ(out->default_namespace_position, 0);
}

// The qualified name is kept whole, however long.
TEST(XsltInstructions, LiteralElementNamesKeepTheirPrefix) {
  const std::string long_local(300, 'n');
  // The literals are wrapped in std::string because a braced list in a range-based for needs
  // elements of one single type.
  for (const std::string &name : {std::string("p:out"), std::string("out"), "p:" + long_local, long_local}) {
    auto xslt = template_body("<" + name + " xmlns:p=\"urn:p\"/>");
    ASSERT_NE(xslt, nullptr) << name;
    EXPECT_EQ(body_of(xslt)->name, name);
    // rfind with position 0 is a starts-with test. An element in no namespace has an empty string
    // as its URI, not null, unlike the attribute set URIs above.
    EXPECT_STREQ(body_of(xslt)->namespace_uri, name.rfind("p:", 0) == 0 ? "urn:p" : "");
  }
}

// Each xsl:sort is recorded twice: parsed in sort_keys, and as a kXsltUnknown entry in the body.
// Code that walks the body meets those entries ahead of the real content.
TEST(XsltInstructions, SortKeysAreAlsoBodyEntries) {
  auto xslt = template_body("<xsl:for-each select=\"a\"><xsl:sort select=\"@k\" data-type=\"number\" "
                            "order=\"descending\" case-order=\"upper-first\"/><xsl:sort/><x/></xsl:for-each>");
  ASSERT_NE(xslt, nullptr);
  const XsltInstruction *each = body_of(xslt);
  ASSERT_NE(each->sort_keys, nullptr);
  EXPECT_TRUE(each->sort_keys->numeric);
  EXPECT_TRUE(each->sort_keys->descending);
  EXPECT_EQ(each->sort_keys->case_order, 1);
  ASSERT_NE(each->sort_keys->next, nullptr);
  // The bare xsl:sort has no select, which stays null, and its case_order is -1 for "not given",
  // as against 1 for upper-first.
  EXPECT_EQ(each->sort_keys->next->select, nullptr);
  EXPECT_EQ(each->sort_keys->next->case_order, -1);
  EXPECT_EQ(opcodes(each->body), (std::vector<uint32_t>{kXsltUnknown, kXsltUnknown, kXsltLiteralElement}));
}

TEST(XsltInstructions, ParamsVariablesAndGroups) {
  auto xslt = compile(
      "<xsl:param name=\"g\" select=\"1\"/>"
      "<xsl:template match=\"/\"><xsl:param name=\"p\" tunnel=\"yes\"/>"
      "<xsl:variable name=\"v\"/>"
      "<xsl:for-each-group select=\"a\" group-adjacent=\"@k\" group-starting-with=\"b\" "
      "group-ending-with=\"c[\"/></xsl:template>");
  ASSERT_NE(xslt, nullptr);
  ASSERT_NE(xslt->stylesheet->globals, nullptr);
  EXPECT_TRUE(xslt->stylesheet->globals->is_param);
  const XsltInstruction *param = body_of(xslt);
  EXPECT_TRUE(param->is_param);
  EXPECT_TRUE(param->tunnel);
  EXPECT_EQ(param->number_count, nullptr);  // "default" is no attribute of xsl:param (XTSE0090)
  const XsltInstruction *variable = param->next;
  EXPECT_FALSE(variable->is_param);
  EXPECT_FALSE(variable->tunnel);
  EXPECT_EQ(variable->number_count, nullptr);
  const XsltInstruction *group = variable->next;
  // group-adjacent has no expression field of its own: its expression is stored in group_by, and
  // the group_adjacent flag tells the two kinds of grouping apart.
  EXPECT_NE(group->group_by, nullptr);
  EXPECT_TRUE(group->group_adjacent);
  ASSERT_NE(group->group_starting_with, nullptr);
  EXPECT_TRUE(group->group_starting_with->steps_usable);
  EXPECT_EQ(group->group_ending_with, nullptr);  // did not compile: dropped
}

// expand-text="yes" is given in each row but takes effect only from version 3.0 on. The major
// number is never below 1 in these rows: "0.9" gives 1, yet still counts as not being 1.0.
TEST(XsltStylesheet, VersionAndTextValueTemplates) {
  struct Case {
    const char *version;
    int32_t major;
    bool not_1_0;
    bool expand;
  } cases[] = {
      {"1.0", 1, false, false}, {"2.0", 2, true, false}, {"3.0", 3, true, true},
      {"0.9", 1, true, false},  {"10", 10, true, true},
  };
  for (const Case &c : cases) {
    auto xslt = compile("<xsl:template match=\"/\">a{b}</xsl:template>", c.version, "expand-text=\"yes\"");
    ASSERT_NE(xslt, nullptr) << c.version;
    EXPECT_EQ(xslt->stylesheet->version, c.major) << c.version;
    EXPECT_EQ(xslt->stylesheet->version_not_1_0 != 0, c.not_1_0) << c.version;
    EXPECT_EQ(xslt->stylesheet->expand_text != 0, c.expand) << c.version;
    // The instruction carries the expand flag too, and it has to agree with the stylesheet's.
    EXPECT_EQ(body_of(xslt)->expand_text != 0, c.expand) << c.version;
  }
  // A version that is no xs:decimal is refused (XTSE0110).
  for (const char *version : {"abc", "'2.0'", "2.0.1", ""}) {
    EXPECT_EQ(compile("<xsl:template match=\"/\"/>", version), nullptr) << version;
    EXPECT_EQ(std::string(quorvel_last_error()).rfind("XTSE0110: ", 0), 0u) << quorvel_last_error();
  }
  // The version attribute is required (XTSE0010), of xsl:transform too.
  for (const char *root : {"stylesheet", "transform"}) {
    // This root is written out by hand and given to parse, since compile takes a version and these
    // cases need a root without one.
    std::string text = std::string("<xsl:") + root + " xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"/>";
    EXPECT_EQ(xslttest::parse(text), nullptr) << root;
    EXPECT_EQ(std::string(quorvel_last_error()).rfind("XTSE0010: ", 0), 0u) << quorvel_last_error();
  }
}

TEST(XsltStylesheet, OutputDeclarations) {
  auto xslt = compile(
      "<xsl:output method=\"text\" encoding=\"ISO-8859-1\" cdata-section-elements=\"a b\" standalone=\"yes\"/>"
      "<xsl:output indent=\"yes\" cdata-section-elements=\"c\" doctype-system=\"s.dtd\"/>");
  ASSERT_NE(xslt, nullptr);
  const XsltCompiledStylesheet *sheet = xslt->stylesheet;
  // Declarations merge attribute by attribute: a later one without method
  // or encoding keeps the earlier values (this once expected them cleared).
  EXPECT_TRUE(sheet->method_text);
  EXPECT_TRUE(sheet->method_given);
  EXPECT_EQ(sheet->indent, 1);
  EXPECT_STREQ(sheet->encoding, "ISO-8859-1");
  // The count adds up both declarations, a and b plus c, making 3. The list checked below holds
  // only the names from the later declaration and ends with a null, so it must not be indexed up
  // to this count.
  EXPECT_EQ(sheet->cdata_element_count, 3u);
  ASSERT_NE(sheet->cdata_section_list, nullptr);
  EXPECT_STREQ(sheet->cdata_section_list[0], "c");
  EXPECT_EQ(sheet->cdata_section_list[1], nullptr);
  EXPECT_EQ(sheet->standalone, 1);
  EXPECT_STREQ(sheet->doctype_system, "s.dtd");
}

// Eligibility is judged from the declarations alone: one unsuitable construct is enough to lose
// it, even in a named template that is not called. Among xsl:output settings, indent="no" leaves
// it intact, whereas naming an encoding, UTF-8 included, does not.
TEST(XsltStylesheet, DirectOutputEligibility) {
  struct Case {
    const char *declarations;
    bool direct;
  } cases[] = {
      {"<xsl:template match=\"/\"><out a=\"1\"><xsl:value-of select=\".\"/></out></xsl:template>", true},
      {"<xsl:template match=\"/\"><xsl:for-each select=\"a\"><xsl:sort/></xsl:for-each></xsl:template>", false},
      {"<xsl:template match=\"/\"><xsl:copy-of select=\".\"/></xsl:template>", false},
      {"<xsl:template match=\"/\"><p:out xmlns:p=\"urn:p\"/></xsl:template>", false},
      {"<xsl:template match=\"/\"><out xmlns=\"urn:d\"/></xsl:template>", false},
      {"<xsl:template match=\"/\"><xsl:text disable-output-escaping=\"yes\">x</xsl:text></xsl:template>", false},
      {"<xsl:template match=\"/\"><xsl:variable name=\"v\">x</xsl:variable></xsl:template>", false},
      {"<xsl:template name=\"only-named\"><xsl:copy-of select=\".\"/></xsl:template>", false},
      {"<xsl:variable name=\"g\"><x/></xsl:variable>", false},
      {"<xsl:output method=\"html\"/>", false},
      {"<xsl:output encoding=\"UTF-8\"/>", false},
      {"<xsl:output indent=\"no\"/>", true},
      {"<xsl:mode on-no-match=\"text-only-copy\"/>", true},
      {"<xsl:mode on-no-match=\"shallow-copy\"/>", false},
  };
  for (const Case &c : cases) {
    auto xslt = compile(c.declarations);
    ASSERT_NE(xslt, nullptr) << c.declarations;
    EXPECT_EQ(xslt->stylesheet->direct_output_ok != 0, c.direct) << c.declarations;
  }
  // An empty stylesheet has nothing else that could rule it out, so this shows that version 3.0
  // alone does.
  auto version3 = compile("", "3.0");
  EXPECT_FALSE(version3->stylesheet->direct_output_ok);
}

TEST(XsltStylesheet, OtherDeclarations) {
  auto xslt = compile(
      "<xsl:strip-space elements=\"a b\"/><xsl:preserve-space elements=\"c\"/><xsl:strip-space elements=\"d\"/>"
      "<xsl:namespace-alias stylesheet-prefix=\"#default\" result-prefix=\"r\"/>"
      "<xsl:decimal-format name=\"f\" decimal-separator=\",\" grouping-separator=\".\" per-mille=\"m\"/>"
      "<xsl:decimal-format zero-digit=\"a\" exponent-separator=\"x\"/>"
      "<xsl:attribute-set name=\"t\"/><xsl:attribute-set name=\"u\"/>"
      "<xsl:attribute-set name=\"s\" use-attribute-sets=\"t u\"><xsl:attribute name=\"x\">1</xsl:attribute>"
      "<xsl:attribute name=\"y\">{2}</xsl:attribute></xsl:attribute-set>"
      "<xsl:character-map name=\"cm\"><xsl:output-character character=\"a\" string=\"b\"/>"
      "<xsl:output-character character=\"c\"/><xsl:output-character string=\"z\"/></xsl:character-map>"
      "<xsl:mode name=\"named\" on-no-match=\"fail\"/><xsl:mode use-accumulators=\"p q\"/>"
      "<xsl:accumulator name=\"acc\" initial-value=\"0\"><xsl:accumulator-rule match=\"a\" select=\"1\" "
      "phase=\"end\"/></xsl:accumulator>"
      "<xsl:key name=\"k\" match=\"a[@b]\" use=\"@c\"/>"
      "<func:function name=\"my:f\" xmlns:func=\"http://exslt.org/functions\"><func:param name=\"x\"/>"
      "<func:result select=\"$x\"/></func:function>"
      "<x:unknown-top-level xmlns:x=\"urn:x\"/>");
  // Also shows that a top-level element in a foreign namespace does not make the compile fail.
  ASSERT_NE(xslt, nullptr);
  const XsltCompiledStylesheet *sheet = xslt->stylesheet;
  ASSERT_EQ(sheet->space_rule_count, 4u);
  // The rules from all three declarations are kept in document order, with 1 for preserve: a and b
  // strip, c preserves, d strips. strip_space_names, by contrast, holds just the names of the last
  // xsl:strip-space.
  EXPECT_EQ(std::vector<uint8_t>(sheet->space_rule_preserve, sheet->space_rule_preserve + 4),
            (std::vector<uint8_t>{0, 0, 1, 0}));
  EXPECT_STREQ(sheet->strip_space_names[0], "d");
  EXPECT_EQ(sheet->strip_space_names[1], nullptr);
  EXPECT_STREQ(sheet->preserve_space_names[0], "c");
  // "#default" is stored as a null prefix.
  EXPECT_EQ(sheet->namespace_aliases->stylesheet_prefix, nullptr);
  EXPECT_STREQ(sheet->namespace_aliases->result_prefix, "r");
  // The unnamed format is written second but heads the list; f follows it.
  const XsltDecimalFormat *unnamed = sheet->decimal_formats;
  EXPECT_EQ(unnamed->name, nullptr);
  EXPECT_EQ(unnamed->zero_digit, 'a');
  EXPECT_EQ(unnamed->per_mille, '%');
  ASSERT_NE(unnamed->next, nullptr);
  EXPECT_STREQ(unnamed->next->name, "f");
  EXPECT_STREQ(unnamed->next->decimal_separator, ",");
  EXPECT_EQ(unnamed->next->per_mille, 'm');
  EXPECT_EQ(unnamed->next->next, nullptr);
  // The head of the list is s, the set declared last, which is why t and u can stand before it in
  // the source without affecting these checks.
  const XsltAttributeSet *set = sheet->attribute_sets;
  ASSERT_NE(set, nullptr);
  EXPECT_STREQ(set->attributes->name, "y");  // reverse document order
  // The braces are stored as written; nothing is evaluated at compile time.
  EXPECT_STREQ(set->attributes->value, "{2}");
  EXPECT_EQ(set->used_set_count, 2u);
  ASSERT_EQ(sheet->character_map_count, 1u);
  // Three xsl:output-character elements give two entries. The one without a string maps to an
  // empty string, and the one without a character is dropped.
  ASSERT_EQ(sheet->character_maps[0].count, 2u);
  EXPECT_STREQ(sheet->character_maps[0].strings[1], "");
  // on-no-match="fail" belongs to the mode called "named", so the stylesheet-wide setting stays
  // unset. The unnamed mode supplies only the accumulator names checked next.
  EXPECT_EQ(sheet->on_no_match, kXsltOnNoMatchUnset);
  ASSERT_EQ(sheet->use_accumulator_count, 2u);
  EXPECT_STREQ(sheet->use_accumulators[1], "q");
  ASSERT_NE(sheet->accumulators, nullptr);
  ASSERT_NE(sheet->accumulators->rules, nullptr);
  EXPECT_TRUE(sheet->accumulators->rules->phase_end);
  ASSERT_NE(sheet->keys, nullptr);
  EXPECT_TRUE(sheet->keys->pattern.steps_usable);
  ASSERT_NE(sheet->functions, nullptr);
  EXPECT_STREQ(sheet->functions->name, "my:f");
  // A func:param compiles to the same opcode as a variable, so is_param is the only thing here
  // that tells them apart.
  EXPECT_EQ(opcodes(sheet->functions->body), (std::vector<uint32_t>{kXsltVariable, kXsltFuncResult}));
  EXPECT_TRUE(sheet->functions->body->is_param);
  // The one excluded prefix is that of the function name my:f. The prefixes func and x, bound on
  // the top-level elements themselves, are not listed.
  ASSERT_EQ(sheet->excluded_prefix_count, 1u);
  EXPECT_STREQ(sheet->excluded_prefixes[0], "my");
}

}  // namespace
