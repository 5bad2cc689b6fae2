// Helpers of the tests of the XPath 2.0-3.1 forms: evaluating through the
// public entry point and describing a result as one text.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "quorvel.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"
#include "xpath_fixture.h"

namespace formstest {

// A node-set result as its items' string values joined by '|' (each carrier
// shown with its whole text, so types are visible: "\x03N2" reads "N2"),
// any other result as its string value; "NULL: message" on failure.
inline std::string show(QuorvelDocument *doc, QuorvelXPathResult *result) {
  if (result == nullptr) {
    // Evaluation errors are in the document, syntax errors of the one-shot
    // entries with bindings in the thread's last error.
    const char *message = quorvel_document_last_error(doc);
    if (message == nullptr || message[0] == '\0') message = quorvel_last_error();
    return std::string("NULL: ") + (message != nullptr ? message : "");
  }
  std::string out;
  if (result->kind == QUORVEL_XPATH_NODESET) {
    const XPathNodeArray *nodes = result->value.nodes;
    for (uint64_t i = 0; nodes != nullptr && i < nodes->count; ++i) {
      if (i > 0) out += '|';
      QuorvelNode *item = nodes->items[i];
      std::string text = xptest::take(op_node_raw_text(item));
      if (!text.empty() && text[0] == '\x03') text.erase(0, 1);
      if (item->kind == QUORVEL_NODE_ELEMENT) {
        text.assign(1, '<');
        text.append(quorvel_element_name(quorvel_node_as_element(item)));
        text.push_back('>');
      }
      out += text;
    }
  } else {
    out = xptest::take(quorvel_xpath_result_string(result));
  }
  quorvel_xpath_result_free(result);
  return out;
}

// The answer of strict XPath 3.1 (version 31) at the document node.
inline std::string eval(QuorvelDocument *doc, const char *expression, QuorvelXPathVariableSet *vars = nullptr) {
  QuorvelXPathCompiled *compiled = quorvel_xpath_compile_versioned(expression, 31, nullptr);
  if (compiled == nullptr) return show(doc, nullptr);
  std::string out = show(doc, quorvel_xpath_compiled_eval_vars(compiled, doc, nullptr, vars));
  quorvel_xpath_compiled_free(compiled);
  return out;
}

struct Case {
  const char *expression;
  const char *expected;
};

}  // namespace formstest
