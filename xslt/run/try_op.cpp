// xsl:try with its xsl:catch clauses: an error raised in the body is caught
// by the first clause whose errors attribute matches its code (a clause
// without one catches every error). While the clause runs the error is
// $err:code (an xs:QName, in the namespace of the W3C codes unless the code
// names its own as Q{uri}local), $err:description (the message), and
// $err:value, $err:module, $err:line-number and $err:column-number (empty).
// A stop asked for by xsl:message terminate="yes" is no error and passes
// through.
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "xpath/values/result.h"
#include "xpath/values/value_carrier.h"
#include "xslt/model/engine.h"

namespace {

constexpr std::string_view kErrorNamespace = "http://www.w3.org/2005/xqt-errors";

// The code a run's message starts with ("CODE: ..." or "Q{uri}local:
// ..."); an empty local part when it starts with none.
struct CaughtCode {
  std::string_view uri = kErrorNamespace;
  std::string_view local;
};

bool code_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.';
}

CaughtCode code_of(std::string_view message) {
  CaughtCode code;
  if (message.starts_with("Q{")) {
    const size_t close = message.find('}');
    if (close == std::string_view::npos) return code;
    code.uri = message.substr(2, close - 2);
    message.remove_prefix(close + 1);
  }
  size_t end = 0;
  while (end < message.size() && code_char(message[end])) ++end;
  if (end > 0 && end < message.size() && message[end] == ':') code.local = message.substr(0, end);
  return code;
}

// Whether one resolved name test ("*", "*:local", "{uri}*", "{uri}local")
// matches the code.
bool test_matches(std::string_view test, const CaughtCode &code) {
  if (test == "*:*") return true;
  if (test.starts_with("*:")) return test.substr(2) == code.local;
  const size_t close = test.find('}');
  if (!test.starts_with('{') || close == std::string_view::npos || test.substr(1, close - 1) != code.uri) return false;
  const std::string_view local = test.substr(close + 1);
  return local == "*" || local == code.local;
}

bool clause_catches(const XsltInstruction *clause, const CaughtCode &code) {
  if (clause->text == nullptr) return true;
  std::string_view tests = clause->text;
  while (!tests.empty()) {
    const size_t space = tests.find(' ');
    if (test_matches(tests.substr(0, space), code)) return true;
    if (space == std::string_view::npos) break;
    tests.remove_prefix(space + 1);
  }
  return false;
}

// The first clause of the try's list that catches the code; NULL when none.
const XsltInstruction *catching_clause(const XsltInstruction *list, const CaughtCode &code) {
  for (const XsltInstruction *in = list; in != nullptr; in = in->next)
    if (in->opcode == kXsltCatch && clause_catches(in, code)) return in;
  return nullptr;
}

bool has_clause(const XsltInstruction *list) {
  for (const XsltInstruction *in = list; in != nullptr; in = in->next)
    if (in->opcode == kXsltCatch) return true;
  return false;
}

// Appends text to an expression as the inside of an XPath string literal
// in apostrophes.
void put_literal_text(char **w, std::string_view text) {
  for (char c : text) {
    if (c == '\'') *(*w)++ = '\'';
    *(*w)++ = c;
  }
}

// $err:code: the code as an xs:QName with the prefix err; the empty
// sequence when the message names none. NULL when memory runs out.
QuorvelXPathResult *code_value(XsltTransformState *state, const CaughtCode &code, QuorvelNode *context) {
  if (code.local.empty()) return xpath_empty_sequence();
  // QName('uri', 'err:local'), each quote possibly doubled.
  const size_t size = 2 * (code.uri.size() + code.local.size()) + 32;
  char *expression = static_cast<char *>(qv::rt_alloc(size));
  if (expression == nullptr) return nullptr;
  char *w = expression;
  std::memcpy(w, "QName('", 7);
  w += 7;
  put_literal_text(&w, code.uri);
  std::memcpy(w, "', 'err:", 8);
  w += 8;
  put_literal_text(&w, code.local);
  std::memcpy(w, "')", 3);
  QuorvelXPathCompiled *compiled = quorvel_xpath_compile(expression);
  qv::rt_free(expression);
  if (compiled == nullptr) return nullptr;
  QuorvelXPathResult *value = xslt_eval(state, compiled, context);
  quorvel_xpath_compiled_free(compiled);
  return value;
}

}  // namespace

QUORVEL_XSLT_HANDLER(op_try) {
  // The body is the try's list up to its first catch. The catch children
  // have no handler of their own, so the whole list runs as the body and
  // the compiled list is never changed: a template that re-enters this
  // try while its body runs finds the catch where it always is.
  const int32_t saved_failed = state->failed;
  char saved_message[kXsltMessageSize];
  std::memcpy(saved_message, state->message, sizeof saved_message);
  state->failed = 0;
  // With a select attribute, its value is the try's (the content is then
  // only the catch clauses).
  int result = instruction->select ? op_sequence(state, instruction, context)
                                   : xslt_exec_instrs(state, instruction->body, context);
  if (!state->failed) {
    state->failed = saved_failed;
    std::memcpy(state->message, saved_message, sizeof saved_message);
    return result;
  }
  if (!has_clause(instruction->body)) return result;
  char message[kXsltMessageSize];
  std::memcpy(message, state->message, sizeof message);
  message[sizeof message - 1] = '\0';
  const CaughtCode code = code_of(message);
  const XsltInstruction *handler = catching_clause(instruction->body, code);
  if (handler == nullptr) return result;  // the error stands
  QuorvelXPathResult *description = xpath_result_new(QUORVEL_XPATH_STRING);
  char *text = qv::rt_strdup(message);
  if (description == nullptr || text == nullptr) {
    xslt_release_value(description);
    qv::rt_free(text);
    return -1;  // the error stands
  }
  description->value.string = text;
  state->failed = 0;
  state->message[0] = '\0';
  XsltVariableBinding *mark = state->variables;
  QuorvelXPathResult *code_item = code_value(state, code, context);
  if (code_item == nullptr) {
    xslt_release_value(description);
    xslt_fail(state, "out of memory while catching an error");
    return -1;
  }
  xslt_push_var(state, "err:code", code_item);
  xslt_push_var(state, "err:description", description);
  for (const char *empty : {"err:value", "err:module", "err:line-number", "err:column-number"})
    xslt_push_var(state, empty, xpath_empty_sequence());
  result = handler->select ? op_sequence(state, handler, context) : xslt_exec_instrs(state, handler->body, context);
  xslt_pop_vars_to(state, mark);
  return result;
}
