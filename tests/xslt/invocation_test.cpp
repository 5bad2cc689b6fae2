// Template invocation: with-params, parameter defaults, tunnel parameters,
// the variable scope of a called template, the nesting limit, apply-time
// parameters, attribute value templates, attribute sets and xsl:map.
#include <gtest/gtest.h>

#include "core/records/document.h"
#include "engine_fixture.h"
#include "support/alloc_failure.h"

namespace {

using namespace xslttest;

// Both arguments go in verbatim, so the caller writes match= or name= with its quotes, and the
// body must already be well-formed markup.
std::string tmpl(const std::string &attributes, const std::string &body) {
  return "<xsl:template " + attributes + ">" + body + "</xsl:template>";
}

// With no with_params the instruction is empty, and the callee has to fall back on its own
// defaults.
std::string call(const std::string &name, const std::string &with_params = "") {
  return "<xsl:call-template name=\"" + name + "\">" + with_params + "</xsl:call-template>";
}

// The template for the document node is where these transforms begin, so its body decides which
// other templates run.
std::string root(const std::string &body) { return tmpl("match=\"/\"", body); }

TEST(Invocation, ParametersFromWithParamsAndDefaults) {
  // The default of 2 differs from the passed 1 and from the global 9, so the printed digit tells
  // where the value came from.
  std::string callee = tmpl("name=\"t\"", "<xsl:param name=\"p\" select=\"2\"/><xsl:value-of select=\"$p\"/>");
  struct Case {
    const char *name;
    std::string declarations;
    const char *expected;
  } cases[] = {
      {"with-param", root(call("t", "<xsl:with-param name=\"p\" select=\"1\"/>")) + callee, "1"},
      {"default", root(call("t")) + callee, "2"},
      {"default hides a global", "<xsl:variable name=\"p\" select=\"9\"/>" + root(call("t")) + callee, "2"},
      {"unknown with-param is not evaluated",
       root(call("t", "<xsl:with-param name=\"q\" select=\"no-such-function()\"/>")) + callee, "2"},
      {"apply-templates to a number does nothing",
       root("<xsl:apply-templates select=\"1\"/><xsl:value-of select=\"'ok'\"/>"), "ok"},
      {"default content is a document node",
       root(call("t2")) + tmpl("name=\"t2\"",
                               "<xsl:param name=\"p\"><xsl:apply-templates select=\"r\"/></xsl:param>"
                               "<xsl:value-of select=\"concat(count($p), count($p/self::node()), $p)\"/>"),
       "11in"},
  };
  // In the last row 11in has three parts: count($p) is 1, $p/self::node() finds 1 node, and the
  // string value of $p is the text of r. The row that passes q expects 2 rather than a failure,
  // although its select calls a function that does not exist.
  for (const Case &c : cases) EXPECT_EQ(logged(c.declarations, "<r>in</r>"), c.expected) << c.name;
}

// From 2.0 on, calling a name no template has is an error of the
// stylesheet, found when it compiles (even where the call would never run),
// with its line. (A 1.0 stylesheet reports it when the call is made.)
TEST(Invocation, UnknownTemplateNameFailsTheCompile) {
  // The newline after the xsl:if start tag puts the call on the second line, which is the number
  // the message must carry.
  std::string text = stylesheet(root("<xsl:if test=\"false()\">\n" + call("missing") + "</xsl:if>"), "2.0");
  XsltPtr xslt = parse(text);
  EXPECT_EQ(xslt, nullptr);
  const char *error = quorvel_last_error();
  // Building a std::string from a null pointer is undefined, so the test has to stop here if no
  // message was left.
  ASSERT_NE(error, nullptr);
  EXPECT_NE(std::string(error).find("line 2: xsl:call-template: no template is named \"missing\""), std::string::npos)
      << error;
}

// Each parameter defaults to d and is passed w, so the output shows one letter per parameter:
// sixteen w for the values that arrived, then d where the seventeenth fell back to its default.
TEST(Invocation, SeventeenthWithParamIsIgnored) {
  std::string params, with_params, values;
  for (int i = 1; i <= 17; ++i) {
    std::string n = std::to_string(i);
    params += "<xsl:param name=\"p" + n + "\" select=\"'d'\"/>";
    with_params += "<xsl:with-param name=\"p" + n + "\" select=\"'w'\"/>";
    values += "<xsl:value-of select=\"$p" + n + "\"/>";
  }
  std::string expected(16, 'w');
  EXPECT_EQ(logged(root(call("t", with_params)) + tmpl("name=\"t\"", params + values), "<r/>"), expected + "d");
}

// A called template sees the globals, never its caller's locals.
TEST(Invocation, CalleeDoesNotSeeCallerLocals) {
  // The same variable is printed before, inside and after the call. The third value shows that the
  // caller's own binding is back in force once the called template returns.
  std::string sheet = "<xsl:variable name=\"v\" select=\"'global'\"/>" +
                      root("<xsl:variable name=\"v\" select=\"'local'\"/><xsl:value-of select=\"$v\"/>" + call("t") +
                           "<xsl:value-of select=\"$v\"/>") +
                      tmpl("name=\"t\"", "<xsl:value-of select=\"$v\"/>");
  EXPECT_EQ(logged(sheet, "<r/>"), "localgloballocal");
}

TEST(Invocation, LocalStringShadowsGlobalNodeSet) {
  // The global holds a node whose text is "text", so a lookup that found it would print text!
  // instead of a!. The two values also differ in type, a node-set against a string.
  std::string sheet = "<xsl:variable name=\"v\" select=\"/r\"/>" +
                      root("<xsl:variable name=\"v\" select=\"'a'\"/><xsl:value-of select=\"concat($v, '!')\"/>");
  EXPECT_EQ(logged(sheet, "<r>text</r>"), "a!");
}

TEST(Invocation, TunnelParametersReachLaterTemplates) {
  // The first x is printed by the template for a. The second comes from late, which is called with
  // no parameter of its own after the apply-templates has ended.
  std::string sheet =
      root("<xsl:apply-templates select=\"r/a\"><xsl:with-param name=\"t\" tunnel=\"yes\" select=\".\"/>"
           "</xsl:apply-templates>" +
           call("late")) +
      tmpl("match=\"a\"", "<xsl:param name=\"t\" tunnel=\"yes\"/><xsl:value-of select=\"$t\"/>") +
      tmpl("name=\"late\"", "<xsl:param name=\"t\" tunnel=\"yes\"/><xsl:value-of select=\"$t\"/>");
  EXPECT_EQ(logged(sheet, "<r><a>x</a></r>"), "xx");
}

// A tunnel value that owns item carriers is copied with its own carriers,
// so both the tunnel entry and the parameter can be released.
TEST(Invocation, TunnelCopiesOwnTheirCarriers) {
  // The two templates join the sequence with different separators, so pq can be told from p-q in
  // the result. The second call passes nothing and still reads both items. Sequences and
  // string-join belong to XPath 2.0, hence the version given below.
  std::string sheet =
      root(call("a", "<xsl:with-param name=\"t\" tunnel=\"yes\" select=\"('p', 'q')\"/>") + call("b")) +
      tmpl("name=\"a\"", "<xsl:param name=\"t\" tunnel=\"yes\"/><xsl:value-of select=\"string-join($t, '')\"/>") +
      tmpl("name=\"b\"", "<xsl:param name=\"t\" tunnel=\"yes\"/><xsl:value-of select=\"string-join($t, '-')\"/>");
  EXPECT_EQ(logged(sheet, "<r/>", "2.0"), "pqp-q");
}

TEST(Invocation, RecursionLimitFailsTheRun) {
  RecordingValueOf recording;
  // The template calls itself with no condition to end it, so the run can finish only through the
  // limit.
  TransformRun run = run_tree(stylesheet(root(call("loop")) + tmpl("name=\"loop\"", call("loop"))), "<r/>");
  ASSERT_TRUE(run.state);
  EXPECT_TRUE(run.state->failed);
  // The message names the limit and the template that recursed.
  EXPECT_NE(run.message().find("template recursion deeper than"), std::string::npos) << run.message();
  EXPECT_NE(run.message().find("in template loop"), std::string::npos) << run.message();
  // Levels entered before the failure must be counted out again on the way back, or the counter
  // would stay above zero.
  EXPECT_EQ(run.state->call_depth, 0);
}

// The built-in rules recurse once per level of the source: as deep as the
// stack holds (no fixed count of levels), then the run fails with a
// message, never a crash.
TEST(Invocation, BuiltInRecursionLimitFailsTheRun) {
  // With no templates declared, the whole walk through the source is left to the built-in rules.
  XsltPtr xslt = compile("");
  // The deep source comes first, so the run at 500 levels also shows that the compiled stylesheet
  // still works after a failed run.
  for (int depth : {200000, 500}) {
    DocumentPtr doc = nested_source(depth);
    ASSERT_TRUE(xslt && doc);
    StatePtr state(transform_doc_ex(xslt->stylesheet, xslt->document, doc.get(), 0, nullptr, 0));
    ASSERT_TRUE(state);
    // With these two depths the comparison expects failure at 200000 and success at 500.
    EXPECT_EQ(state->failed != 0, depth > 500) << depth;
    if (state->failed) {
      EXPECT_NE(std::string(state->message).find("stack"), std::string::npos) << state->message;
    }
  }
}

TEST(Invocation, ApplyTimeParametersHideGlobals) {
  // The array holds a name followed by its expression, and the count passed below is the number of
  // such pairs: 1 here, not 2.
  const char *params[] = {"x", "2+3"};
  // The name x is declared twice, once with a default of 1 and once with a call to error(). A run
  // that succeeds shows that the supplied value kept error() from being evaluated.
  TransformRun run = run_tree(stylesheet("<xsl:param name=\"x\" select=\"1\"/><xsl:variable name=\"x\" select=\"error()\"/>"),
                     "<r/>", params, 1);
  ASSERT_TRUE(run.ok()) << run.message();
  // The supplied text is evaluated as an expression, so $x is 5 and not the characters 2+3.
  EXPECT_EQ(eval_in(run, "$x"), "5");
}

TEST(Invocation, FailingApplyTimeParameterRestoresTheSource) {
  // The three pairs fail for different reasons: an empty name, an expression that does not parse,
  // and a null expression.
  const char *bad_name[] = {"", "1"};
  const char *bad_expression[] = {"x", "1 +"};
  const char *null_expression[] = {"x", nullptr};
  for (const char *const *params : {bad_name, bad_expression, null_expression}) {
    XsltPtr xslt = compile(root(""));
    DocumentPtr doc = parse_document("<r><a/></r>");
    ASSERT_TRUE(xslt && doc);
    // A failure here is reported by a null return rather than by a state marked as failed, so
    // there is no state to release.
    EXPECT_EQ(transform_doc_ex(xslt->stylesheet, xslt->document, doc.get(), 0, params, 1), nullptr);
    // The source document outlives the failed run, so a pointer to the run's state or functions
    // left on it would be used by later evaluations.
    EXPECT_EQ(doc->transform_state, nullptr);
    EXPECT_EQ(doc->function_registry, nullptr);
    // An ordinary XPath query on the same document must still work and find its single a element.
    ResultPtr count(quorvel_xpath_eval(doc.get(), nullptr, "count(//a)"));
    ASSERT_TRUE(count);
    EXPECT_EQ(quorvel_xpath_result_number(count.get()), 1);
  }
  XsltPtr xslt = compile(root(""));
  DocumentPtr doc = parse_document("<r/>");
  // A count of 1 with a null array is refused as well, before any pair could be read from it.
  EXPECT_EQ(transform_doc_ex(xslt->stylesheet, xslt->document, doc.get(), 0, nullptr, 1), nullptr);
}

TEST(Invocation, AttributeValueTemplates) {
  XsltPtr xslt = compile(root(""));
  DocumentPtr doc = parse_document("<r a=\"A\"/>");
  StatePtr state(transform_doc_ex(xslt->stylesheet, xslt->document, doc.get(), 0, nullptr, 0));
  ASSERT_TRUE(state);
  // The element r is the context node for the templates, which is what lets {@a} give A.
  QuorvelNode *r = quorvel_element_as_node(quorvel_document_root(doc.get()));
  // Doubled braces give one literal brace, so x{1+1}y{{z}} becomes x2y{z}. A closing brace inside
  // a string literal does not end the expression, as {'}'} shows. An opening brace with no partner
  // stays as text, and an expression that cannot be parsed gives an empty string.
  struct Case {
    const char *text;
    const char *expected;
  } cases[] = {
      {"x{1+1}y{{z}}", "x2y{z}"}, {"{'}'}", "}"}, {"a{b", "a{b"}, {"{bad(}", ""}, {"plain", "plain"},
      {"a}b", "a}b"},             {"{", "{"},     {"[{@a}]", "[A]"}, {"{\"}\"}{'x'}", "}x"},
  };
  for (const Case &c : cases) {
    char *value = eval_avt(state.get(), c.text, r);
    ASSERT_NE(value, nullptr) << c.text;
    EXPECT_STREQ(value, c.expected) << c.text;
    // The caller owns the returned string and releases it, also when it is empty.
    quorvel_free_string(value);
  }
  // The row with {bad(} has been evaluated by now, and its empty result must not have marked the
  // run as failed.
  EXPECT_FALSE(state->failed);
  // A null template still yields a string the caller must free, not a null pointer.
  char *empty = eval_avt(state.get(), nullptr, r);
  EXPECT_STREQ(empty, "");
  quorvel_free_string(empty);
}

// The attributes the named sets give a new element.
std::string set_attributes(const std::string &declarations, std::vector<const char *> names,
                           const char *existing = nullptr) {
  XsltPtr xslt = compile(declarations + root(""));
  DocumentPtr doc = parse_document("<r/>");
  // The marker text lets the rows for static errors compare a failed compile in the same way as a
  // list of attributes.
  if (!xslt || !doc) return "<no stylesheet>";
  // The root template is empty, so this run serves to provide a state and a result document to
  // which the sets can be applied by hand.
  StatePtr state(transform_doc_ex(xslt->stylesheet, xslt->document, doc.get(), 0, nullptr, 0));
  QuorvelElement *element = quorvel_element_create(state->result_document, "e");
  if (existing) quorvel_element_set_attribute(element, "a", existing);
  XsltInstruction in{};
  // The instruction borrows the array of names, which lives in the by-value parameter until the
  // function returns. The other fields stay zero from the initialiser.
  in.attribute_set_names = const_cast<char **>(names.data());
  in.attribute_set_count = names.size();
  xslt_apply_attr_sets(state.get(), &in, element, quorvel_document_get_node(doc.get()));
  std::string out;
  // Attributes are listed in the order the element holds them, so the expected strings check order
  // as well as values.
  for (size_t i = 0; i < quorvel_element_attribute_count(element); ++i)
    out += std::string(quorvel_element_attribute_name_at(element, i)) + "=" +
           quorvel_element_attribute_value_at(element, i) + ";";
  return out;
}

// The use-attribute-sets attribute is left out when uses is empty, so such a set depends on no
// other.
std::string set(const std::string &name, const std::string &attributes, const std::string &uses = "") {
  return "<xsl:attribute-set name=\"" + name + "\"" + (uses.empty() ? "" : " use-attribute-sets=\"" + uses + "\"") +
         ">" + attributes + "</xsl:attribute-set>";
}

std::string attr(const std::string &name, const std::string &value) {
  return "<xsl:attribute name=\"" + name + "\">" + value + "</xsl:attribute>";
}

TEST(Invocation, AttributeSets) {
  // Two declarations of one name act together, and the later value of a replaces the earlier one.
  EXPECT_EQ(set_attributes(set("s", attr("a", "1")) + set("s", attr("a", "2")), {"s"}), "a=2;");
  EXPECT_EQ(set_attributes(set("s", attr("a", "1") + attr("a", "2") + attr("b", "3")), {"s"}), "a=2;b=3;");
  // The set u is declared but neither requested nor used by s, so its b must not appear.
  EXPECT_EQ(set_attributes(set("s", attr("a", "own")) + set("u", attr("a", "used") + attr("b", "used")), {"s"}),
            "a=own;");
  // The used set is applied first and writes a and b. The set's own a then replaces the value in
  // place, which keeps a ahead of b.
  EXPECT_EQ(set_attributes(set("s", attr("a", "own"), "u") + set("u", attr("a", "used") + attr("b", "used")),
                           {"s"}),
            "a=own;b=used;");
  // The sets run before the element's own attributes, which replace theirs
  // (Xslt10RulesPeer.AttributeSets checks that order through whole
  // stylesheets); what the element holds already is replaced here.
  EXPECT_EQ(set_attributes(set("s", attr("a", "1")), {"s"}, "literal"), "a=1;");
  // A set that uses itself, directly or through another, and a set using
  // a name no set has, are static errors (XTSE0720, XTSE0710).
  EXPECT_EQ(set_attributes(set("s", attr("a", "1"), "s"), {"s"}), "<no stylesheet>");
  EXPECT_EQ(set_attributes(set("s", attr("a", "1"), "u") + set("u", "", "s"), {"s"}), "<no stylesheet>");
  EXPECT_EQ(set_attributes(set("s", attr("a", "1"), "missing"), {"s"}), "<no stylesheet>");
  // The chain runs from s through u to v, and the innermost set writes first, so b comes before a.
  EXPECT_EQ(set_attributes(set("s", attr("a", "1"), "u") + set("u", "", "v") + set("v", attr("b", "2")), {"s"}),
            "b=2;a=1;");
  // A missing name requested by the instruction itself adds nothing, unlike the missing name
  // inside a declared set above.
  EXPECT_EQ(set_attributes(set("s", attr("a", "1")), {"missing"}), "");
}

TEST(Invocation, MapVariableIsReadWithLookup) {
  // One entry takes its value from select, 1+1, and the other from content that applies templates
  // to r. The lookups return 2 and x.
  std::string sheet = root(
      "<xsl:variable name=\"m\"><xsl:map><xsl:map-entry key=\"'a'\" select=\"1+1\"/>"
      "<xsl:map-entry key=\"'b'\"><xsl:apply-templates select=\"r\"/></xsl:map-entry></xsl:map></xsl:variable>"
      "<xsl:value-of select=\"concat($m?a, $m?b)\"/>");
  EXPECT_EQ(logged(sheet, "<r>x</r>", "3.0"), "2x");
}

TEST(Invocation, TransformSurvivesAllocationFailures) {
  std::string sheet = stylesheet("<xsl:variable name=\"g\" select=\"'G'\"/>" +
                                 root("<xsl:apply-templates/>" + call("t", "<xsl:with-param name=\"p\">c</xsl:with-param>")) +
                                 tmpl("match=\"a\"", "<xsl:value-of select=\"concat($g, .)\"/>") +
                                 tmpl("name=\"t\"", "<xsl:param name=\"p\"/><xsl:value-of select=\"$p\"/>"));
  // The stylesheet and source are built outside the callback, so the allocations that fail belong
  // to the transform.
  XsltPtr xslt = parse(sheet);
  DocumentPtr doc = parse_document("<r><a>1</a><a>2</a></r>");
  ASSERT_TRUE(xslt && doc);
  // The stylesheet declares no x, so this value is extra input that still has to be processed and
  // released when memory runs out.
  const char *params[] = {"x", "'p'"};
  RecordingValueOf recording;
  long points = qvtest::run_with_alloc_failures([&](long) {
    StatePtr state(transform_doc_ex(xslt->stylesheet, xslt->document, doc.get(), 0, params, 1));
    // The result may be null or a state, and either is accepted. What must hold in each pass is
    // that the source is detached from the run, even while the state is still alive.
    EXPECT_EQ(doc->transform_state, nullptr);
  });
  // The lower bound catches a test that has stopped reaching the transform's allocations and would
  // otherwise pass without checking much.
  EXPECT_GT(points, 20);
}

}  // namespace
