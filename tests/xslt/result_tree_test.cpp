// Result-tree building and direct output, driven on a hand-made run state:
// placement of top-level nodes, how text is stored or escaped, the direct
// writer's escapes, namespace declarations of copies, the deep copy and
// the string written by xsl:value-of.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "output/output_buffer.h"
#include "support/alloc_failure.h"
#include "xpath/values/result.h"
#include "xslt/model/engine.h"
#include "xslt_fixture.h"

namespace {

using xslttest::compile;

// A run state over a fresh result document, released with everything it
// collected.
class ResultRun {
 public:
  // Compiles a stylesheet whose own rule is an empty one for "/", with the declarations in front
  // of it, so that a test gets real compiled settings without running a transform. The
  // declarations have to compile, because the body reads through xslt_ without checking it.
  explicit ResultRun(const std::string &declarations = "", const std::string &version = "1.0", bool direct = false)
      : xslt_(compile(declarations + "<xsl:template match=\"/\"/>", version)) {
    // The state borrows the stylesheet. xslt_ is a member, so it is released after the destructor
    // body has finished with state_.
    state_.stylesheet = xslt_->stylesheet;
    state_.result_document = quorvel_document_create();
    if (direct) {
      state_.direct_output = output_buffer_create();
      state_.direct_mode = 1;
    }
  }
  ~ResultRun() {
    // next is read before the cell is freed. The loop releases the cells and leaves the nodes they
    // point to alone.
    for (XsltNodeCell *cell = state_.placement.pre_root_nodes; cell;) {
      XsltNodeCell *next = cell->next;
      qv::rt_free(cell);
      cell = next;
    }
    qv::rt_free(state_.capture_text);
    output_buffer_destroy(state_.direct_output);
    quorvel_document_free(state_.result_document);
  }
  XsltTransformState *operator->() { return &state_; }
  XsltTransformState *get() { return &state_; }
  QuorvelDocument *doc() { return state_.result_document; }
  // Call this on a run built with direct = true, since the buffer pointer stays null otherwise.
  // The length bounds the copy, so no terminator is needed.
  std::string direct() const { return std::string(state_.direct_output->data, state_.direct_output->length); }
  // Serializes from the root element down, so text placed beside the root does not show here. A
  // null result becomes "<null>", which makes a comparison fail readably.
  std::string serialized() {
    char *text = quorvel_element_serialize(quorvel_document_root(doc()), nullptr);
    std::string out = text ? text : "<null>";
    quorvel_free_string(text);
    return out;
  }

