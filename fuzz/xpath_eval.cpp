// XPath expressions: compiled, then evaluated over a small document with
// mixed content, namespaces, comments and instructions, in both language
// modes, at the document node and at every element. Every result is read
// through each accessor, so what the evaluator builds is also checked by
// the sanitizers when it is taken apart.
//
// Input: a mode byte (bit 0: XPath 1.0 mode, bit 1: every element as
// context, bit 2: with namespace and variable sets), then the expression.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_check.h"

namespace {

constexpr char kDocument[] =
    "<?xml version='1.0'?><!--top--><r xmlns:p='urn:p' a='1' p:b='x'>"
    "<a id='1'>x<!--c-->y</a><p:a id='2'>12.5</p:a><?pi data?>"
    "<b><c d='P1Y' e='2024-02-29'>text</c><c/></b>tail</r>";

char *echo(char **args, unsigned count, void *) {
  std::string joined;
  for (unsigned i = 0; i < count; ++i) joined += args[i];
  return strdup(joined.c_str());
}

void read_result(QuorvelXPathResult *result) {
  if (!result) return;
  (void)quorvel_xpath_result_type(result);
  const size_t count = quorvel_xpath_result_count(result);
  for (size_t i = 0; i < count && i < 64; ++i) {
    (void)quorvel_xpath_result_get(result, i);
    (void)quorvel_xpath_result_get_node(result, i);
    (void)quorvel_xpath_result_node_kind(result, i);
    if (const char *name = quorvel_xpath_result_node_name(result, i)) (void)std::strlen(name);
    if (const char *value = quorvel_xpath_result_node_value(result, i)) (void)std::strlen(value);
  }
  (void)quorvel_xpath_result_boolean(result);
  (void)quorvel_xpath_result_number(result);
  quorvel_free_string(quorvel_xpath_result_string(result));
  quorvel_xpath_result_free(result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qvfuzz::Input in(data, size);
  const unsigned mode = in.byte();
  const std::string expression(in.rest());

  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string(kDocument, sizeof kDocument - 1, &status);
  if (!doc) qvfuzz::fail("fixture document did not parse");

  QuorvelXPathCompiled *compiled = quorvel_xpath_compile(expression.c_str());
  if (compiled && std::strcmp(quorvel_xpath_compiled_text(compiled), expression.c_str()) != 0)
    qvfuzz::fail("compiled text differs from the expression", expression);

  read_result(quorvel_xpath_eval_versioned(doc, nullptr, expression.c_str(), (mode & 1) ? 1 : 3, &status));
  if (compiled) {
    read_result(quorvel_xpath_compiled_eval(compiled, doc, nullptr));
    // Every element as the context, then all of them at once.
    QuorvelNode *elements[16];
    size_t n = 0;
    if (QuorvelXPathResult *all = quorvel_xpath_eval(doc, nullptr, "//*")) {
      n = quorvel_xpath_result_count(all);
      if (n > 16) n = 16;
      for (size_t i = 0; i < n; ++i) elements[i] = quorvel_xpath_result_get_node(all, i);
      if (mode & 2)
        for (size_t i = 0; i < n; ++i) read_result(quorvel_xpath_compiled_eval(compiled, doc, elements[i]));
      read_result(quorvel_xpath_compiled_eval_nodeset(doc, elements, n, compiled));
      quorvel_xpath_result_free(all);
    }
    // With bindings: a prefix, three variables and a caller's function. The
    // forms that bind variables must hand the set back as they found it.
    if (mode & 4) {
      const char *pairs[] = {"q", "urn:p"};
      QuorvelXPathNamespaceSet *ns = quorvel_xpath_ns_set_new_from_pairs(pairs, 1);
      QuorvelXPathVariableSet *vars = quorvel_xpath_variable_set_new();
      quorvel_xpath_variable_set_number(vars, "n", 2);
      quorvel_xpath_variable_set_string(vars, "s", "x");
      quorvel_xpath_variable_set_boolean(vars, "x", 1);
      quorvel_xpath_register_function(doc, "uf", echo, nullptr);
      read_result(quorvel_xpath_compiled_eval_ns_vars(compiled, doc, nullptr, ns, vars));
      QuorvelXPathResult *check = quorvel_xpath_eval_with_vars(doc, "concat($n, $s, $x)", vars);
      char *text = quorvel_xpath_result_string(check);
      if (text != nullptr && std::strcmp(text, "2xtrue") != 0) qvfuzz::fail("variables changed by evaluation", text);
      quorvel_free_string(text);
      quorvel_xpath_result_free(check);
      quorvel_xpath_variable_set_free(vars);
      quorvel_xpath_ns_set_free(ns);
    }
    quorvel_xpath_compiled_free(compiled);
  }
  quorvel_document_free(doc);
  return 0;
}
