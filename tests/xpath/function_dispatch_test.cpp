// Function-call dispatch through a registry of test handlers: position()
// and last() from the context, names as written and through prefixes,
// arity checks, user data around nested calls; prefix resolution for name
// tests; and the context's cleanup.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "eval_fixture.h"
#include "xpath/eval/binding_sets.h"
#include "xpath/eval/function_registry.h"

namespace {

using evaltest::text;

// Answers a string naming its user data and argument count; evaluates its
// arguments first, so nested calls run inside it.
QuorvelXPathResult *echo(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, void *user_data, int, int) {
  // Argument texts are joined with no separator, so f('a', 'b') shows "F(ab)" and a call without
  // arguments shows "G()".
  std::string seen;
  for (size_t i = 0; i < nargs; ++i) {
    QuorvelXPathResult *arg = evaluate_expr(ctx, args[i]);
    // A failed argument ends the call at once and records nothing here, so the message of the
    // nested failure is the one the test reads.
    if (arg == nullptr) return nullptr;
    seen += xptest::take(xpath_to_string(arg));
    xpath_result_free(arg);
  }
  // The context's function data is this entry's user data, also after the
  // nested calls have returned.
  const char *mine = static_cast<const char *>(user_data);
  if (ctx->function_data != user_data) return nullptr;
  QuorvelXPathResult *r = xpath_result_new(QUORVEL_XPATH_STRING);
  r->value.string = qv::rt_strdup((std::string(mine ? mine : "-") + "(" + seen + ")").c_str());
  return r;
}

// Fails without recording a message, which lets EvaluationFailures see the text that
// xpath_context_run supplies by itself.
QuorvelXPathResult *silent(XPathEvalContext *, XPathAstNode **, size_t, void *, int, int) { return nullptr; }

// Records its message before returning NULL; the bad() case expects exactly that text to reach the
// context.
QuorvelXPathResult *failing(XPathEvalContext *ctx, XPathAstNode **, size_t, void *, int, int) {
  xpath_context_error(ctx, "handler failed");
  return nullptr;
}

// The two numbers after each handler are the fewest and most arguments it takes, and -1 sets no
// upper limit: f with 2 and -1 reports "2 or more", g with 0 and 1 reports "0 to 1". The user data
// is a string literal stripped of const to fit void *, so handlers must only read it.
struct Registry {
  Registry() {
    xpath_function_registry_register_ud(&registry, "f", echo, 2, -1, const_cast<char *>("F"));
    xpath_function_registry_register_ud(&registry, "g", echo, 0, 1, const_cast<char *>("G"));
    xpath_function_registry_register_ud(&registry, "count", echo, 1, 1, const_cast<char *>("count"));
    xpath_function_registry_register_ud(&registry, "tokenize", echo, 1, 2, const_cast<char *>("tok"));
    // Registered beside the plain "tokenize" with different user data, so the answer shows which
    // entry was reached: e:tokenize('a b') must give "strtok(a b)", not "tok(a b)".
    xpath_function_registry_register_ud(&registry, "str:tokenize", echo, 1, 2, const_cast<char *>("strtok"));
    xpath_function_registry_register_ud(&registry, "bad", failing, 0, 0, nullptr);
  }
  // Only the entries array is freed, since the registry itself is a member. A context using it
  // must therefore not be used for calls after this object is gone.
  ~Registry() { std::free(registry.entries); }
  // Builds a context on the document that uses this registry.
  void attach(XPathEvalContext *ctx, QuorvelDocument *doc) {
    // A failed ASSERT here leaves only attach, not the calling test.
    ASSERT_TRUE(xpath_context_build(ctx, doc, nullptr));
    ctx->registry = &registry;
    // Marks the registry as belonging to someone else, so xpath_context_cleanup drops the pointer
    // and leaves the entries to the destructor above.
    ctx->registry_borrowed = 1;
  }
  // The empty braces zero the registry before the constructor body adds the first entry.
  XPathRegistry registry{};
};

struct DispatchCase {
  const char *expr;
  const char *expected;  // value, or "!" followed by the message
};

// GoogleTest finds this overload by argument type and prints the expression instead of the raw
// bytes of the struct.
void PrintTo(const DispatchCase &c, std::ostream *out) { *out << c.expr; }

// Nested calls show their order in the answer: in f(g(f('x', 'y')), 'z') the inner f gives
// "F(xy)", g wraps it to "G(F(xy))", and the outer f appends z to give "F(G(F(xy))z)". The count
// entry is echo too, so fn:count(//a) shows the empty text of the one a element, not a number.
const DispatchCase kCases[] = {
    {"f('a', 'b')", "F(ab)"},
    {"f('a', 'b', 'c', 'd')", "F(abcd)"},
    {"f('a')", "!XPST0017: Unknown function f#1 (f takes 2 or more arguments)"},
    {"g()", "G()"},
    {"g(1, 2)", "!XPST0017: Unknown function g#2 (g takes 0 to 1 arguments)"},
    {"nosuch()", "!XPST0017: Unknown function nosuch#0"},
    {"fn:count(//a)", "count()"},
    {"err:foo()", "!XPST0017: Unknown function err:foo#0"},
    {"xx:count(1)", "!XPST0017: Unknown function xx:count#1"},
    // A prefix bound to an EXSLT namespace reaches the EXSLT entry, never
    // the standard function of the same local name.
    {"e:tokenize('a b')", "strtok(a b)"},
    {"e:count(1)", "!XPST0017: Unknown function e:count#1"},
    {"m:count(1)", "!XPST0017: Unknown function m:count#1"},
    {"f(g(f('x', 'y')), 'z')", "F(G(F(xy))z)"},
    {"bad()", "!handler failed"},
    {"position()", "1"},
    {"last()", "1"},
    {"position(1)", "!XPST0017: Unknown function position#1"},
};

class Dispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(Dispatch, ResolvesAndCalls) {
  const DispatchCase &c = GetParam();
  evaltest::DocPtr doc = xptest::parse("<r><a/></r>");
  Registry reg;
  char prefix_e[] = "e", prefix_m[] = "m";
  char uri_e[] = "http://exslt.org/strings", uri_m[] = "urn:other";
  char *prefixes[] = {prefix_e, prefix_m};
  char *uris[] = {uri_e, uri_m};
  // The set points into the local arrays above, so they must live as long as the evaluator uses
  // it; eval is declared later and is destroyed first.
  QuorvelXPathNamespaceSet ns{prefixes, uris, 2, 2};
  evaltest::Evaluator eval(doc.get());
  eval.ctx.registry = &reg.registry;
  eval.ctx.registry_borrowed = 1;
  eval.ctx.namespaces = &ns;
  xptest::ResultPtr r = eval.run(c.expr);
  if (c.expected[0] == '!') {
    EXPECT_EQ(r, nullptr) << c.expr;
    // The added 1 skips the "!" marker, and the rest must equal the whole message.
    EXPECT_STREQ(eval.ctx.message, c.expected + 1) << c.expr;
  } else {
    EXPECT_EQ(text(r.get()), c.expected) << c.expr << ": " << eval.ctx.message;
  }
  // Holds after failed calls as well, such as bad(): the dispatcher puts the previous function
  // data back on every path tried here.
  EXPECT_EQ(eval.ctx.function_data, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Context, Dispatch, ::testing::ValuesIn(kCases));

TEST(Dispatch, PositionAndLastNeedNoRegistry) {
  evaltest::DocPtr doc = xptest::parse("<r><a/><a/><a/></r>");
  evaltest::Evaluator eval(doc.get());
  eval.ctx.registry = nullptr;
  // Only the third a has a position equal to last(), which is 3, so a single name comes back.
  EXPECT_EQ(evaltest::items(eval.run("//a[position() = last()]").get()), "a");
  EXPECT_EQ(eval.run("g()"), nullptr);
  EXPECT_STREQ(eval.ctx.message, "Function registry not initialized");
}

TEST(Dispatch, MalformedCallNodes) {
  evaltest::DocPtr doc = xptest::parse("<r/>");
  evaltest::Evaluator eval(doc.get());
  EXPECT_EQ(evaluate_function_call_impl(nullptr, nullptr), nullptr);
  EXPECT_EQ(evaluate_function_call_impl(&eval.ctx, nullptr), nullptr);
  EXPECT_STREQ(eval.ctx.message, "Invalid function call node");
  // A freshly made call node carries no function name, which is the state this check needs.
  XPathAstNode *call = ast_node_new(XPATH_AST_FUNCTION_CALL);
  EXPECT_EQ(evaluate_function_call_impl(&eval.ctx, call), nullptr);
  EXPECT_STREQ(eval.ctx.message, "Function call missing name");
  ast_node_free(call);
}

TEST(PrefixResolution, NamespaceSetThenDefaultNamespaceInScope) {
  evaltest::DocPtr doc = xptest::parse("<r xmlns='urn:d' xmlns:p='urn:p'><p:x/><x xmlns=''/></r>");
  evaltest::Evaluator eval(doc.get());
  EXPECT_EQ(xpath_expr_prefix_uri(&eval.ctx, nullptr, 0), nullptr);
  EXPECT_EQ(xpath_expr_prefix_uri(&eval.ctx, "p", 1), nullptr);
  // With no set bound, "xmlns" falls back to the default namespace in scope, while "p" above stays
  // unresolved although the document declares it.
  EXPECT_STREQ(xpath_expr_prefix_uri(&eval.ctx, "xmlns", 5), "urn:d");
  char pfx[] = "xmlns", uri[] = "urn:bound", q[] = "q", quri[] = "urn:p";
  char *prefixes[] = {pfx, q};
  char *uris[] = {uri, quri};
  QuorvelXPathNamespaceSet ns{prefixes, uris, 2, 2};
  eval.ctx.namespaces = &ns;
  EXPECT_STREQ(xpath_expr_prefix_uri(&eval.ctx, "xmlns", 5), "urn:bound");
  // The length decides how much of the name is read: one character of "qq" is "q", so the name
  // need not end there.
  EXPECT_STREQ(xpath_expr_prefix_uri(&eval.ctx, "qq", 1), "urn:p");
  // A bound prefix matches by namespace URI, whatever prefix the document uses.
  EXPECT_EQ(evaltest::items(eval.run("//q:x").get()), "p:x");
  EXPECT_EQ(evaltest::items(eval.run("//q:*").get()), "p:x");
  // p is not in the set, yet the name test still finds the element written p:x.
  EXPECT_EQ(evaltest::items(eval.run("//p:x").get()), "p:x");
}

// Adds two documents to the context's list, growing it by one each time. The list pointer is
// stored back after every realloc because the old block may have moved.
QuorvelXPathResult *opens_documents(XPathEvalContext *ctx, XPathAstNode **, size_t, void *, int, int) {
  for (int i = 0; i < 2; ++i) {
    int status = 0;
    QuorvelDocument *opened = quorvel_parse_string("<o/>", 4, &status);
    auto **grown = static_cast<QuorvelDocument **>(
        qv::rt_realloc(ctx->opened_documents, (ctx->opened_count + 1) * sizeof(QuorvelDocument *)));
    grown[ctx->opened_count++] = opened;
    ctx->opened_documents = grown;
    ctx->opened_capacity = ctx->opened_count;
  }
  QuorvelXPathResult *r = xpath_result_new(QUORVEL_XPATH_BOOLEAN);
  r->value.boolean = 1;
  return r;
}

TEST(ContextCleanup, FreesWhatTheContextOwnsOnly) {
  evaltest::DocPtr doc = xptest::parse("<r/>");
  Registry reg;
  xpath_function_registry_register_ud(&reg.registry, "open", opens_documents, 0, 0, nullptr);
  XPathEvalContext ctx;
  reg.attach(&ctx, doc.get());
  evaltest::TreePtr tree = evaltest::parse_expr("open()");
  xptest::ResultPtr r(evaluate_expr(&ctx, tree.get()));
  EXPECT_EQ(ctx.opened_count, 2u);
  // The array and both strings come from the rt_ allocation functions because the cleanup frees
  // them, unlike the stack-based namespace set of the earlier tests.
  ctx.query_namespaces = static_cast<XPathQueryNamespace *>(qv::rt_calloc(1, sizeof(XPathQueryNamespace)));
  ctx.query_namespaces[0] = {qv::rt_strdup("q"), qv::rt_strdup("urn:q")};
  ctx.query_namespace_count = ctx.query_namespace_capacity = 1;
  xpath_context_cleanup(&ctx);
  // The sanitizer build checks that both documents and the pairs are freed;
  // the borrowed registry survives.
  EXPECT_EQ(ctx.opened_count, 0u);
  EXPECT_EQ(ctx.registry, nullptr);
  EXPECT_NE(xpath_function_registry_get(&reg.registry, "open"), nullptr);
  xpath_context_cleanup(nullptr);
}

TEST(EvaluationFailures, AlwaysLeaveAMessageOfTheirOwn) {
  evaltest::DocPtr doc = xptest::parse("<r/>");
  Registry reg;
  xpath_function_registry_register_ud(&reg.registry, "silent", silent, 0, 0, nullptr);
  XPathEvalContext ctx;
  reg.attach(&ctx, doc.get());
  // Plants a stale text in the document, so the checks below prove that each failed run replaces
  // it.
  std::snprintf(doc->error_text, sizeof doc->error_text, "%s", "an earlier message");
  evaltest::TreePtr tree = evaltest::parse_expr("silent()");
  EXPECT_EQ(xpath_context_run(&ctx, tree.get()), nullptr);
  EXPECT_STREQ(doc->error_text, "XPath evaluation error");
  EXPECT_EQ(xpath_context_run(&ctx, nullptr), nullptr);
  EXPECT_STREQ(doc->error_text, "NULL AST node");
  xpath_context_cleanup(&ctx);
}

}  // namespace
