// Many more live compiled expressions than the cache has slots: the
// retired trees stay valid while held and go when their last handle does,
// in any order of release.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorvel.h"

namespace {

TEST(ExpressionCacheRetired, ThousandsOfHeldExpressionsReleaseInAnyOrder) {
  QuorvelDocument *doc = quorvel_parse_string("<r/>", 4, nullptr);
  ASSERT_NE(doc, nullptr);
  constexpr int kCount = 3000;
  std::vector<QuorvelXPathCompiled *> compiled;
  for (int i = 0; i < kCount; ++i) {
    std::string text = std::to_string(i);
    text += " + 1";
    compiled.push_back(quorvel_xpath_compile(text.c_str()));
    ASSERT_NE(compiled.back(), nullptr) << i;
  }
  auto value = [&](int i) {
    QuorvelXPathResult *result = quorvel_xpath_compiled_eval(compiled[i], doc, nullptr);
    double number = quorvel_xpath_result_number(result);
    quorvel_xpath_result_free(result);
    return number;
  };
  // Release every third from the front, then check the others, then
  // release the rest from the back.
  for (int i = 0; i < kCount; i += 3) {
    quorvel_xpath_compiled_free(compiled[i]);
    compiled[i] = nullptr;
  }
  for (int i = 1; i < kCount; i += 3) EXPECT_EQ(value(i), i + 1) << i;
  for (int i = kCount - 1; i >= 0; --i) {
    if (compiled[i] && i % 3 == 2) {
      EXPECT_EQ(value(i), i + 1) << i;
    }
    quorvel_xpath_compiled_free(compiled[i]);
  }
  quorvel_document_free(doc);
}

}  // namespace
