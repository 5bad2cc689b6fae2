// Constructor functions and cast/castable over every built-in atomic type
// (XPath 3.1 §3.14.2, §3.18.1; F&O 3.1 §18-19): the operand is atomized
// (nodes, array members), the empty sequence gives the empty sequence (or
// needs `T?` in a cast), more than one item is XPTY0004, and an invalid
// lexical form fails with the cast's own code. Each expression runs through
// the public entry (the bytecode machine first) and through the
// tree-walking evaluator, which must agree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eval_fixture.h"
#include "xpath_fixture.h"

namespace {

using evaltest::Evaluator;

// A type, one valid lexical form and the string value it gives, and an
// invalid lexical form (NULL when every string is valid for the type).
struct TypeRow {
  const char *type;
  const char *lexical;
  const char *value;
  const char *invalid;
};

constexpr TypeRow kTypes[] = {
    {"xs:string", "ab", "ab", nullptr},
    {"xs:normalizedString", "ab", "ab", nullptr},
    {"xs:token", "ab", "ab", nullptr},
    {"xs:language", "en", "en", "e n"},
    {"xs:NMTOKEN", "ab", "ab", "a b"},
    {"xs:Name", "ab", "ab", "1a"},
    {"xs:NCName", "ab", "ab", "a:b"},
    {"xs:ID", "ab", "ab", "a:b"},
    {"xs:IDREF", "ab", "ab", "a b"},
    {"xs:ENTITY", "ab", "ab", "1"},
    {"xs:untypedAtomic", "ab", "ab", nullptr},
    {"xs:anyURI", "http://a/b", "http://a/b", nullptr},
    {"xs:boolean", "true", "true", "yes"},
    {"xs:integer", "12", "12", "1.5"},
    {"xs:decimal", "1.50", "1.5", "1e2"},
    {"xs:double", "1e2", "100", "x"},
    {"xs:float", "0.5", "0.5", "x"},
    {"xs:long", "-5", "-5", "x"},
    {"xs:int", "5", "5", "3000000000"},
    {"xs:short", "5", "5", "40000"},
    {"xs:byte", "5", "5", "200"},
    {"xs:unsignedLong", "5", "5", "-1"},
    {"xs:unsignedInt", "5", "5", "-1"},
    {"xs:unsignedShort", "5", "5", "70000"},
    {"xs:unsignedByte", "5", "5", "256"},
    {"xs:positiveInteger", "5", "5", "0"},
    {"xs:nonNegativeInteger", "0", "0", "-1"},
    {"xs:negativeInteger", "-3", "-3", "0"},
    {"xs:nonPositiveInteger", "0", "0", "1"},
    {"xs:date", "2020-01-02", "2020-01-02", "2020-13-01"},
    {"xs:dateTime", "2020-01-02T03:04:05", "2020-01-02T03:04:05", "2020-01-02"},
    {"xs:time", "03:04:05", "03:04:05", "25:00:00"},
    {"xs:gYear", "2020", "2020", "20"},
    {"xs:gYearMonth", "2020-01", "2020-01", "2020"},
    {"xs:gMonthDay", "--01-02", "--01-02", "--13-01"},
    {"xs:gMonth", "--01", "--01", "--13"},
    {"xs:gDay", "---02", "---02", "---32"},
    {"xs:duration", "P1D", "P1D", "1D"},
    {"xs:yearMonthDuration", "P1Y", "P1Y", "P1D"},
    {"xs:dayTimeDuration", "PT1H", "PT1H", "P1Y"},
    {"xs:hexBinary", "0a", "0A", "0"},
    {"xs:base64Binary", "AQ==", "AQ==", "A"},
    {"xs:QName", "xs:a", "xs:a", "1a"},
};

// "N:value" for a result of N items whose first has that string value,
// "ERR CODE" for a failure with that code ("ERR" where no code is known).
std::string describe(const QuorvelXPathResult *r, const char *code) {
  if (r == nullptr) return code != nullptr && code[0] != '\0' ? std::string("ERR ") + code : "ERR";
  uint64_t count = 1;
  if (r->kind == QUORVEL_XPATH_NODESET) count = r->value.nodes != nullptr ? r->value.nodes->count : 0;
  return std::to_string(count) + ":" + (count > 0 ? xptest::take(xpath_to_string(r)) : "");
}

struct Expected {
  std::string expr;
  std::string answer;
};

// The expressions of one type and what each gives.
std::vector<Expected> cases_of(const TypeRow &t) {
  std::string T = t.type;
  std::string v = std::string("'") + t.lexical + "'";
  std::string one = std::string("1:") + t.value;
  std::vector<Expected> cases = {
      {T + "(())", "0:"},
      {T + "(" + v + ")", one},
      {T + "((" + v + ", " + v + "))", "ERR XPTY0004"},
      {T + "(remove((" + v + ", " + v + ", " + v + "), 1))", "ERR XPTY0004"},
      {T + "([" + v + "])", one},
      {T + "([[], [" + v + "]])", one},
      {T + "([])", "0:"},
      {T + "([" + v + ", " + v + "])", "ERR XPTY0004"},
      {T + "(/r/v)", one},
      {T + "(/r/*)", "ERR XPTY0004"},
      {T + "(/r/none)", "0:"},
      {T + "(map{})", "ERR FOTY0013"},
      {"() cast as " + T, "ERR XPTY0004"},
      {"() cast as " + T + "?", "0:"},
      {"(" + v + ", " + v + ") cast as " + T + "?", "ERR XPTY0004"},
      {"[" + v + "] cast as " + T, one},
      {"/r/v cast as " + T, one},
      {"() castable as " + T, "1:false"},
      {"() castable as " + T + "?", "1:true"},
      {"(" + v + ", " + v + ") castable as " + T + "?", "1:false"},
      {v + " castable as " + T, "1:true"},
  };
  if (t.invalid != nullptr) {
    std::string bad = std::string("'") + t.invalid + "'";
    cases.push_back({T + "(" + bad + ")", "ERR FORG0001"});
    cases.push_back({bad + " cast as " + T, "ERR FORG0001"});
    cases.push_back({bad + " castable as " + T, "1:false"});
  }
  return cases;
}

// The answer without its code: the public entry reports messages only.
std::string without_code(const std::string &answer) { return answer.rfind("ERR", 0) == 0 ? "ERR" : answer; }

// Runs the case through the tree walker (whose code is checked too) and
// through the public entry.
void expect_on_both_paths(QuorvelDocument *doc, Evaluator *tree, const Expected &c) {
  tree->ctx.error_code[0] = '\0';
  xptest::ResultPtr walked = tree->run(c.expr);
  EXPECT_EQ(describe(walked.get(), tree->ctx.error_code), c.answer) << c.expr << " (tree walker)";
  xptest::ResultPtr machine(quorvel_xpath_eval_versioned(doc, nullptr, c.expr.c_str(), 31, nullptr));
  EXPECT_EQ(without_code(describe(machine.get(), nullptr)), without_code(c.answer)) << c.expr << " (machine)";
}

TEST(ConstructorCastOperand, EveryAtomicTypeTable) {
  for (const TypeRow &t : kTypes) {
    std::string lexical = t.lexical;
    xptest::DocPtr doc = xptest::parse("<r><v>" + lexical + "</v><w>" + lexical + "</w></r>");
    ASSERT_NE(doc, nullptr);
    Evaluator tree(doc.get());
    std::vector<Expected> cases = cases_of(t);
    ASSERT_GE(cases.size(), 21u);
    for (const Expected &c : cases) expect_on_both_paths(doc.get(), &tree, c);
  }
}

// Static errors of the cast target and of the constructor's arity: the
// parse or the call check refuses the expression whatever its operand.
TEST(ConstructorCastOperand, StaticErrors) {
  xptest::DocPtr doc = xptest::parse("<r/>");
  const struct {
    const char *expr;
    const char *code;
  } cases[] = {
      {"() cast as xs:NOTATION", "XPST0080"},
      {"() cast as xs:NOTATION?", "XPST0080"},
      {"'x' castable as xs:NOTATION", "XPST0080"},
      {"3 castable as xs:NOTATION", "XPST0080"},
      {"1 cast as xs:anyAtomicType", "XPST0080"},
      {"() castable as xs:anyAtomicType?", "XPST0080"},
      {"'x' castable as node()", "XPST0051"},
      {"'x' cast as attribute()", "XPST0051"},
      {"'x' castable as empty-sequence()", "XPST0051"},
      {"'x' cast as xs:unknown", "XPST0051"},
      {"xs:QName('ncname', 'ncname')", "XPST0017"},
      {"xs:integer(1, 2)", "XPST0017"},
      {"xs:NOTATION('a')", "XPST0017"},
      {"xs:anyAtomicType('a')", "XPST0017"},
  };
  for (const auto &c : cases) {
    xptest::ResultPtr r(quorvel_xpath_eval_versioned(doc.get(), nullptr, c.expr, 31, nullptr));
    EXPECT_EQ(r, nullptr) << c.expr;
    const char *message = quorvel_document_last_error(doc.get());
    EXPECT_EQ(std::string(message != nullptr ? message : "").substr(0, 8), c.code) << c.expr;
  }
}

// xs:QName resolves a prefix against the static context and gives an
// unprefixed name no namespace here; an empty or malformed name is FORG0001
// and an unbound prefix FONS0004. The XPath 1.0 mode keeps its own rules.
TEST(ConstructorCastOperand, QNamesAndVersionOne) {
  xptest::DocPtr doc = xptest::parse("<r/>");
  Evaluator tree(doc.get());
  const Expected cases[] = {
      {"namespace-uri-from-QName(xs:QName('xs:a'))", "1:http://www.w3.org/2001/XMLSchema"},
      {"namespace-uri-from-QName(xs:QName(' a '))", "1:"},
      {"local-name-from-QName(xs:QName(' xs:a '))", "1:a"},
      {"xs:QName('')", "ERR FORG0001"},
      {"xs:QName('a b')", "ERR FORG0001"},
      {"xs:QName('nope:a')", "ERR FONS0004"},
      {"xs:QName(1)", "ERR XPTY0004"},
      {"xs:QName(xs:QName('xs:a')) eq xs:QName('xs:a')", "1:true"},
      {"xs:integer(xs:untypedAtomic('4.5'))", "ERR FORG0001"},
      {"xs:integer(4.5)", "1:4"},
      {"xs:double(xs:untypedAtomic(' 1e1 '))", "1:10"},
  };
  for (const Expected &c : cases) {
    tree.ctx.error_code[0] = '\0';
    xptest::ResultPtr r = tree.run(c.expr);
    EXPECT_EQ(describe(r.get(), tree.ctx.error_code), c.answer) << c.expr;
  }
  // XPath 1.0 has no empty sequence to give: its string() rules stay.
  EXPECT_EQ(evaltest::versioned_answer(doc.get(), "xs:string(/r/none)", 1), "");
}

// A number cast to an integer type keeps within the type's range, and NaN
// or INF has no integer or decimal value: castable answers as the cast
// does, and a double's special values are written exactly.
TEST(ConstructorCastOperand, NumericRangesAndSpecialValues) {
  xptest::DocPtr doc = xptest::parse("<r/>");
  Evaluator tree(doc.get());
  const Expected cases[] = {
      {"127 castable as xs:byte", "1:true"},          {"128 castable as xs:byte", "1:false"},
      {"-129 castable as xs:byte", "1:false"},        {"128 cast as xs:byte", "ERR FORG0001"},
      {"'500' castable as xs:byte", "1:false"},       {"65535 castable as xs:unsignedShort", "1:true"},
      {"-1 castable as xs:unsignedLong", "1:false"},  {"0 castable as xs:positiveInteger", "1:false"},
      {"0 castable as xs:negativeInteger", "1:false"}, {"1 castable as xs:nonPositiveInteger", "1:false"},
      {"2147483648 castable as xs:int", "1:false"},   {"-2147483648 castable as xs:int", "1:true"},
      {"9223372036854775807 cast as xs:long", "1:9223372036854775807"},
      {"9223372036854775808 castable as xs:long", "1:false"},
      {"127.9 cast as xs:byte", "1:127"},              {"xs:float('INF') castable as xs:integer", "1:false"},
      {"xs:double('NaN') castable as xs:integer", "1:false"},
      {"xs:double('-INF') castable as xs:decimal", "1:false"},
      {"xs:double('NaN') castable as xs:double", "1:true"},
      {"xs:double('inf')", "ERR FORG0001"},           {"xs:float('nan')", "ERR FORG0001"},
      {"xs:double('-InF')", "ERR FORG0001"},          {"xs:double('-INF') lt -1e308", "1:true"},
      {"xs:float('NaN')", "1:NaN"},                   {"xs:double('1E3')", "1:1000"},
  };
  for (const Expected &c : cases) expect_on_both_paths(doc.get(), &tree, c);
}

// The value comparisons atomize their operands as the cast does: an array
// gives its members (XPath 3.1 §3.7.2), a map is FOTY0013; fn:QName takes
// strings only.
TEST(ConstructorCastOperand, ValueComparisonsAndQNameArguments) {
  xptest::DocPtr doc = xptest::parse("<r><a>3</a></r>");
  Evaluator tree(doc.get());
  const Expected cases[] = {
      {"[3] eq 3", "1:true"},           {"3 eq [3]", "1:true"},
      {"[3] le [3]", "1:true"},         {"[[], [/r/a]] eq '3'", "1:true"},
      {"[] eq 3", "0:"},                {"[3, 4] eq 3", "ERR XPTY0004"},
      {"map{1:1} eq 1", "ERR FOTY0013"}, {"[map{}] ne 1", "ERR FOTY0013"},
      {"QName(xs:integer('100'), 'person')", "ERR XPTY0004"},
      {"QName('urn:a', 1)", "ERR XPTY0004"},
      {"local-name-from-QName(QName((), 'n'))", "1:n"},
  };
  for (const Expected &c : cases) expect_on_both_paths(doc.get(), &tree, c);
}

}  // namespace
