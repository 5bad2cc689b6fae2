// The arguments of the node accessors (has-children, nilled, document-uri:
// a single node or the empty sequence, the context item when absent) and of
// innermost and outermost (nodes): never atomic values.
#include <gtest/gtest.h>

#include <string>

#include "item_listing.h"

namespace {

using qvtest::EvalDoc;
using qvtest::items;

using Case = qvtest::ItemCase;

TEST(NodeAccessorArguments, Table) {
  EvalDoc d("<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'><e xsi:nil='true'/>t<f/></r>");
  const Case cases[] = {
      {"has-children(())", "untyped:false"},
      {"has-children(/r)", "untyped:true"},
      {"has-children(/r/f)", "untyped:false"},
      {"/r/has-children()", "B:true"},
      {"count(nilled(()))", "untyped:0"},
      {"count(nilled(/r/text()))", "untyped:0"},
      {"nilled(/r/e)", "untyped:true"},
      {"/r/f/nilled()", "B:false"},
      {"count(document-uri(()))", "untyped:0"},
      {"count(document-uri(/r))", "untyped:0"},
      {"count(/r/e/document-uri())", "untyped:0"},
  };
  for (const Case &c : cases) EXPECT_EQ(items(d, c.expr), c.expected) << c.expr;
  for (const char *e : {"has-children(1)", "has-children((/r, /r))", "nilled(1)", "(1)[nilled()]",
                        "document-uri('x')", "(/r, 1) ! has-children()", "innermost(1)", "outermost((/r, 1))",
                        "has-children(/r/e/@xsi:nil/string())"})
    EXPECT_NE(items(d, e).find("XPTY0004"), std::string::npos) << e << ": " << items(d, e);
}

}  // namespace
