// A copied suite case checked against its expected result: the stylesheet,
// source document and expected output under one name in a folder.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "markup_normalise.h"
#include "xsltproc_oracle.h"

namespace xslttest {

inline void expect_suite_case(const std::string &folder, const char *name) {
  std::string actual = library_result(folder + name + ".xsl", folder + name + ".xml", folder);
  std::string error;
  auto want = normalised_markup(read_text_file(folder + name + ".out"), false);
  auto got = normalised_markup(actual, false, &error);
  ASSERT_FALSE(want.empty()) << name;
  EXPECT_EQ(markup_differences(want, got), "") << name << ": " << actual << error;
}

}  // namespace xslttest
