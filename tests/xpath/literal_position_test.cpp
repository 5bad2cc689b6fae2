// Predicates that are number literals ("[1]", "[3]", "[0]", "[1.5]") pick
// the item at that position of the set they filter, alone or chained with
// other predicates, over every axis (reverse axes count from the context
// node), over filtered sets and unions, and over sets of attribute and
// namespace nodes the set owns. A predicate followed by a number is only
// evaluated until it has kept enough items, so the table also has
// predicates that read position() or last() before a number. Each
// expression is evaluated by the tree-walker and the machine and compared
// with libxml2.
// g++ 12 warns falsely about overlapping copies in string concatenation.
#pragma GCC diagnostic ignored "-Wrestrict"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "eval_fixture.h"
#include "xpath/vm/bytecode_format.h"

#include "libxml2_oracle.h"

namespace {

#if QUORVEL_HAVE_LIBXML2

const char *const kDocuments[] = {
    "<r xmlns:p='urn:p' a='1' b='2'><a id='1' k='x'>t<em>one</em><a id='2' xmlns:q='urn:q'>in<em>two</em></a></a>"
    "<b/><b k='y'>3</b><!--c--><n>4</n><v>5</v><a id='3'><em>three</em><b>6</b></a><?pi x?></r>",
    "<doc><p>alpha <b>bold</b> tail</p><p n='2' m='3'><b>1</b><b>2</b><i/></p><list><item v='1'/><item v='2'/>"
    "<item v='3'/></list></doc>",
};

const char *const kSets[] = {
    "//a",     "(//a)",         "//@*",           "(//@*)",     "//a/@*",           "/*/*",
    "//em/ancestor::*", "//em/ancestor-or-self::*", "(//em/ancestor::*)", "//b/preceding-sibling::*",
    "//em/preceding::*", "(//em/preceding::*)", "//text()", "//node()", "(//n | //v | //b)", "//*",
    "//item/@v", "//*[@id or @v]", "(//b)[2]/following::*", "//b/following-sibling::node()",
};

const char *const kPredicates[] = {
    "[1]", "[2]", "[3]", "[0]", "[-1]", "[1.5]", "[100]", "[1][1]", "[2][1]", "[1][2]",
    "[last()][1]", "[@id][1]", "[1][@id]", "[position() > 1][1]", "[2][last()]", "[01]",
    // A predicate before a number stops once it has kept that many items,
    // unless it reads the size.
    "[@id][2]", "[position() != 2][2]", "[position() < last()][2]", "[last() > 2][3]", "[* or @v][3]",
    "[@id or @k][2][1]", "[position() mod 2 = 1][2][1]", "[not(@id)][4]", "[name() != 'x'][last()]",
};

// The expressions of the table: each set with each predicate, as the set
// and as its count; namespace nodes by count only (libxml2 orders them
// otherwise).
std::vector<std::string> expressions() {
  std::vector<std::string> out;
  for (const char *set : kSets)
    for (const char *predicate : kPredicates) {
      std::string expression = std::string(set) + predicate;
      out.push_back(expression);
      out.push_back("count(" + expression + ")");
    }
  for (const char *predicate : kPredicates) {
    out.push_back(std::string("count((//a)[2]/namespace::*") + predicate + ")");
    out.push_back(std::string("count((//*/namespace::*)") + predicate + ")");
  }
  return out;
}

TEST(LiteralPositionPredicates, PickTheItemLibxml2Picks) {
  std::vector<std::string> differences;
  int compared = 0, machine_runs = 0;
  for (const char *xml : kDocuments) {
    evaltest::DocPtr doc = xptest::parse(xml);
    ASSERT_NE(doc, nullptr) << xml;
    xporacle::Oracle oracle(xml);
    ASSERT_NE(oracle.ctx, nullptr) << xml;
    for (const std::string &expression : expressions()) {
      std::string want;
      ASSERT_TRUE(oracle.answer(expression.c_str(), &want)) << expression;
      ++compared;
      evaltest::Evaluator walker(doc.get());
      xptest::ResultPtr walked = walker.run(expression);
      std::string got = xporacle::own_answer(walked.get());
      if (got != want) differences.push_back(expression + "\n  libxml2:     " + want + "\n  tree-walker: " + got);
      std::string ran;
      if (!xporacle::machine_answer(doc.get(), expression, &ran)) continue;  // handed over to the tree-walker
      ++machine_runs;
      if (ran != want) differences.push_back(expression + "\n  libxml2: " + want + "\n  machine: " + ran);
    }
  }
  EXPECT_EQ(compared, 2 * (2 * 20 * 25 + 2 * 25));
  EXPECT_GT(machine_runs, 500);
  for (size_t i = 0; i < differences.size() && i < 40; ++i) ADD_FAILURE() << differences[i];
  EXPECT_EQ(differences.size(), 0u);
}

#else

TEST(LiteralPositionPredicates, PickTheItemLibxml2Picks) { GTEST_SKIP() << "libxml2 development files are not installed"; }

#endif

}  // namespace
