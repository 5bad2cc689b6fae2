// A transform to text run under every allocation failure: each run either
// gives the whole expected text or NULL, never a part of it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/alloc_failure.h"
#include "xslt_fixture.h"

namespace xslttest {

inline void expect_whole_text_or_null(const XsltPtr &xslt, QuorvelDocument *doc, const std::string &expected,
                                      long min_points) {
  long nulls = 0;
  long points = qvtest::run_with_alloc_failures([&](long) {
    char *text = quorvel_xslt_apply_string(xslt.get(), doc);
    if (text) {
      EXPECT_EQ(std::string(text), expected);
    } else {
      ++nulls;
    }
    quorvel_free_string(text);
  });
  EXPECT_GT(points, min_points);
  EXPECT_GT(nulls, 0);
}

}  // namespace xslttest
