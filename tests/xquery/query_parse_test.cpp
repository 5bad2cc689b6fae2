// Compiling queries: what is accepted and the records it gives.
#include <gtest/gtest.h>

#include <string>

#include "query_fixture.h"
#include "xpath/front/declared_signature.h"

namespace {

using xqtest::compile;
using xqtest::tree;
using xqtest::xpath_tree;

// Compiles query texts through the public parser and checks both the verdict and the records a
// successful compile leaves behind. A rejected text gives a null query; an accepted one holds its
// prolog as an array of declarations and its body as a single expression tree. Trees are compared
// as text, with the same expression compiled as plain XPath giving the expected side. The later
// tests stress sizes: a long parameter list, and nesting deep enough that the compiler has to give
// up with null.
TEST(XQueryParse, AcceptedAndRejectedTexts) {
  // A null text is refused even with a nonzero length, and a zero length is refused even with a
  // readable text. Freeing null is allowed, so callers need no check after a failed parse.
  EXPECT_EQ(quorvel_xquery_parse(nullptr, 3), nullptr);
  EXPECT_EQ(quorvel_xquery_parse("1", 0), nullptr);
  quorvel_xquery_free(nullptr);
  // Some of these fail only after constructors are rewritten. In "$a<b" the unspaced '<b' is taken
  // for a tag and becomes "$a(<b)", while "$a < b" in the accepted list stays a comparison.
  // "``[x]``" turns into two empty string literals around "[x]", which is no expression.
  const char *rejected[] = {
      "declare option a \"b\"; 1",
      "declare boundary-space preserve; 1",
      "declare context item := 1; 1",
      "xquery version \"3.0\" 1",
      "for $x in //a return",
      "for $x in //a",
      "for $x //a return $x",
      "group by $k return 1",
      "for $x in //a order $x return $x",
      "declare namespace p \"u\"; 1",
      "declare default foo \"u\"; 1",
      "declare default order empty least; 1",
      "declare variable $x; 1",
      "declare variable $x := 1 +; 1",
      "declare function f($a { 1 }; 1",
      "declare function f() 1",
      "for tumbling window $w in (1, 2) return $w",
      "for $x in (1) order by $x empty 1 return $x",
      "for $x in (1) return 1 +",
      "$a<b",
      "<a><b></a>",
      "``[x]``",
  };
  for (const char *text : rejected) EXPECT_EQ(compile(text), nullptr) << text;
  // Compiling does not resolve variables: "$a < b" passes though nothing declares $a. Comments may
  // stand between the words of a declaration, and the semicolon after a function body may be left
  // out, as in "declare function f() { 1 } f()".
  const char *accepted[] = {
      "for $x in //a count $n return $x",
      "let $x as element()* := //a return $x",
      "for $x as xs:integer in (1) return $x",
      "for $x in //a where $x/end = 1 return $x",
      "1 + 2",
      "//a",
      "xquery version \"3.0\" encoding \"utf-8\"; 1",
      "xquery version \"3.0\"; 1",
      "declare variable $x as element()* := //a; $x",
      "declare variable $x external; $x",
      "declare variable $x as xs:string external := 'd'; $x",
      "declare default collation \"u\"; 1",
      "declare base-uri \"b\"; 1",
      "declare default element namespace \"u\"; 1",
      "declare default function namespace \"u\"; 1",
      "declare default order empty \"u\"; 1",
      "(: note :) declare (: more :) namespace p = 'u'; (: body :) 1",
      "declare function local:f($a as xs:integer, $b) as item()* { $a + $b }; local:f(1, 2)",
      "declare function f() { 1 } f()",
      "for $x in (1, 2) stable order by $x return $x",
      "let $x := 1 return $x",
      "let $x as xs:integer? := 1 return $x",
      "for tumbling window $w in (1, 2, 3) start at $s when true() end at $e when $e - $s = 1 return $w",
      "for $x in //a order by $x collation 'c' return $x",
      "$a < b",
      "<a><a/></a>",
      "let $b := 2 for $z in (1) return $z",
  };
  for (const char *text : accepted) EXPECT_NE(compile(text), nullptr) << text;
}

TEST(XQueryParse, PlainQueryKeepsTheWholeBody) {
  auto query = compile("1 + 2");
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(query->clause_count, 0u);
  // With no prolog and no clauses, the return expression is the entire text, so it must match the
  // tree of the same XPath.
  EXPECT_EQ(tree(query->return_expression), xpath_tree("1 + 2"));
}

TEST(XQueryParse, PrologRecords) {
  auto query = compile(
      "xquery version '3.1';\n"
      "declare namespace p = 'urn:a''b';\n"
      "declare default element namespace 'urn:d';\n"
      "declare default element 'urn:e';\n"
      "declare base-uri 'b';\n"
      "declare variable $v := 1 + 1;\n"
      "declare variable $e external;\n"
      "declare function p:f($a, $b as xs:string) { concat($a, $b) };\n"
      "p:f($v, $e)");
  ASSERT_NE(query, nullptr);
  // The version line leaves no record; the other seven declarations each take one slot in source
  // order. The assertion stops the test here on a wrong count, before the indexes below could read
  // past the array.
  ASSERT_EQ(query->declaration_count, 7u);
  const XQueryPrologDecl *d = query->declarations;
  EXPECT_EQ(d[0].kind, XQ_DECL_NAMESPACE);
  EXPECT_STREQ(d[0].name, "p");
  // The doubled apostrophe stays as written: the record holds the literal's raw characters, not
  // its unescaped value.
  EXPECT_STREQ(d[0].uri, "urn:a''b");
  EXPECT_EQ(d[1].kind, XQ_DECL_DEFAULT_ELEMENT_NAMESPACE);
  EXPECT_STREQ(d[1].uri, "urn:d");
  EXPECT_EQ(d[2].kind, XQ_DECL_DEFAULT_ELEMENT_NAMESPACE);
  // Without the word "namespace" the declaration still gets the default element kind, but its null
  // uri tells it apart from the one before.
  EXPECT_EQ(d[2].uri, nullptr);
  // The base-uri declaration still occupies a slot, so the variables start at index 4.
  EXPECT_EQ(d[3].kind, XQ_DECL_NO_EFFECT);
  EXPECT_EQ(d[4].kind, XQ_DECL_VARIABLE);
  EXPECT_STREQ(d[4].name, "v");
  // The initializer is stored as an unevaluated tree; 1 + 1 is not folded to 2.
  EXPECT_EQ(tree(d[4].expression), xpath_tree("1 + 1"));
  EXPECT_EQ(d[4].external, 0u);
  EXPECT_STREQ(d[5].name, "e");
  EXPECT_EQ(d[5].external, 1u);
  // An external variable without a default has no expression, so readers of the record must check
  // for null.
  EXPECT_EQ(d[5].expression, nullptr);
  EXPECT_EQ(d[6].kind, XQ_DECL_FUNCTION);
  // The function keeps its prefix as written, while variable and parameter names are stored
  // without the dollar sign.
  EXPECT_STREQ(d[6].name, "p:f");
  // Parameter names are joined by the byte 1. The literal is split in two because "\x01b" would be
  // read as the single hex escape 0x1b.
  EXPECT_STREQ(d[6].parameters, "a\x01" "b");
  EXPECT_EQ(d[6].arity, 2u);
  // The body, guarded by the declared types: none for $a, xs:string for
  // $b (with its conversion), none for the result.
  ASSERT_TRUE(xpath_is_declared_signature(d[6].expression));
  // One body, two parameter types and one result type make four children.
  ASSERT_EQ(d[6].expression->child_count, 4u);
  EXPECT_EQ(tree(d[6].expression->children[0]), xpath_tree("concat($a, $b)"));
  EXPECT_EQ(xpath_signature_type(d[6].expression, 0)->text, nullptr);
  EXPECT_STREQ(xpath_signature_type(d[6].expression, 1)->text, "xs:string");
  EXPECT_EQ(xpath_signature_type(d[6].expression, 1)->child_count, 1u);
  // Type indexes run over the parameters first, so with arity 2 the result type sits at index 2.
  EXPECT_EQ(xpath_signature_type(d[6].expression, 2)->text, nullptr);
  EXPECT_EQ(tree(query->return_expression), xpath_tree("p:f($v, $e)"));
}

TEST(XQueryParse, EveryParameterNameIsKept) {
  std::string text = "declare function f(";
  std::string joined;
  const int count = 40;
  for (int i = 0; i < count; ++i) {
    std::string name = "parameter_number_" + std::to_string(i);
    text += (i ? ", $" : "$") + name;
    joined += (i ? "\x01" : "") + name;
  }
  // The call passes no arguments to a function of 40 parameters and still compiles: parsing does
  // not check the arity of calls.
  text += ") { 1 }; f()";
  // Guards the test's own input: the 40 names and 39 separators come to 789 bytes, so a list cut
  // at 255 bytes would show up in the comparison below.
  ASSERT_GT(joined.size(), 255u);
  auto query = compile(text);
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(query->declarations[0].arity, static_cast<uint64_t>(count));
  EXPECT_EQ(std::string(query->declarations[0].parameters), joined);
}

// The query body is one expression of the grammar: FLWOR clauses of every
// kind compile at the top level as anywhere else (their answers are
// checked against the peers in flwor_grammar_test.cpp).
TEST(XQueryParse, ClausesAtTheTopLevel) {
  const char *texts[] = {
      "let $x:=1 return $x",
      "declare variable $x:=1; $x",
      "for $x in (1) group by $k:=$x return $k",
      "let $x as xs:integer:=1 return $x",
      "declare namespace p = 'u'; let $p:x := 1 return $p:x",
      "for $x in //a where $x > 1 group by $k := $x/@t where count($x) > 1 return $k",
      "for $x in //a order by count($x) descending, $x ascending,$y return $x",
      "for sliding window $w in (1, 2, 3) start $s at $sp when $s > 0 end $e at $ep when $ep - $sp = 1 return $w",
      "for tumbling window $w in //a start when true() return $w",
      "declare variable $v := 1; <r>{ for $x in //a order by $x return $x }</r>",
  };
  for (const char *text : texts) {
    auto query = compile(text);
    ASSERT_NE(query, nullptr) << text;
    // Even a FLWOR body leaves the query's own clause count at zero and its wrapper name null,
    // including the last text with its <r> element. All of it lives in the return expression's
    // tree.
    EXPECT_EQ(query->clause_count, 0u) << text;
    EXPECT_EQ(query->wrapper_name, nullptr) << text;
    ASSERT_NE(query->return_expression, nullptr) << text;
  }
  // The inner "for" ends with its own return, "$z * 2"; the following "return $y" then closes the
  // outer clauses. The expected tree therefore nests one flwor inside the second let-clause.
  auto nested = compile("let $x := (1, 2) let $y := for $z in $x return $z * 2 return $y");
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(tree(nested->return_expression),
            "(flwor (let-clause \"x\" (seq 1 2)) (let-clause \"y\" (flwor (for-clause \"z\" $x) (* $z 2))) $y)");
  // A rejected condition or a clause list without return fails the query.
  EXPECT_EQ(compile("for $x in //a where 1 where 1 + return $x"), nullptr);
  // There is no return here: the text ends inside the where condition.
  EXPECT_EQ(compile("for $x in //a where $x = at"), nullptr);
  // A sliding window needs an end condition, whereas the tumbling window in the list above
  // compiles with a start alone.
  EXPECT_EQ(compile("for sliding window $w in (1, 2) start when true() return $w"), nullptr);
}

TEST(XQueryParse, DeepNestingGivesNull) {
  // The tags, backquotes and braces below all balance, so it is the depth that must lead to null.
  // Recursion without a limit could exhaust the stack at 100000 levels and crash the test instead.
  const int depth = 100000;
  std::string elements;
  for (int i = 0; i < depth; ++i) elements += "<a>";
  for (int i = 0; i < depth; ++i) elements += "</a>";
  EXPECT_EQ(compile(elements), nullptr);
  std::string strings;
  for (int i = 0; i < depth; ++i) strings += "`{";
  for (int i = 0; i < depth; ++i) strings += "}`";
  EXPECT_EQ(compile(strings), nullptr);
  std::string enclosed;
  for (int i = 0; i < depth; ++i) enclosed += "<a>{";
  for (int i = 0; i < depth; ++i) enclosed += "}</a>";
  EXPECT_EQ(compile(enclosed), nullptr);
  // Puts the deep text inside a FLWOR inside an element, so the depth is met while reading a
  // clause's source and the failure has to travel out through both.
  std::string wrapped = "<r>{ for $x in " + enclosed + " order by $x return $x }</r>";
  EXPECT_EQ(compile(wrapped), nullptr);
}

}  // namespace
