// UCA collation URIs with fallback=no (F&O 3.1 §5.3.3): a parameter value
// the collation does not follow exactly makes the URI unknown (FOCH0002);
// the same URI with fallback=yes, or without the parameter, falls back to
// the collation the other parameters give. Every collation-taking function
// reads the URI the same way.
#include <gtest/gtest.h>

#include <string>

#include "item_listing.h"

namespace {

using qvtest::EvalDoc;
using qvtest::items;

constexpr const char *kUca = "http://www.w3.org/2013/collation/UCA?";

// Parameters the collation follows exactly, and parameters it does not.
constexpr const char *kHonoured[] = {
    "strength=primary", "strength=secondary", "strength=3", "lang=en", "lang=en-GB", "alternate=blanked",
    "alternate=non-ignorable", "caseFirst=off", "maxVariable=punct", "numeric=no", "backwards=no",
    "normalization=no", "caseLevel=no", "reorder=", "version=6.2.0", "fallback=yes",
};
constexpr const char *kNotHonoured[] = {
    "strength=extreme", "lang=de", "lang=fr-CA", "caseFirst=upper", "caseFirst=lower", "maxVariable=space",
    "maxVariable=currency", "numeric=yes", "backwards=yes", "normalization=yes", "caseLevel=yes",
    "reorder=Grek", "reorder=digit,Latn", "alternate=sideways", "colour=blue", "fallback=maybe",
};

// The functions that take a collation, each with a call whose answer does
// not depend on the parameters tested.
constexpr const char *kCalls[] = {
    "compare('a', 'a', '%s')",           "contains('ab', 'b', '%s')",       "starts-with('ab', 'a', '%s')",
    "ends-with('ab', 'b', '%s')",        "substring-before('ab', 'b', '%s')", "substring-after('ab', 'a', '%s')",
    "index-of(('a', 'b'), 'b', '%s')",   "distinct-values(('a', 'a'), '%s')", "deep-equal(('a'), ('a'), '%s')",
    "max(('a', 'b'), '%s')",             "min(('a', 'b'), '%s')",           "collation-key('a', '%s') instance of xs:base64Binary",
};

std::string call(const char *pattern, const std::string &uri) {
  std::string text = pattern;
  text.replace(text.find("%s"), 2, uri);
  return text;
}

bool fails_foch0002(const EvalDoc &d, const std::string &expr) {
  return items(d, expr.c_str()).find("FOCH0002") != std::string::npos;
}

TEST(CollationFallback, RefusedFallbackRejectsWhatIsNotFollowed) {
  EvalDoc d("<r/>");
  for (const char *pattern : kCalls) {
    for (const char *parameter : kNotHonoured) {
      const std::string strict = std::string(kUca) + parameter + ";fallback=no";
      const std::string lenient = std::string(kUca) + "fallback=yes;" + parameter;
      EXPECT_TRUE(fails_foch0002(d, call(pattern, strict))) << call(pattern, strict);
      EXPECT_FALSE(fails_foch0002(d, call(pattern, lenient))) << call(pattern, lenient);
    }
    for (const char *parameter : kHonoured) {
      // fallback=no first: the order of the parameters does not matter.
      const std::string strict = std::string(kUca) + "fallback=no&" + parameter;
      EXPECT_FALSE(fails_foch0002(d, call(pattern, strict))) << call(pattern, strict);
    }
  }
}

// The followed parameters keep their meaning with fallback=no.
TEST(CollationFallback, FollowedParametersStillApply) {
  EvalDoc d("<r/>");
  const qvtest::ItemCase cases[] = {
      {"compare('abc', 'ABC', 'http://www.w3.org/2013/collation/UCA?strength=secondary;fallback=no')", "untyped:0"},
      {"starts-with('abc', 'AB', 'http://www.w3.org/2013/collation/UCA?strength=secondary;fallback=no')",
       "untyped:true"},
      {"compare('\xC3\xA9', 'e', 'http://www.w3.org/2013/collation/UCA?strength=primary;fallback=no')", "untyped:0"},
      {"compare('\xC3\xA9', 'e', 'http://www.w3.org/2013/collation/UCA?strength=secondary;fallback=no')",
       "untyped:1"},
      {"compare('a-b', 'ab', 'http://www.w3.org/2013/collation/UCA?alternate=blanked;fallback=no')", "untyped:0"},
      // fallback=yes passes over what it cannot follow and keeps the rest.
      {"compare('abc', 'ABC', 'http://www.w3.org/2013/collation/UCA?caseFirst=upper;strength=secondary')",
       "untyped:0"},
  };
  for (const qvtest::ItemCase &c : cases) EXPECT_EQ(items(d, c.expr), c.expected) << c.expr;
}

}  // namespace
