// Helpers for the query evaluation tests: documents, evaluation and the
// result written as one comparable text.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "query_fixture.h"
#include "quorvel.h"

namespace xqtest {

struct DocumentDeleter {
  void operator()(QuorvelDocument *doc) const { quorvel_document_free(doc); }
};
using Document = std::unique_ptr<QuorvelDocument, DocumentDeleter>;

inline Document parse(std::string_view xml) { return Document(quorvel_parse_string(xml.data(), xml.size(), nullptr)); }

// "NULL"; "bool:true"; "number:2"; "string:text"; or the items of a node
// set between brackets, separated by "|": elements as their markup, other
// items as their value text.
inline std::string describe_result(const QuorvelXPathResult *result) {
  if (!result) return "NULL";
  std::string out;
  switch (quorvel_xpath_result_type(result)) {
    case QUORVEL_XPATH_BOOLEAN:
      return std::string("bool:") + (quorvel_xpath_result_boolean(result) ? "true" : "false");
    case QUORVEL_XPATH_NUMBER:
    case QUORVEL_XPATH_STRING: {
      char *text = quorvel_xpath_result_string(result);
      out = (quorvel_xpath_result_type(result) == QUORVEL_XPATH_NUMBER ? "number:" : "string:") +
            std::string(text ? text : "(null)");
      quorvel_free_string(text);
      return out;
    }
    default:
      break;
  }
  size_t count = quorvel_xpath_result_count(result);
  std::vector<QuorvelNode *> nodes(count + 1);
  std::vector<int> classes(count + 1);
  quorvel_xpath_result_get_nodes_ex(result, nodes.data(), classes.data(), count);
  out.push_back('[');
  for (size_t i = 0; i < count; ++i) {
    if (i) out += "|";
    if (classes[i] == 0) {
      char *markup = quorvel_element_serialize(reinterpret_cast<QuorvelElement *>(nodes[i]), nullptr);
      out += markup ? markup : "(null)";
      quorvel_free_string(markup);
    } else {
      const char *value = quorvel_xpath_result_node_value(result, i);
      out += value ? value : "(null)";
    }
  }
  out.push_back(']');
  return out;
}

// Compiles and evaluates the query against the document (at its root
// element) with the external values; the described result.
inline std::string run(QuorvelDocument *doc, std::string_view text, std::vector<const char *> names = {},
                       std::vector<const char *> values = {}) {
  Query query = compile(text);
  if (!query) return "COMPILE FAILED";
  QuorvelXPathResult *result =
      names.empty() ? quorvel_xquery_eval(query.get(), doc, nullptr)
                    : quorvel_xquery_eval_params(query.get(), doc, nullptr, names.data(), values.data(), names.size());
  std::string described = describe_result(result);
  quorvel_xpath_result_free(result);
  return described;
}

}  // namespace xqtest
