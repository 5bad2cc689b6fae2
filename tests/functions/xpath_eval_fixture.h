// A parsed document and helpers that evaluate an expression through the
// public interface and read the result back as text, number or failure.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "quorvel.h"
#include "support/alloc_failure.h"
#include "xpath/eval/binding_sets.h"

namespace qvtest {

// Joins the pieces of an expression (appending in turn keeps g++ 12's
// overlap warning quiet).
inline std::string cat(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (std::string_view piece : pieces) out.append(piece);
  return out;
}

class EvalDoc {
 public:
  explicit EvalDoc(const char *xml) {
    int status = 0;
    doc_ = quorvel_parse_string(xml, std::strlen(xml), &status);
  }
  ~EvalDoc() {
    quorvel_xpath_variable_set_free(vars_);
    quorvel_document_free(doc_);
  }
  EvalDoc(const EvalDoc &) = delete;
  EvalDoc &operator=(const EvalDoc &) = delete;

  QuorvelDocument *doc() const { return doc_; }
  QuorvelElement *root() const { return quorvel_document_root(doc_); }

  // Binds $name, for every later evaluation, to a string of these bytes as
  // they are, past the public setter's check: an expression may hold only
  // XML characters, so this is how bytes that are not UTF-8 or not XML
  // characters still reach the functions, as text made inside the library
  // may.
  void bind_raw_string(const char *name, const std::string &bytes) {
    if (vars_ == nullptr) vars_ = quorvel_xpath_variable_set_new();
    XPathVariableEntry *entry = xpath_variable_set_add(vars_, name, XPATH_VAR_STRING);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(xpath_variable_set_string(entry, bytes.c_str()), 1);
  }

  // The result of the expression, with the variables bound so far, by the
  // rules of strict XPath 3.1: the function library is checked against
  // XPath and XQuery Functions and Operators 3.1 (the default rules would
  // answer XPath 1.0 expressions as XPath 1.0).
  QuorvelXPathResult *eval(const char *expr, QuorvelNode *context = nullptr) const {
    syntax_error_.clear();
    QuorvelXPathCompiled *compiled = quorvel_xpath_compile_versioned(expr, 31, nullptr);
    if (compiled == nullptr) {
      const char *message = quorvel_last_error();
      syntax_error_ = message != nullptr && *message != '\0' ? message : "XPath syntax error";
      return nullptr;
    }
    QuorvelXPathResult *result =
        vars_ != nullptr ? quorvel_xpath_compiled_eval_vars(compiled, doc_, context, vars_)
                         : quorvel_xpath_eval_ns_versioned(doc_, context, expr, nullptr, 31, nullptr);
    quorvel_xpath_compiled_free(compiled);
    return result;
  }

  // The string value of the result; "<null: message>" when it failed.
  std::string str(const char *expr, QuorvelNode *context = nullptr) const {
    QuorvelXPathResult *r = eval(expr, context);
    if (!r) return std::string("<null: ") + error() + ">";
    char *text = quorvel_xpath_result_string(r);
    std::string s = text ? text : "<no memory>";
    quorvel_free_string(text);
    quorvel_xpath_result_free(r);
    return s;
  }
  double num(const char *expr, QuorvelNode *context = nullptr) const {
    QuorvelXPathResult *r = eval(expr, context);
    EXPECT_NE(r, nullptr) << expr << ": " << error();
    double v = quorvel_xpath_result_number(r);
    quorvel_xpath_result_free(r);
    return v;
  }
  // -1 when the evaluation failed.
  int boolean(const char *expr, QuorvelNode *context = nullptr) const {
    QuorvelXPathResult *r = eval(expr, context);
    if (!r) return -1;
    int v = quorvel_xpath_result_boolean(r);
    quorvel_xpath_result_free(r);
    return v;
  }
  // The failure message, or "<succeeded>".
  std::string failure(const char *expr, QuorvelNode *context = nullptr) const {
    QuorvelXPathResult *r = eval(expr, context);
    if (r) {
      quorvel_xpath_result_free(r);
      return "<succeeded>";
    }
    return error();
  }
  std::string error() const {
    if (!syntax_error_.empty()) return syntax_error_;
    const char *e = quorvel_document_last_error(doc_);
    return e ? e : "";
  }

 private:
  QuorvelDocument *doc_ = nullptr;
  QuorvelXPathVariableSet *vars_ = nullptr;
  mutable std::string syntax_error_;  // of the last eval() whose text did not parse
};

// Evaluates the expression with every allocation in turn failing: each run
// either fails or gives the expected string value.
inline void check_eval_under_alloc_failures(const EvalDoc &d, const char *expr, const char *expected) {
  run_with_alloc_failures([&](long) {
    QuorvelXPathResult *r = d.eval(expr);
    if (!r) return;
    char *text = quorvel_xpath_result_string(r);
    if (text) {
      EXPECT_STREQ(text, expected) << expr;
    }
    quorvel_free_string(text);
    quorvel_xpath_result_free(r);
  });
}

}  // namespace qvtest
