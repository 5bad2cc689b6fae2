// The apply functions end to end: the serialized text in direct and in
// tree mode (declaration, top-level nodes before and after the root,
// escaping, indentation), the result document, the literal-result-element,
// text, value-of, copy and copy-of instructions, and the refusal of a
// direct text that lost bytes.
#include <gtest/gtest.h>

#include <string>

#include "support/alloc_failure.h"
#include "text_under_alloc_failure.h"
#include "xslt_fixture.h"

namespace {

using xslttest::compile;
using xslttest::parse_document;

// A template that keeps a stylesheet out of direct mode without matching
// anything in the sources used here.
constexpr const char *kTreeOnly = "<xsl:template match=\"never-present\"><xsl:copy-of select=\".\"/></xsl:template>";

// The body is spliced in as markup, so it must already be escaped as XSLT source. Because the
// template takes over the document node, source elements are reached just where the body selects
// them.
std::string root_template(const std::string &body) { return "<xsl:template match=\"/\">" + body + "</xsl:template>"; }

// The string result, "<null>" for NULL.
std::string apply_text(const xslttest::XsltPtr &xslt, const std::string &source) {
  // The source is parsed anew for each call, so two runs of one compiled stylesheet never share a
  // source document.
  auto doc = parse_document(source);
  // A failed compile or parse gives a marker of its own, so a test expecting "<null>" from a
  // failing run cannot pass because its input was broken.
  if (!xslt || !doc) return "<no input>";
  char *text = quorvel_xslt_apply_string(xslt.get(), doc.get());
  std::string out = text ? text : "<null>";
  // The text has been copied into the std::string by now, so the library's buffer can go back. A
  // NULL result takes this path as well.
  quorvel_free_string(text);
  return out;
}

// A stylesheet that does not compile surfaces as "<no input>" in the comparison rather than as a
// crash, so callers need no check of their own.
std::string transform(const std::string &declarations, const std::string &source, const std::string &version = "1.0") {
  return apply_text(compile(declarations, version), source);
}

// The same stylesheet once as it is and once kept out of direct mode.
void expect_both_modes(const std::string &declarations, const std::string &source, const std::string &expected) {
  // The ASSERT macros return from this helper alone: a caller looping over cases goes on to its
  // next case after a fatal failure here.
  auto direct = compile(declarations);
  ASSERT_NE(direct, nullptr);
  EXPECT_TRUE(direct->stylesheet->direct_output_ok) << declarations;
  EXPECT_EQ(apply_text(direct, source), expected) << "direct: " << declarations;
  auto tree = compile(declarations + kTreeOnly);
  // The flag must differ between the two stylesheets; otherwise both runs could take the same path
  // and their agreement would say nothing about the other mode.
  ASSERT_FALSE(tree->stylesheet->direct_output_ok);
  EXPECT_EQ(apply_text(tree, source), expected) << "tree: " << declarations;
}

// Both item elements are counted, giving 2. The helper compares serialized text, so the rest of
// the test runs the same stylesheet through quorvel_xslt_apply and looks at the root of the
// document it returns.
TEST(XsltApplyOutput, ValueOfInALiteralElementInBothModes) {
  expect_both_modes(root_template("<out><xsl:value-of select=\"count(//item)\"/></out>"), "<r><item/><item/></r>",
                    "<?xml version=\"1.0\"?>\n<out>2</out>");
  auto xslt = compile(root_template("<out><xsl:value-of select=\"count(//item)\"/></out>"));
  auto source = parse_document("<r><item/><item/></r>");
  xslttest::DocumentPtr result(quorvel_xslt_apply(xslt.get(), source.get()));
  ASSERT_NE(result, nullptr);
  QuorvelElement *root = quorvel_document_root(result.get());
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(quorvel_element_name(root), "out");
}

TEST(XsltApplyOutput, LiteralElementsTextAndAttributesInBothModes) {
  // Each expected text is what follows the XML declaration, so a leading line feed here belongs to
  // the declaration and not to the content. Values are unescaped on reading and escaped again on
  // writing: v holds 1&2 and comes out as 1&amp;2, while {1+1} in an attribute is evaluated,
  // turning x{1+1}y into x2y.
  struct Case {
    const char *body;
    const char *expected;
  } cases[] = {
      // The declaration line ends before an element, not before text,
      // whose content a line feed would change.
      {"<e/>", "\n<e/>"},
      {"<e><xsl:value-of select=\"''\"/></e>", "\n<e/>"},
      {"<e a=\"x{1+1}y\" b=\"&lt;&amp;&quot;\"><f/>t</e>", "\n<e a=\"x2y\" b=\"&lt;&amp;&quot;\"><f/>t</e>"},
      {"<e><xsl:text>a&lt;b&amp;c</xsl:text></e>", "\n<e>a&lt;b&amp;c</e>"},
      {"<xsl:text>a&lt;b</xsl:text><e/>", "a&lt;b<e/>"},
      {"<e/><xsl:value-of select=\"'x&lt;y'\"/>", "\n<e/>x&lt;y"},
      {"<xsl:value-of select=\"/r/@v\"/>", "1&amp;2"},
      {"<e><xsl:value-of select=\"/r/@v\"/></e>", "\n<e>1&amp;2</e>"},
  };
  for (const Case &c : cases)
    expect_both_modes(root_template(c.body), "<r v=\"1&amp;2\"/>", std::string("<?xml version=\"1.0\"?>") + c.expected);
}

TEST(XsltApplyOutput, BuiltInTextIsEscapedOnceInBothModes) {
  // With no templates at all the built-in rules walk r and c and write their text, "a<b" and then
  // "d". Escaping twice would show as a&amp;lt;bd. No element is written, so no line feed follows
  // the declaration.
  expect_both_modes("", "<r>a&lt;b<c>d</c></r>", "<?xml version=\"1.0\"?>a&lt;bd");
}

// The variable holds the three characters a, < and b. Had the built-in rule escaped them on the
// way into the capture, the length would be that of "a&lt;b", which is 6.
TEST(XsltApplyOutput, CapturedBuiltInTextIsNotEscaped) {
  EXPECT_EQ(transform("<xsl:template match=\"/\"><xsl:variable name=\"v\"><xsl:apply-templates/></xsl:variable>"
                      "<n><xsl:value-of select=\"string-length($v)\"/></n></xsl:template>",
                      "<r>a&lt;b</r>"),
            "<?xml version=\"1.0\"?>\n<n>3</n>");
}

TEST(XsltApplyOutput, NodesAfterTheRootAreWrittenOnceInOrder) {
  const std::string source = "<r><a/><b/>t&lt;<!--c--><?p d?></r>";
  // Two elements at the top level: the second is a sibling after the root and must appear neither
  // inside it nor twice.
  EXPECT_EQ(transform(root_template("<xsl:copy-of select=\"/r/a\"/><xsl:copy-of select=\"/r/b\"/>"), source),
            "<?xml version=\"1.0\"?>\n<a/><b/>");
  // The same text and comment are copied on both sides of the first element, so a node put on the
  // wrong side of the root, or written out of turn, changes the string.
  EXPECT_EQ(transform(root_template("<xsl:copy-of select=\"/r/comment()\"/><xsl:copy-of select=\"/r/text()\"/>"
                                    "<xsl:copy-of select=\"/r/a\"/><xsl:copy-of select=\"/r/text()\"/>"
                                    "<xsl:copy-of select=\"/r/comment()\"/><xsl:copy-of select=\"/r/b\"/>"
                                    "<xsl:copy-of select=\"/r/processing-instruction()\"/>"),
                      source),
            "<?xml version=\"1.0\"?>\n<!--c-->t&lt;<a/>t&lt;<!--c--><b/><?p d?>");
  // Without any element the string holds the top-level nodes, the
  // document none.
  auto xslt = compile(root_template("<xsl:copy-of select=\"/r/text()\"/><xsl:copy-of select=\"/r/comment()\"/>"));
  EXPECT_EQ(apply_text(xslt, source), "<?xml version=\"1.0\"?>t&lt;<!--c-->");
  auto doc = parse_document(source);
  xslttest::DocumentPtr result(quorvel_xslt_apply(xslt.get(), doc.get()));
  // A run that produced no element still succeeds: the document exists and has no root, which a
  // caller must tell apart from the NULL of a failed run.
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(quorvel_document_root(result.get()), nullptr);
}

TEST(XsltApplyOutput, OutputSettingsShapeTheText) {
  const std::string body = root_template("<a><b/></a>");
  // Indenting puts each child on its own line, two spaces deeper, and also ends the text with a
  // line feed; the unindented results below have none.
  EXPECT_EQ(transform("<xsl:output indent=\"yes\"/>" + body, "<r/>"), "<?xml version=\"1.0\"?>\n<a>\n  <b/>\n</a>\n");
  EXPECT_EQ(transform("<xsl:output omit-xml-declaration=\"yes\"/>" + body, "<r/>"), "<a><b/></a>");
  // The same setting again with the stylesheet kept in tree mode, since the declaration has to be
  // left out on both paths.
  EXPECT_EQ(transform("<xsl:output omit-xml-declaration=\"yes\"/>" + std::string(kTreeOnly) + body, "<r/>"),
            "<a><b/></a>");
  EXPECT_EQ(transform("<xsl:output standalone=\"yes\"/>" + body, "<r/>"),
            "<?xml version=\"1.0\" standalone=\"yes\"?>\n<a><b/></a>");
}

TEST(XsltApplyOutput, AnHtmlElementInDirectModeRunsAgainInTreeMode) {
  auto xslt = compile(root_template("<x><HtMl><p>1</p></HtMl></x>"));
  // The stylesheet still counts as fit for direct mode after compiling, so the element, whose name
  // is in mixed case, is met during the run itself.
  ASSERT_TRUE(xslt->stylesheet->direct_output_ok);
  std::string text = apply_text(xslt, "<r/>");
  EXPECT_NE(text, "<null>");
  // The text is searched rather than compared whole, which leaves the layout around the paragraph
  // open.
  EXPECT_NE(text.find("<p>1</p>"), std::string::npos) << text;
  auto doc = parse_document("<r/>");
  xslttest::DocumentPtr result(quorvel_xslt_apply(xslt.get(), doc.get()));
  ASSERT_NE(result, nullptr);
  EXPECT_STREQ(quorvel_element_name(quorvel_document_root(result.get())), "x");
}

// As a string, text before the first element is kept; as a document it is dropped, so "lost" must
// be gone. The element b survives as the next sibling of the root, which means a result document
// may have more than one element at its top level.
TEST(XsltApplyOutput, DirectTextBecomesADocumentWithTrailingNodes) {
  auto xslt = compile(root_template("<xsl:text>lost</xsl:text><a>1</a><b/><xsl:text>t</xsl:text>"));
  ASSERT_TRUE(xslt->stylesheet->direct_output_ok);
  auto doc = parse_document("<r/>");
  xslttest::DocumentPtr result(quorvel_xslt_apply(xslt.get(), doc.get()));
  ASSERT_NE(result, nullptr);
  char *text = quorvel_serialize_document(result.get());
  ASSERT_NE(text, nullptr);
  EXPECT_NE(std::string(text).find("<a>1</a>"), std::string::npos) << text;
  EXPECT_EQ(std::string(text).find("lost"), std::string::npos) << text;
  quorvel_free_string(text);
  QuorvelNode *after = quorvel_node_next_sibling(quorvel_element_as_node(quorvel_document_root(result.get())));
  ASSERT_NE(after, nullptr);
  EXPECT_STREQ(quorvel_element_name(quorvel_node_as_element(after)), "b");
}

TEST(XsltApplyOutput, CopyKeepsNamesNamespacesAndAttributes) {
  // The identity template applies to attributes as well as nodes, so every part of the source
  // passes through xsl:copy.
  const std::string identity =
      "<xsl:template match=\"@*|node()\"><xsl:copy><xsl:apply-templates select=\"@*|node()\"/></xsl:copy>"
      "</xsl:template>";
  const std::string source = "<p:r xmlns:p=\"urn:p\" a=\"1\"><p:c q:b=\"2\" xmlns:q=\"urn:q\">t&amp;<!--c--><?i d?>"
                             "</p:c><d xmlns=\"urn:d\"><e/></d></p:r>";
  // The result is not byte for byte the source: on p:c the declaration of q is written before the
  // attribute using it, though the source has them the other way round. Declarations already in
  // scope are not repeated, neither xmlns:p on p:c nor the default namespace on e.
  EXPECT_EQ(transform(identity, source),
            "<?xml version=\"1.0\"?>\n<p:r xmlns:p=\"urn:p\" a=\"1\"><p:c xmlns:q=\"urn:q\" q:b=\"2\">t&amp;<!--c-->"
            "<?i d?></p:c><d xmlns=\"urn:d\"><e/></d></p:r>");
  // xsl:copy of the document node makes nothing but runs its content (this
  // once expected the content dropped, unlike every other processor).
  EXPECT_EQ(transform(root_template("<xsl:copy><x/></xsl:copy><y/>"), "<r/>"), "<?xml version=\"1.0\"?>\n<x/><y/>");
}

TEST(XsltApplyOutput, ALargeIdentityResultKeepsEveryText) {
  // Far more text than a result document's first arena holds, in texts of
  // every size up to past the largest that shares a block with others.
  std::string source = "<r>";
  // Text lengths run from 1 to 1500 and then start over, four rounds in all, about 4.5 million
  // characters. The length never is 0, because an empty element would come back as <i/> and break
  // the comparison with the source.
  for (int i = 0; i < 6000; ++i)
    source += "<i n=\"" + std::to_string(i) + "\">" + std::string(static_cast<size_t>(1 + i % 1500), 'a' + i % 26) + "</i>";
  source += "</r>";
  auto xslt = compile("<xsl:template match=\"@*|node()\"><xsl:copy><xsl:apply-templates select=\"@*|node()\"/>"
                      "</xsl:copy></xsl:template>");
  // The source is written just as the serializer writes it, with double quotes and no white space
  // between tags, so it serves as its own expected text.
  EXPECT_EQ(apply_text(xslt, source), "<?xml version=\"1.0\"?>\n" + source);
}

TEST(XsltApplyOutput, LargeCapturedContentBesideTheResult) {
  // Each variable's scratch document outgrows its arena while the result
  // document keeps receiving text between the captures.
  std::string source = "<r>";
  // 200 elements of 400 characters make 80000 characters, and every pass of the loop captures all
  // of them again.
  for (int i = 0; i < 200; ++i) source += "<i>" + std::string(400, 'a' + i % 26) + "</i>";
  source += "</r>";
  auto xslt = compile(root_template("<out><xsl:for-each select=\"r/i\"><xsl:variable name=\"v\">"
                                    "<w><xsl:copy-of select=\"/r/i\"/></w></xsl:variable><n>"
                                    "<xsl:value-of select=\"string-length($v) + position()\"/></n></xsl:for-each></out>"));
  std::string expected = "<?xml version=\"1.0\"?>\n<out>";
  // Adding position() ties each number to its pass: the first is 80001 and the last 80200, so a
  // capture that lost text or leaked into the next one shows at once.
  for (int i = 1; i <= 200; ++i) expected += "<n>" + std::to_string(80000 + i) + "</n>";
  EXPECT_EQ(apply_text(xslt, source), expected + "</out>");
}

// The string value joins the text of all top-level nodes in document order, "xy" from a and "z"
// from c. The count is 2 because b is a child of a, not of the variable's root.
TEST(XsltApplyOutput, AVariableOfSeveralTopLevelNodesHasAllTheirText) {
  EXPECT_EQ(transform(root_template("<xsl:variable name=\"v\"><a>x<b>y</b></a><c>z</c></xsl:variable>"
                                    "<o><xsl:value-of select=\"string($v)\"/>|<xsl:value-of select=\"count($v/*)\"/></o>"),
                      "<r/>"),
            "<?xml version=\"1.0\"?>\n<o>xyz|2</o>");
}

TEST(XsltApplyOutput, CopyDeclaresThePrefixesItUsesBeyondTheCap) {
  // 40 prefixes in scope, the outermost ones used by the copied element
  // and its attribute: past the cap of 32 copied declarations, but declared.
  std::string source = "<r";
  for (int i = 0; i < 40; ++i) source += " xmlns:p" + std::to_string(i) + "=\"urn:" + std::to_string(i) + "\"";
  source += "><p39:e p38:a=\"v\"/></r>";
  // Both instructions are tried, since each has to bring along the declarations the copied element
  // and its attribute need.
  for (const char *copy : {"<xsl:copy><xsl:copy-of select=\"@*\"/></xsl:copy>", "<xsl:copy-of select=\".\"/>"}) {
    auto xslt = compile(root_template("<xsl:for-each select=\"r/*\">" + std::string(copy) + "</xsl:for-each>"));
    std::string text = apply_text(xslt, source);
    // The search starts at 1 to pass over the "<" of the XML declaration and find that of the root
    // element.
    auto reparsed = parse_document(text.substr(text.find('<', 1)));
    ASSERT_NE(reparsed, nullptr) << copy << ": " << text;
    QuorvelElement *root = quorvel_document_root(reparsed.get());
    EXPECT_STREQ(quorvel_element_namespace(root), "urn:39") << copy;
    EXPECT_STREQ(quorvel_element_namespace_for_prefix(root, "p38"), "urn:38") << copy;
    // 34 is the cap of 32 plus the two prefixes in use, p39 and p38. A higher count would mean the
    // cap was not applied.
    EXPECT_LE(quorvel_element_namespace_count(root), 34u) << copy;
  }
}

TEST(XsltApplyOutput, CopyOfWritesValuesAndCopiesEveryKind) {
  struct Case {
    const char *body;
    const char *expected;
  } cases[] = {
      {"<o><xsl:copy-of select=\"1 + 1\"/></o>", "<o>2</o>"},
      {"<o><xsl:copy-of select=\"/r/@*\"/></o>", "<o a=\"1\" b=\"2\"/>"},
      {"<o><xsl:copy-of select=\"/r/x\"/></o>", "<o><x>&lt;<y/></x></o>"},
      {"<o><xsl:copy-of select=\"/\"/></o>", "<o><r a=\"1\" b=\"2\"><x>&lt;<y/></x></r></o>"},
      {"<xsl:variable name=\"v\">text&amp;</xsl:variable><o><xsl:copy-of select=\"$v\"/></o>", "<o>text&amp;</o>"},
  };
  for (const Case &c : cases) {
    // A number is written as its string value, attributes land on the open element, and copying
    // "/" yields the document's children. A variable holding just text is copied as text and
    // escaped once on output.
    EXPECT_EQ(transform(root_template(c.body), "<r a=\"1\" b=\"2\"><x>&lt;<y/></x></r>"),
              std::string("<?xml version=\"1.0\"?>\n") + c.expected)
        << c.body;
  }
}

TEST(XsltApplyOutput, ValueOfOfSeveralNodesDependsOnTheVersion) {
  const std::string body = root_template("<o><xsl:value-of select=\"/r/a\"/></o>");
  EXPECT_EQ(transform(body, "<r><a>1</a><a>2</a></r>", "1.0"), "<?xml version=\"1.0\"?>\n<o>1</o>");
  // Version 1.0 takes the first node alone, while 2.0 joins all of them with a space. The
  // declaration changes with the version too: it names the encoding and is followed by no line
  // feed.
  EXPECT_EQ(transform(body, "<r><a>1</a><a>2</a></r>", "2.0"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><o>1 2</o>");
}

TEST(XsltApplyOutput, NullArgumentsAndFailedRunsGiveNull) {
  auto xslt = compile(root_template("<o/>"));
  auto doc = parse_document("<r/>");
  EXPECT_EQ(quorvel_xslt_apply(nullptr, doc.get()), nullptr);
  EXPECT_EQ(quorvel_xslt_apply(xslt.get(), nullptr), nullptr);
  EXPECT_EQ(quorvel_xslt_apply_string(nullptr, doc.get()), nullptr);
  EXPECT_EQ(quorvel_xslt_apply_string(xslt.get(), nullptr), nullptr);
  // The first expression is malformed and the second is well formed but raises an error when
  // evaluated. Whichever stage stops them, both apply functions must report NULL and no partial
  // result.
  for (const char *body : {"<o><xsl:value-of select=\"1 +\"/></o>", "<o><xsl:value-of select=\"error()\"/></o>"}) {
    auto failing = compile(root_template(body));
    if (!failing) continue;  // a syntax error may already stop the compile
    EXPECT_EQ(xslttest::DocumentPtr(quorvel_xslt_apply(failing.get(), doc.get())), nullptr) << body;
    EXPECT_EQ(apply_text(failing, "<r/>"), "<null>") << body;
  }
}

TEST(XsltApplyOutput, ADirectTextThatCannotGrowGivesNullNeverATruncatedText) {
  // Literal output only, so that every allocation that can fail without
  // failing the run is a growth of the text buffer.
  std::string body;
  for (int i = 0; i < 300; ++i) body += "<v n=\"" + std::to_string(i) + "\">text &amp; more</v>";
  auto xslt = compile(root_template("<out>" + body + "</out>"));
  ASSERT_TRUE(xslt->stylesheet->direct_output_ok);
  auto doc = parse_document("<r/>");
  const std::string expected = apply_text(xslt, "<r/>");
  // The 300 elements take 27 characters each plus the digits of n, 8890 in all, and the wrapper
  // and declaration bring the text to 8923. Shortening the body could drop it below this bound.
  ASSERT_GT(expected.size(), 8192u);
  xslttest::expect_whole_text_or_null(xslt, doc.get(), expected, 5);
}

// Stylesheet and source are built before the failures begin, so the apply calls alone run under
// them. Results are not compared: either call may give NULL, and whatever comes back is freed on
// each round.
TEST(XsltApplyOutput, ApplyUnderAllocationFailures) {
  auto xslt = compile("<xsl:template match=\"/\"><o a=\"{count(//x)}\"><xsl:copy-of select=\"r/x\"/>"
                      "<xsl:value-of select=\"r/x\"/></o><t/></xsl:template>" +
                      std::string(kTreeOnly));
  ASSERT_NE(xslt, nullptr);
  auto doc = parse_document("<r><x k=\"1\">a<!--c--></x><x/></r>");
  long points = qvtest::run_with_alloc_failures([&](long) {
    QuorvelDocument *result = quorvel_xslt_apply(xslt.get(), doc.get());
    quorvel_document_free(result);
    char *text = quorvel_xslt_apply_string(xslt.get(), doc.get());
    quorvel_free_string(text);
  });
  // The lower bound keeps the test from passing when hardly any allocation was made to fail.
  EXPECT_GT(points, 20);
}

}  // namespace
