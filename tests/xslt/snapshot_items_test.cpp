// snapshot() (XSLT 3.0 §20.5.1) of each kind of item: a document node is
// copied whole (its unparsed entities still answer), an attribute comes
// with a pruned copy of its element and ancestors, an element with its
// ancestors only, and atomic values come back as they are. The expected
// values are Saxon-HE's for the same expressions.
#include <gtest/gtest.h>

#include <string>

#include "transform_run.h"

namespace {

constexpr const char *kSource =
    "<!DOCTYPE r [<!NOTATION gif PUBLIC 'gif'>"
    "<!ENTITY pic PUBLIC '-//Q//Picture//EN' 'pic.gif' NDATA gif>]>"
    "<r><a>x</a><a x='1'>y</a></r>";

struct Case {
  const char *expression;
  const char *expected;
};

constexpr Case kCases[] = {
    {"snapshot(.) instance of document-node()", "true"},
    {"count(snapshot(.)), snapshot(.)/*/name(), count(snapshot(.)//a)", "1 r 2"},
    {"snapshot(.) is .", "false"},
    {"snapshot((1, 'a'))", "1 a"},
    {"name(snapshot(//a[2]/@x)), string(snapshot(//a[2]/@x))", "x 1"},
    {"snapshot(//a[2]/@x)/../../name(), count(snapshot(//a[2]/@x)/../preceding-sibling::*)", "r 0"},
    {"count(snapshot(//a[2])/../*)", "1"},
    {"for $d in snapshot(.) return unparsed-entity-public-id('pic', $d)", "-//Q//Picture//EN"},
};

TEST(SnapshotItems, CopyEachKindAsItShould) {
  QUORVEL_REQUIRE_TRANSFORM_FUNCTIONS();
  for (const Case &c : kCases)
    EXPECT_EQ(xslttest::run_out(std::string("<xsl:value-of select=\"") + c.expression + "\"/>", kSource), c.expected)
        << c.expression;
}

}  // namespace
