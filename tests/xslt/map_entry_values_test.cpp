// A variable whose content is a lone xsl:map-entry holds a map of that
// one entry, as one whose content is an xsl:map holds that map.
#include <gtest/gtest.h>

#include "transform_run.h"

namespace {

using xslttest::run_out;

TEST(MapEntryValues, LoneEntryMakesASingletonMap) {
  struct Case {
    const char *content;
    const char *select;
    const char *want;
  } cases[] = {
      {"<xsl:map-entry key=\"'a'\" select=\"'greeting'\"/>", "count($v), $v instance of map(*), $v?a", "1 true greeting"},
      {"<xsl:map-entry key=\"string(/d/@k)\" select=\"'x'\"/>", "map:keys($v)", "key"},
      {"<xsl:map><xsl:map-entry key=\"'a'\" select=\"1\"/><xsl:map-entry key=\"'b'\" select=\"2\"/></xsl:map>",
       "map:size($v)", "2"},
      // Keys keep their types: the integer 1 and the string '1' are two keys.
      {"<xsl:map><xsl:map-entry key=\"1\" select=\"'int'\"/><xsl:map-entry key=\"'1'\" select=\"'str'\"/></xsl:map>",
       "map:size($v), $v(1), $v('1'), $v(1.0)", "2 int str int"},
      {"<xsl:map-entry key=\"current-date()\" select=\"'d'\"/>",
       "$v(current-date()), count($v(string(current-date())))", "d 0"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(run_out(std::string("<xsl:variable name=\"v\" as=\"map(*)\">") + c.content +
                          "</xsl:variable><xsl:value-of select=\"" + c.select +
                          "\" xmlns:map=\"http://www.w3.org/2005/xpath-functions/map\"/>",
                      "<d k=\"key\"/>"),
              c.want)
        << c.content;
}

}  // namespace
