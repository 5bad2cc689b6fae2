// Namespace nodes belong to the element whose namespace axis reached them:
// elements that inherit one declaration each have a namespace node of
// their own for it, so unions keep them apart, positional predicates pick
// one per element, and each node's parent is its own element. libxml2 is
// the oracle; the tree-walker and the compiled machine are both compared.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "eval_fixture.h"
#include "xpath/vm/bytecode_format.h"

// GCC 12 reports a false -Wrestrict overlap in std::string concatenation
// once the oracle's helpers are inlined here.
#pragma GCC diagnostic ignored "-Wrestrict"
#include "libxml2_oracle.h"

namespace {

#if QUORVEL_HAVE_LIBXML2

const char *const kDocuments[] = {
    "<r xmlns:p='u1' xmlns:q='u2'><a/><a/><a xmlns:z='u3'/></r>",
    "<r xmlns='d' xmlns:p='u1'><a xmlns:p='u9'><a/></a><b><a xmlns:q='u2'/></b></r>",
    "<r><a/><b xmlns:p='u1'><a/><a xmlns:p='u2'/></b></r>",
};

const char *const kExpressions[] = {
    "count(//a/namespace::*)",
    "count(//a/namespace::*[1])",
    "count(//a/namespace::*[2])",
    "count(//a/namespace::*[3])",
    "count(//a/namespace::*[last()])",
    "count(//a/namespace::*[position() = 2])",
    "count(//a/namespace::*[position() > 1])",
    "count(//a/namespace::p)",
    "count(//*/namespace::p)",
    "count(//namespace::*)",
    "count((//a)[1]/namespace::* | (//a)[2]/namespace::*)",
    "count(//a/namespace::* | //a/namespace::*)",
    "count(//a/namespace::*/..)",
    "count(//a/namespace::p/..)",
    "count(//a/namespace::*[. = 'u1'])",
    "count(//a/namespace::*[. = 'u1']/parent::a)",
    "count(//a[namespace::p = 'u1'])",
    "count(//*[count(namespace::*) = 3])",
    "count((//a/namespace::*)[2])",
    "string((//a)[last()]/namespace::p)",
};

TEST(NamespaceNodeOwners, EachElementHasItsOwnLikeLibxml2) {
  int machine_runs = 0;
  for (const char *xml : kDocuments) {
    evaltest::DocPtr doc = xptest::parse(xml);
    ASSERT_NE(doc, nullptr) << xml;
    xporacle::Oracle oracle(xml);
    ASSERT_NE(oracle.ctx, nullptr) << xml;
    for (const char *expression : kExpressions) {
      std::string want;
      ASSERT_TRUE(oracle.answer(expression, &want)) << expression;
      evaltest::Evaluator walker(doc.get());
      xptest::ResultPtr walked = walker.run(expression);
      std::string got = xporacle::own_answer(walked.get());
      if (got != want) ADD_FAILURE() << expression << " over " << xml << "\n  libxml2: " << want << "\n  walker: " << got;
      std::string ran;
      if (!xporacle::machine_answer(doc.get(), expression, &ran)) continue;  // handed over to the tree-walker
      ++machine_runs;
      if (ran != want) ADD_FAILURE() << expression << " over " << xml << "\n  libxml2: " << want << "\n  machine: " << ran;
    }
  }
  EXPECT_GT(machine_runs, 0);
}

#else

TEST(NamespaceNodeOwners, EachElementHasItsOwnLikeLibxml2) { GTEST_SKIP() << "libxml2 development files are not installed"; }

#endif

}  // namespace