 private:
  xslttest::XsltPtr xslt_;
  XsltTransformState state_{};
};

void write(XsltTransformState *state, const char *text, bool disable_escaping = false) {
  xslt_write_text(state, text, std::strlen(text), disable_escaping);
}

std::string text_of(QuorvelNode *node) {
  const char *text = quorvel_text_node_get_content(node);
  return text ? text : "<null>";
}

// A null parent means the top level. The walk goes from a to its next sibling "between" and from
// there to b, which shows that text written once a root exists is linked in order with the
// elements.
TEST(XsltResultTree, TopLevelNodesFollowTheFirstElementInCreationOrder) {
  ResultRun run;
  write(run.get(), "before");
  QuorvelElement *a = quorvel_element_create(run.doc(), "a");
  QuorvelElement *b = quorvel_element_create(run.doc(), "b");
  out_place_elem(run.get(), nullptr, a);
  write(run.get(), "between");
  out_place_elem(run.get(), nullptr, b);
  EXPECT_EQ(quorvel_document_root(run.doc()), a);
  QuorvelNode *after = quorvel_node_next_sibling(quorvel_element_as_node(a));
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(text_of(after), "between");
  EXPECT_EQ(quorvel_node_next_sibling(after), quorvel_element_as_node(b));
  // Text made before the root is not in the document, only in the cells.
  ASSERT_NE(run->placement.pre_root_nodes, nullptr);
  EXPECT_EQ(text_of(run->placement.pre_root_nodes->node), "before");
  EXPECT_EQ(run->placement.pre_root_nodes->next, nullptr);
  EXPECT_EQ(quorvel_document_first_child(run.doc()), quorvel_element_as_node(a));
}

// Each row writes the same six characters. Escaping happens in the plain case alone: "a<b&c>" is
// held as "a&lt;b&amp;c&gt;". The text method, disabled escaping and capturing each keep it raw.
TEST(XsltResultTree, TopLevelTextIsHeldEscapedOnlyWhereItIsWrittenAsItStands) {
  struct Case {
    const char *declarations;
    bool capturing;
    bool disable_escaping;
    const char *stored;
  } cases[] = {
      {"", false, false, "a&lt;b&amp;c&gt;"},
      {"<xsl:output method=\"text\"/>", false, false, "a<b&c>"},
      {"", false, true, "a<b&c>"},
      {"", true, false, "a<b&c>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.declarations) + (c.capturing ? " capturing" : "") + (c.disable_escaping ? " d-o-e" : ""));
    ResultRun run(c.declarations);
    // Set before the write, because the flag decides whether the text goes to capture_text or to a
    // cell.
    run->capturing = c.capturing;
    write(run.get(), "a<b&c>", c.disable_escaping);
    if (c.capturing) {
      ASSERT_NE(run->capture_text, nullptr);
      EXPECT_EQ(std::string(run->capture_text), c.stored);
      EXPECT_EQ(run->placement.pre_root_nodes, nullptr);
    } else {
      ASSERT_NE(run->placement.pre_root_nodes, nullptr);
      EXPECT_EQ(text_of(run->placement.pre_root_nodes->node), c.stored);
    }
  }
}

// The tree holds raw characters and the serializer escapes them, so escaping at the write as well
// would give "&amp;lt;". Text written with escaping disabled has to stay distinct from its
// neighbour, as it comes out verbatim.
TEST(XsltResultTree, TextInsideAnElementIsStoredAsItIs) {
  ResultRun run;
  QuorvelElement *e = quorvel_element_create(run.doc(), "e");
  out_place_elem(run.get(), nullptr, e);
  run->output_parent = e;
  write(run.get(), "a<b&c");
  write(run.get(), "<raw/>", true);
  QuorvelNode *first = quorvel_node_first_child(quorvel_element_as_node(e));
  // Still the first text alone: the unescaped "<raw/>" was not merged into this node, where it
  // would have been escaped with the rest.
  EXPECT_EQ(text_of(first), "a<b&c");
  EXPECT_EQ(run.serialized(), "<e>a&lt;b&amp;c<raw/></e>");
  // Captured text at the top level of a captured run still goes into the
  // element while it has an output parent.
  run->capturing = 1;
  write(run.get(), "x");
  EXPECT_EQ(run->capture_text, nullptr);
}

// The write asks for disabled escaping and is escaped all the same. A carriage return becomes
// "&#13;", while the line feed after it stays a plain byte.
TEST(XsltResultTree, DirectTextIsEscapedOnceWhateverTheFlags) {
  ResultRun run("", "1.0", true);
  write(run.get(), "a<b&c>\r\n", true);
  // An empty text must add no bytes and must leave last_was_newline as the preceding "\n" set it;
  // both are checked below.
  out_append_text(run.get(), nullptr, "");
  EXPECT_EQ(run.direct(), "a&lt;b&amp;c&gt;&#13;\n");
  EXPECT_TRUE(run->direct_output->last_was_newline);
  // While content is captured nothing reaches the buffer.
  run->capturing = 1;
  write(run.get(), "t");
  EXPECT_EQ(run.direct(), "a&lt;b&amp;c&gt;&#13;\n");
  EXPECT_STREQ(run->capture_text, "t");
}

// Tab and line feed become references because a parser would otherwise normalize them to spaces in
// an attribute value. The apostrophe stays, as the double quote is the one escaped.
TEST(XsltResultTree, DirectAttributeValuesEscapeQuotesAndWhitespace) {
  ResultRun run("", "1.0", true);
  const char value[] = "\t\n\"<&>\r'";
  // sizeof counts the terminator, so one is taken off to pass the 8 characters. The last argument
  // selects the attribute rules.
  direct_write_escaped(run->direct_output, value, sizeof value - 1, true);
  EXPECT_EQ(run.direct(), "&#9;&#10;&quot;&lt;&amp;&gt;&#13;'");
}

TEST(XsltResultTree, ADirectBufferThatCannotGrowIsFlagged) {
  // Every failing growth leaves either the whole text or the error flag.
  std::string big(5000, 'x');
  big += "<&>";
  long points = qvtest::run_with_alloc_failures([&](long) {
    OutputBuffer *out = output_buffer_create();
    // Creating the buffer can be the allocation that fails; then there is nothing to write to or
    // destroy.
    if (!out) return;
    direct_write_escaped(out, big.data(), big.size(), false);
    // The contents are compared only without the error flag. The 5003 input bytes then give 5013:
    // 5000 unchanged, plus 4, 5 and 4 for the three references.
    if (!out->error) {
      EXPECT_EQ(std::string(out->data, out->length), std::string(5000, 'x') + "&lt;&amp;&gt;");
    }
    output_buffer_destroy(out);
  });
  EXPECT_GE(points, 2);
}

QuorvelElement *root_of(const xslttest::DocumentPtr &doc) { return quorvel_document_root(doc.get()); }

QuorvelElement *first_element(QuorvelElement *e) { return quorvel_element_first_child_any(e); }

// plain is in no namespace, so under a parent with a default namespace its copy needs xmlns="" or
// it would move into urn:d. Its child c inherits that and needs no declaration of its own.
TEST(XsltResultTree, DeepCopyUndeclaresAnInheritedDefaultNamespace) {
  auto source = xslttest::parse_document("<r><plain a=\"1\"><c/></plain></r>");
  ResultRun run;
  QuorvelElement *parent = quorvel_element_create(run.doc(), "p");
  out_place_elem(run.get(), nullptr, parent);
  // Declared before the copy is made, since the copy has to see what its parent has in scope.
  quorvel_element_add_namespace_definition(parent, nullptr, "urn:d");
  copy_node_deep(run.get(), quorvel_element_as_node(first_element(root_of(source))), parent);
  EXPECT_EQ(run.serialized(), "<p xmlns=\"urn:d\"><plain xmlns=\"\" a=\"1\"><c/></plain></p>");
}

TEST(XsltResultTree, DeepCopyKeepsThePrefixesItsNamesUse) {
  // 40 prefixes in scope: at most 32 are copied, but the ones the element
  // and its attribute use are always declared.
  std::string open = "<r";
  for (int i = 0; i < 40; ++i) open += " xmlns:p" + std::to_string(i) + "=\"urn:" + std::to_string(i) + "\"";
  auto source = xslttest::parse_document(open + "><p39:x p38:a=\"v\"/></r>");
  ASSERT_NE(source, nullptr);
  ResultRun run;
  copy_node_deep(run.get(), quorvel_element_as_node(first_element(root_of(source))), nullptr);
  QuorvelElement *copy = quorvel_document_root(run.doc());
  ASSERT_NE(copy, nullptr);
  // The bound is the 32 copied declarations plus one each for p39 and p38, should both fall
  // outside those 32.
  EXPECT_LE(quorvel_element_namespace_count(copy), 34u);
  EXPECT_STREQ(quorvel_element_lookup_namespace(copy, "p39"), "urn:39");
  EXPECT_STREQ(quorvel_element_lookup_namespace(copy, "p38"), "urn:38");
  // The text re-parses: every prefix written is declared.
  std::string text = run.serialized();
  auto reparsed = xslttest::parse_document(text);
  ASSERT_NE(reparsed, nullptr) << text;
  EXPECT_STREQ(quorvel_element_namespace(quorvel_document_root(reparsed.get())), "urn:39");
}

// Source and result are the same string: p:b reuses its parent's declaration, and the comment,
// processing instruction, text and CDATA section each keep their kind.
TEST(XsltResultTree, DeepCopyOfAPrefixedElementDeclaresItsPrefixOnce) {
  auto source = xslttest::parse_document("<p:a xmlns:p=\"u\" k=\"1\"><p:b/><!--c--><?t d?>t&amp;<![CDATA[x]]></p:a>");
  ResultRun run;
  copy_node_deep(run.get(), quorvel_element_as_node(root_of(source)), nullptr);
  EXPECT_EQ(run.serialized(), "<p:a xmlns:p=\"u\" k=\"1\"><p:b/><!--c--><?t d?>t&amp;<![CDATA[x]]></p:a>");
}

TEST(XsltResultTree, DeepCopyOfAVeryDeepTreeNeedsNoStack) {
  constexpr int kDepth = 20000;
  std::string text;
  for (int i = 0; i < kDepth; ++i) text += "<d>";
  text += "end";
  for (int i = 0; i < kDepth; ++i) text += "</d>";
  // The depth limit outlives this test, so it is raised to 20010 for the one parse and restored
  // before the assertion, which could leave the function early.
  int saved_depth = quorvel_get_max_depth();
  quorvel_set_max_depth(kDepth + 10);
  auto source = xslttest::parse_document(text);
  quorvel_set_max_depth(saved_depth);
  ASSERT_NE(source, nullptr);
  ResultRun run;
  copy_node_deep(run.get(), quorvel_element_as_node(root_of(source)), nullptr);
  int depth = 0;
  QuorvelElement *e = quorvel_document_root(run.doc());
  // Steps down one level per round, so e ends on the innermost element, the one holding "end", and
  // depth counts the elements passed.
  for (QuorvelElement *next = e; next; next = first_element(next)) {
    e = next;
    ++depth;
  }
  EXPECT_EQ(depth, kDepth);
  EXPECT_EQ(text_of(quorvel_node_first_child(quorvel_element_as_node(e))), "end");
}

TEST(XsltResultTree, ResultNamespaceScopeLooksAboveTheElementOnly) {
  ResultRun run;
  QuorvelElement *outer = quorvel_element_create(run.doc(), "o");
  out_place_elem(run.get(), nullptr, outer);
  QuorvelElement *inner = quorvel_element_create(run.doc(), "i");
  // inner has no parent yet, so nothing can be in scope.
  EXPECT_EQ(result_ns_in_scope(inner, "p", "u"), 0);
  out_place_elem(run.get(), outer, inner);
  quorvel_element_add_namespace_definition(outer, "p", "u");
  quorvel_element_add_namespace_definition(outer, nullptr, "d");
  quorvel_element_add_namespace_definition(inner, "q", "v");
  EXPECT_EQ(result_ns_in_scope(inner, "p", "u"), 1);
  // An empty prefix and a null one both stand for the default namespace.
  EXPECT_EQ(result_ns_in_scope(inner, "", "d"), 1);
  EXPECT_EQ(result_ns_in_scope(inner, nullptr, "d"), 1);
  EXPECT_EQ(result_ns_in_scope(inner, "p", "other"), 0);
  // q is declared on inner itself, and the element's own declarations do not count, only those of
  // its ancestors.
  EXPECT_EQ(result_ns_in_scope(inner, "q", "v"), 0);
  EXPECT_EQ(result_ns_in_scope(inner, "p", nullptr), 0);
}

// Version 1.0 takes the first node, "1"; version 2.0 joins both with a space, "1 2". The string
// and the XPath result are released separately in each round.
TEST(XsltResultTree, ValueOfJoinsItemsFromVersionTwo) {
  auto source = xslttest::parse_document("<r><a>1</a><a>2</a></r>");
  for (const char *version : {"1.0", "2.0"}) {
    ResultRun run("", version);
    QuorvelXPathResult *nodes = quorvel_xpath_eval(source.get(), nullptr, "/r/a");
    ASSERT_NE(nodes, nullptr);
    char *text = value_of_string(run.get(), nodes);
    EXPECT_STREQ(text, std::strcmp(version, "1.0") == 0 ? "1" : "1 2") << version;
    quorvel_free_string(text);
    quorvel_xpath_result_free(nodes);
  }
  // A default run is version 1.0; a number that is whole is written without a decimal point.
  ResultRun run;
  QuorvelXPathResult *number = quorvel_xpath_eval(source.get(), nullptr, "1 + 1");
  char *text = value_of_string(run.get(), number);
  EXPECT_STREQ(text, "2");
  quorvel_free_string(text);
  quorvel_xpath_result_free(number);
}

}  // namespace
