// The html output method writes an HTML boolean attribute whose value is
// its own name in minimized form (Serialization 3.1 §7.1), ASCII case
// ignored in name and value; other values, other attributes, prefixed
// attributes, elements in a namespace and the xhtml method keep the value.
// The expected results are Saxon-HE's for the same stylesheets.
#include <gtest/gtest.h>

#include <string>

#include "transform_run.h"

namespace {

struct Case {
  const char *method;
  const char *element;
  const char *expected;
};

constexpr Case kCases[] = {
    {"html", "<input type='checkbox' checked='checked'/>", "<input type=\"checkbox\" checked>"},
    {"html", "<Input CHECKED='CHECKED'/>", "<Input CHECKED>"},
    {"html", "<option selected='Selected'>a</option>", "<option selected>a</option>"},
    {"html", "<option selected='x'>a</option>", "<option selected=\"x\">a</option>"},
    {"html", "<input disabled='disabled' readonly='readonly' value='value'/>",
     "<input disabled readonly value=\"value\">"},
    {"html", "<input xmlns:p='urn:p' p:checked='checked'/>", "<input xmlns:p=\"urn:p\" p:checked=\"checked\">"},
    {"html", "<p:input xmlns:p='urn:p' checked='checked'/>", "<p:input xmlns:p=\"urn:p\" checked=\"checked\"></p:input>"},
    {"xhtml", "<input checked='checked'/>", "<input checked=\"checked\" />"},
};

TEST(HtmlBooleanAttributes, MinimizedWhereTheValueIsTheName) {
  for (const Case &c : kCases) {
    const std::string sheet = xslttest::stylesheet(std::string("<xsl:output method='") + c.method +
                                                       "' indent='no'/><xsl:template match='/'><div>" + c.element +
                                                       "</div></xsl:template>",
                                                   "3.0");
    const std::string result = xslttest::apply_text(sheet, "<r/>");
    EXPECT_NE(result.find(c.expected), std::string::npos) << c.element << " -> " << result;
  }
}

}  // namespace
