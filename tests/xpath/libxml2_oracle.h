// libxml2 as the XPath 1.0 oracle of the tests: its answer and this
// library's, each reduced to comparable text (the kind, then the value;
// node sets by count and by each node's kind, name and string value).
#pragma once

#if QUORVEL_HAVE_LIBXML2

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "eval_fixture.h"
#include "xpath/vm/bytecode_format.h"
#include "xpath/values/number_text.h"

namespace xporacle {

// An answer reduced to comparable text: the kind, then the value.
inline std::string number_text(double value) {
  if (std::isnan(value)) return "NaN";
  char *text = xpath_number_to_string(value);
  std::string out = text != nullptr ? text : "<null>";
  std::free(text);
  return out;
}

inline std::string oracle_node(xmlNodePtr node) {
  std::string kind, name;
  switch (node->type) {
    case XML_ELEMENT_NODE: kind = "element"; name = reinterpret_cast<const char *>(node->name); break;
    case XML_ATTRIBUTE_NODE: kind = "attribute"; name = reinterpret_cast<const char *>(node->name); break;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE: kind = "text"; break;
    case XML_COMMENT_NODE: kind = "comment"; break;
    case XML_PI_NODE: kind = "pi"; name = reinterpret_cast<const char *>(node->name); break;
    case XML_DOCUMENT_NODE: kind = "document"; break;
    case XML_NAMESPACE_DECL: {
      auto *ns = reinterpret_cast<xmlNsPtr>(node);
      kind = "namespace";
      name = ns->prefix != nullptr ? reinterpret_cast<const char *>(ns->prefix) : "";
      return kind + ":" + name + "=" + reinterpret_cast<const char *>(ns->href);
    }
    default: kind = "other"; break;
  }
  xmlChar *value = xmlXPathCastNodeToString(node);
  std::string out = kind + ":" + name + "=" + (value != nullptr ? reinterpret_cast<const char *>(value) : "");
  xmlFree(value);
  return out;
}

inline std::string oracle_answer(xmlXPathObjectPtr r) {
  switch (r->type) {
    case XPATH_NODESET: {
      std::string out = "set";
      int count = r->nodesetval != nullptr ? r->nodesetval->nodeNr : 0;
      out += "(" + std::to_string(count) + ")";
      for (int i = 0; i < count; ++i) out += " " + oracle_node(r->nodesetval->nodeTab[i]);
      return out;
    }
    case XPATH_BOOLEAN: return std::string("boolean:") + (r->boolval ? "true" : "false");
    case XPATH_NUMBER: return "number:" + number_text(r->floatval);
    case XPATH_STRING: return std::string("string:") + reinterpret_cast<const char *>(r->stringval);
    default: return "other";
  }
}

inline std::string own_node(QuorvelNode *node) {
  std::string kind, name;
  switch (node->kind) {
    case QUORVEL_NODE_ELEMENT: kind = "element"; name = quorvel_element_name(quorvel_node_as_element(node)); break;
    case QUORVEL_NODE_ATTRIBUTE: kind = "attribute"; name = as_attribute_node(node)->name; break;
    case QUORVEL_NODE_TEXT:
    case QUORVEL_NODE_CDATA: kind = "text"; break;
    case QUORVEL_NODE_COMMENT: kind = "comment"; break;
    case QUORVEL_NODE_PI: kind = "pi"; name = reinterpret_cast<QuorvelPiRecord *>(node)->target; break;
    case QUORVEL_NODE_DOCUMENT: kind = "document"; break;
    case QUORVEL_NODE_NAMESPACE: {
      const char *prefix = as_namespace_node(node)->prefix;
      return std::string("namespace:") + (prefix != nullptr ? prefix : "") + "=" + as_namespace_node(node)->uri;
    }
    default: kind = "other"; break;
  }
  return kind + ":" + name + "=" + xptest::take(get_node_text(node));
}

inline std::string own_answer(const QuorvelXPathResult *r) {
  if (r == nullptr) return "<null>";
  switch (r->kind) {
    case QUORVEL_XPATH_NODESET: {
      const XPathNodeArray *set = r->value.nodes;
      uint64_t count = set != nullptr ? set->count : 0;
      std::string out = "set(" + std::to_string(count) + ")";
      for (uint64_t i = 0; i < count; ++i) out += " " + own_node(set->items[i]);
      return out;
    }
    case QUORVEL_XPATH_BOOLEAN: return std::string("boolean:") + (r->value.boolean ? "true" : "false");
    case QUORVEL_XPATH_NUMBER: return "number:" + number_text(r->value.number);
    case QUORVEL_XPATH_STRING: return std::string("string:") + (r->value.string != nullptr ? r->value.string : "");
    default: return "other";
  }
}

// libxml2's messages about rejected expressions are not wanted here.
inline void quiet(void *, const char *, ...) {}

// libxml2's copy of a document, with an XPath context, quiet about the
// expressions it rejects.
struct Oracle {
  explicit Oracle(const char *xml)
      : doc(xmlReadMemory(xml, static_cast<int>(std::strlen(xml)), nullptr, nullptr, 0)),
        ctx(doc != nullptr ? xmlXPathNewContext(doc) : nullptr) {
    xmlSetGenericErrorFunc(nullptr, quiet);
    xmlSetStructuredErrorFunc(nullptr, [](void *, xmlErrorPtr) {});
  }
  ~Oracle() {
    if (ctx != nullptr) xmlXPathFreeContext(ctx);
    if (doc != nullptr) xmlFreeDoc(doc);
  }
  Oracle(const Oracle &) = delete;
  Oracle &operator=(const Oracle &) = delete;
  // The answer at the document node as text; false when libxml2 rejects
  // the expression.
  bool answer(const char *expression, std::string *out) {
    ctx->node = reinterpret_cast<xmlNodePtr>(doc);
    xmlXPathObjectPtr r = xmlXPathEvalExpression(reinterpret_cast<const xmlChar *>(expression), ctx);
    if (r == nullptr) return false;
    *out = oracle_answer(r);
    xmlXPathFreeObject(r);
    return true;
  }
  xmlDocPtr doc;
  xmlXPathContextPtr ctx;
};

// The compiled machine's answer at the document node as text; false when
// the expression does not compile or the machine hands it over to the
// tree-walker.
inline bool machine_answer(QuorvelDocument *doc, const std::string &expression, std::string *out) {
  evaltest::TreePtr tree = evaltest::parse_expr(expression);
  XPathProgram *program = tree ? quorvel_xpath_compile_ast(tree.get()) : nullptr;
  if (program == nullptr) return false;
  bool ran = false;
  {
    evaltest::Evaluator vm(doc);
    xptest::ResultPtr machine(vm_run(program, &vm.ctx));
    if (machine != nullptr) {
      *out = own_answer(machine.get());
      ran = true;
    }
  }
  quorvel_xpath_bytecode_free(program);
  return ran;
}

}  // namespace xporacle

#endif
