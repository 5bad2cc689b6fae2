// Compiling queries: what is accepted and the records it gives.
#include <gtest/gtest.h>

#include <string>

#include "query_fixture.h"

namespace {

using xqtest::compile;
using xqtest::tree;
using xqtest::query_tree;
using xqtest::xpath_tree;

TEST(XQueryParse, AcceptedAndRejectedTexts) {
  EXPECT_EQ(quorvel_xquery_parse(nullptr, 3), nullptr);
  EXPECT_EQ(quorvel_xquery_parse("1", 0), nullptr);
  quorvel_xquery_free(nullptr);
  const char *rejected[] = {
      "declare option a \"b\"; 1",
      "declare boundary-space preserve; 1",
      "declare context item := 1; 1",
      "for $x in //a count $n return $x",
      "let $x as element()* := //a return $x",
      "for $x as xs:integer in (1) return $x",
      "xquery version \"3.0\" 1",
      "for $x in //a where $x/end = 1 return $x",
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
  const char *accepted[] = {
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
  ASSERT_EQ(query->declaration_count, 7u);
  const XQueryPrologDecl *d = query->declarations;
  EXPECT_EQ(d[0].kind, XQ_DECL_NAMESPACE);
  EXPECT_STREQ(d[0].name, "p");
  EXPECT_STREQ(d[0].uri, "urn:a''b");
  EXPECT_EQ(d[1].kind, XQ_DECL_DEFAULT_ELEMENT_NAMESPACE);
  EXPECT_STREQ(d[1].uri, "urn:d");
  EXPECT_EQ(d[2].kind, XQ_DECL_DEFAULT_ELEMENT_NAMESPACE);
  EXPECT_EQ(d[2].uri, nullptr);
  EXPECT_EQ(d[3].kind, XQ_DECL_NO_EFFECT);
  EXPECT_EQ(d[4].kind, XQ_DECL_VARIABLE);
  EXPECT_STREQ(d[4].name, "v");
  EXPECT_EQ(tree(d[4].expression), xpath_tree("1 + 1"));
  EXPECT_EQ(d[4].external, 0u);
  EXPECT_STREQ(d[5].name, "e");
  EXPECT_EQ(d[5].external, 1u);
  EXPECT_EQ(d[5].expression, nullptr);
  EXPECT_EQ(d[6].kind, XQ_DECL_FUNCTION);
  EXPECT_STREQ(d[6].name, "p:f");
  EXPECT_STREQ(d[6].parameters, "a\x01" "b");
  EXPECT_EQ(d[6].arity, 2u);
  EXPECT_EQ(tree(d[6].expression), xpath_tree("concat($a, $b)"));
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
  text += ") { 1 }; f()";
  ASSERT_GT(joined.size(), 255u);
  auto query = compile(text);
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(query->declarations[0].arity, static_cast<uint64_t>(count));
  EXPECT_EQ(std::string(query->declarations[0].parameters), joined);
}

TEST(XQueryParse, AssignmentDirectlyAfterAVariableName) {
  const char *texts[] = {"let $x:=1 return $x", "declare variable $x:=1; $x",
                         "for $x in (1) group by $k:=$x return $k", "let $x as xs:integer:=1 return $x"};
  for (const char *text : texts) EXPECT_NE(compile(text), nullptr) << text;
  auto query = compile("let $x:=1 return $x");
  ASSERT_NE(query, nullptr);
  EXPECT_STREQ(query->clauses[0].variable, "x");
  // A prefixed name keeps its colon.
  auto prefixed = compile("let $p:x := 1 return $p:x");
  ASSERT_NE(prefixed, nullptr);
  EXPECT_STREQ(prefixed->clauses[0].variable, "p:x");
}

TEST(XQueryParse, ForAndLetBindings) {
  auto query = compile("for $x in (1, 2), $y in (\"a\", \"b\") let $a := 1, $b := 2 for $z at $i in //a return $z");
  ASSERT_NE(query, nullptr);
  ASSERT_EQ(query->clause_count, 5u);
  const XQueryClause *c = query->clauses;
  const struct {
    uint32_t kind;
    const char *variable;
    const char *expression;
  } expected[] = {{XQ_CLAUSE_FOR, "x", "(1, 2)"},
                  {XQ_CLAUSE_FOR, "y", "(\"a\", \"b\")"},
                  {XQ_CLAUSE_LET, "a", "1"},
                  {XQ_CLAUSE_LET, "b", "2"},
                  {XQ_CLAUSE_FOR, "z", "//a"}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(c[i].kind, expected[i].kind) << i;
    EXPECT_STREQ(c[i].variable, expected[i].variable) << i;
    EXPECT_EQ(tree(c[i].expression), xpath_tree(expected[i].expression)) << i;
  }
  EXPECT_EQ(c[0].position_variable, nullptr);
  EXPECT_STREQ(c[4].position_variable, "i");
}

TEST(XQueryParse, WhereSlotsAroundGroupBy) {
  auto query = compile(
      "for $x in //a where $x > 1 where $x > 2 group by $k return $k");
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(tree(query->where_before_group), xpath_tree("$x > 1"));
  EXPECT_EQ(query->where_after_group, nullptr);
  ASSERT_EQ(query->group_key_count, 1u);
  EXPECT_STREQ(query->group_names[0], "k");
  EXPECT_EQ(tree(query->group_keys[0]), xpath_tree("$k"));

  auto both = compile("for $x in //a where $x > 1 group by $k := $x/@t where count($x) > 1 return $k");
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(tree(both->where_before_group), xpath_tree("$x > 1"));
  EXPECT_EQ(tree(both->where_after_group), xpath_tree("count($x) > 1"));
  EXPECT_EQ(tree(both->group_keys[0]), xpath_tree("$x/@t"));
  // A rejected second condition still fails the query.
  EXPECT_EQ(compile("for $x in //a where 1 where 1 + return $x"), nullptr);
}

TEST(XQueryParse, SeveralGroupingKeysWithExpressions) {
  auto query = compile("for $x in //a group by $a := $x/@a, $b as xs:string := $x/@b collation 'c', $c return $a");
  ASSERT_NE(query, nullptr);
  ASSERT_EQ(query->group_key_count, 3u);
  EXPECT_STREQ(query->group_names[1], "b");
  EXPECT_EQ(tree(query->group_keys[0]), xpath_tree("$x/@a"));
  EXPECT_EQ(tree(query->group_keys[1]), xpath_tree("$x/@b"));
  EXPECT_EQ(tree(query->group_keys[2]), xpath_tree("$c"));
}

TEST(XQueryParse, OrderKeysAndOrdinals) {
  auto query = compile("for $x in //a order by $a descending empty least, $b order by $c ascending empty greatest return $x");
  ASSERT_NE(query, nullptr);
  ASSERT_EQ(query->order_key_count, 3u);
  const XQueryOrderSpec *k = query->order_keys;
  const struct {
    const char *key;
    int descending, empty_least;
    uint64_t ordinal;
  } expected[] = {{"$a", 1, 1, 0}, {"$b", 0, 0, 0}, {"$c", 0, 0, 1}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(tree(k[i].key), xpath_tree(expected[i].key)) << i;
    EXPECT_EQ(k[i].descending, expected[i].descending) << i;
    EXPECT_EQ(k[i].empty_least, expected[i].empty_least) << i;
    EXPECT_EQ(k[i].clause_ordinal, expected[i].ordinal) << i;
  }
}

TEST(XQueryParse, DirectionWordBeforeTheNextOrderKey) {
  auto query = compile("for $x in //a order by count($x) descending, $x ascending,$y return $x");
  ASSERT_NE(query, nullptr);
  ASSERT_EQ(query->order_key_count, 3u);
  EXPECT_EQ(tree(query->order_keys[0].key), xpath_tree("count($x)"));
  EXPECT_EQ(query->order_keys[0].descending, 1);
  EXPECT_EQ(tree(query->order_keys[1].key), xpath_tree("$x"));
  EXPECT_EQ(tree(query->order_keys[2].key), xpath_tree("$y"));
  // Elsewhere a direction word before a comma stays a name.
  auto let = compile("let $a := ($x/descending, 1) return $a");
  ASSERT_NE(let, nullptr);
  EXPECT_EQ(tree(let->clauses[0].expression), xpath_tree("($x/descending, 1)"));
}

TEST(XQueryParse, SpansEndAtStopWordsFollowedBySpace) {
  auto query = compile("for $x in //a where $x/start/title = 'end' return $x/end");
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(tree(query->where_before_group), xpath_tree("$x/start/title = 'end'"));
  EXPECT_EQ(tree(query->return_expression), xpath_tree("$x/end"));
  // A stop word at the very end of a span's text ends it too.
  EXPECT_EQ(compile("for $x in //a where $x = at"), nullptr);
}

TEST(XQueryParse, NestedFlworInABinding) {
  auto query = compile("let $x := (1, 2) let $y := for $z in $x return $z * 2 return $y");
  ASSERT_NE(query, nullptr);
  ASSERT_EQ(query->clause_count, 2u);
  EXPECT_EQ(tree(query->clauses[1].expression), query_tree("for $z in $x return $z * 2"));
  EXPECT_EQ(tree(query->clauses[1].expression), "(flwor (for-clause \"z\" $x) (* $z 2))");
  EXPECT_EQ(tree(query->return_expression), xpath_tree("$y"));
}

TEST(XQueryParse, WindowClause) {
  auto query = compile(
      "for sliding window $w in (1, 2, 3) start $s at $sp when $s > 0 end $e at $ep when $ep - $sp = 1 return $w");
  ASSERT_NE(query, nullptr);
  ASSERT_EQ(query->clause_count, 1u);
  const XQueryClause &w = query->clauses[0];
  EXPECT_EQ(w.kind, XQ_CLAUSE_WINDOW);
  EXPECT_EQ(w.sliding, 1u);
  EXPECT_STREQ(w.window_variable, "w");
  EXPECT_EQ(tree(w.input), xpath_tree("(1, 2, 3)"));
  EXPECT_STREQ(w.start_variable, "s");
  EXPECT_STREQ(w.start_position_variable, "sp");
  EXPECT_EQ(tree(w.start_condition), xpath_tree("$s > 0"));
  EXPECT_STREQ(w.end_variable, "e");
  EXPECT_STREQ(w.end_position_variable, "ep");
  EXPECT_EQ(tree(w.end_condition), xpath_tree("$ep - $sp = 1"));
  auto tumbling = compile("for tumbling window $w in //a start return $w");
  ASSERT_NE(tumbling, nullptr);
  EXPECT_EQ(tumbling->clauses[0].sliding, 0u);
  EXPECT_EQ(tumbling->clauses[0].start_variable, nullptr);
  EXPECT_EQ(tumbling->clauses[0].end_condition, nullptr);
}

TEST(XQueryParse, WrapperElementAroundAnOrderingFlwor) {
  auto query = compile("declare variable $v := 1; <r>{ for $x in //a order by $x return $x }</r>");
  ASSERT_NE(query, nullptr);
  EXPECT_STREQ(query->wrapper_name, "r");
  EXPECT_EQ(query->clause_count, 1u);
  EXPECT_EQ(query->declaration_count, 1u);
  EXPECT_EQ(query->order_key_count, 1u);
  EXPECT_EQ(tree(query->return_expression), xpath_tree("$x"));

  auto grouped = compile("<out>{ for $x in //a group by $k := $x/@t return <g>{ $k }</g> }</out>");
  ASSERT_NE(grouped, nullptr);
  EXPECT_STREQ(grouped->wrapper_name, "out");
  EXPECT_EQ(tree(grouped->return_expression), xpath_tree("(element g { ($k) })"));

  // Without ordering or grouping, or with an attribute on the wrapper, the
  // whole body is one plain expression through the constructor rewrite.
  const struct {
    const char *query;
    const char *xpath;
  } plain[] = {
      {"<r>{ for $x in //a return $x }</r>", "(element r { (for $x in //a return $x) })"},
      {"<r a='1'>{ for $x in //a return $x }</r>", "(element r { attribute a { '1' }, (for $x in //a return $x) })"},
  };
  for (const auto &c : plain) {
    auto compiled = compile(c.query);
    ASSERT_NE(compiled, nullptr) << c.query;
    EXPECT_EQ(compiled->wrapper_name, nullptr);
    EXPECT_EQ(compiled->clause_count, 0u);
    EXPECT_EQ(tree(compiled->return_expression), query_tree(c.xpath)) << c.query;
  }
  auto attributed = compile("<r a='1'>{ for $x in //a order by $x return $x }</r>");
  if (attributed) {
    EXPECT_EQ(attributed->wrapper_name, nullptr);
  }
}

TEST(XQueryParse, DeepNestingGivesNull) {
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
  std::string wrapped = "<r>{ for $x in " + enclosed + " order by $x return $x }</r>";
  EXPECT_EQ(compile(wrapped), nullptr);
}

}  // namespace
