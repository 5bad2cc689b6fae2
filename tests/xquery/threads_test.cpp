// One compiled query evaluated on several threads at once, each over its
// own document. The ThreadSanitizer build runs this file on its own.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "eval_fixture.h"

namespace {

TEST(XQueryThreads, OneQueryOnSeveralThreads) {
  auto query = xqtest::compile(
      "declare function local:twice($n) { $n * 2 };\n"
      "<r>{ for $a in //a group by $t := string($a/@t) order by count($a) descending, $t "
      "return <g t='{$t}'>{ local:twice(count($a)) }</g> }</r>");
  ASSERT_TRUE(query);
  constexpr int kThreads = 4;
  std::vector<std::string> got(kThreads), expected(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Thread t's document has t + 1 items of type "x" and 2 of type "y".
    std::string xml = "<d>";
    for (int i = 0; i <= t; ++i) xml += "<a t='x'/>";
    xml += "<a t='y'/><a t='y'/></d>";
    // Groups by descending size, ties by type: "y" leads only on thread 0.
    std::string x = "<g t=\"x\">" + std::to_string(2 * (t + 1)) + "</g>", y = "<g t=\"y\">4</g>";
    expected[t] = "[<r>" + (t == 0 ? y + x : x + y) + "</r>]";
    threads.emplace_back([&, t, xml] {
      auto doc = xqtest::parse(xml);
      for (int round = 0; round < 50; ++round) {
        QuorvelXPathResult *result = quorvel_xquery_eval(query.get(), doc.get(), nullptr);
        std::string described = xqtest::describe_result(result);
        quorvel_xpath_result_free(result);
        if (round == 0) {
          got[t] = described;
        } else if (described != got[t]) {
          got[t] = "round " + std::to_string(round) + " differs: " + described;
          break;
        }
      }
    });
  }
  for (std::thread &thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(got[t], expected[t]) << t;
}

}  // namespace
