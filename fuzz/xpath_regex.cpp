// XPath regular expressions and number pictures.
//
// Input: a pattern, a zero byte, flags, a zero byte, a subject, a zero
// byte, a replacement (also read as a format-number picture). The pattern
// goes through matches, replace, tokenize and analyze-string; every one
// must fail exactly when the pattern does not compile (or, for all but
// matches, when it matches the empty string), short of a search that runs
// out of steps, and analyze-string must give back the subject's text. The
// replacement is also tried as a number picture: a picture may be refused
// (FODF1310), but reading it must never crash; number_pictures.cpp checks
// the pictures' answers. A field that is not XML text must be refused by
// the variable setter.
#include <cstring>
#include <string>

#include "core/regex/capture_regex.h"
#include "parser/wf/wf_chars.h"
#include "fuzz_check.h"

namespace {

std::string field(const std::string &rest, size_t *start) {
  if (*start > rest.size()) return std::string();
  size_t stop = rest.find('\0', *start);
  if (stop == std::string::npos) stop = rest.size();
  std::string out = rest.substr(*start, stop - *start);
  *start = stop + 1;
  return out;
}

// A failure that the pattern alone does not explain: a search that ran
// out of steps.
bool too_costly() {
  const char *message = quorvel_last_error();
  return message != nullptr && std::strstr(message, "step limit") != nullptr;
}

// The string value of the result, or NULL text for a failure.
bool eval(QuorvelDocument *doc, QuorvelXPathVariableSet *vars, const char *expr, std::string *out) {
  QuorvelXPathResult *r = quorvel_xpath_eval_with_vars(doc, expr, vars);
  if (r == nullptr) return false;
  char *text = quorvel_xpath_result_string(r);
  if (text != nullptr) *out = text;
  quorvel_free_string(text);
  quorvel_xpath_result_free(r);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 2048) return 0;  // long inputs only repeat shorter findings, slowly
  qvfuzz::Input in(data, size);
  std::string rest(in.rest());
  size_t at = 0;
  std::string pattern = field(rest, &at), flags = field(rest, &at), subject = field(rest, &at),
              replacement = field(rest, &at);
  qv::CaptureRegex regex;
  const bool compiled = regex.compile(pattern.c_str(), flags.c_str()) == qv::RegexCompileStatus::kOk;
  const bool valid = compiled && !regex.matches_empty();

  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string("<r/>", 4, &status);
  QuorvelXPathVariableSet *vars = quorvel_xpath_variable_set_new();
  if (doc == nullptr || vars == nullptr) qvfuzz::fail("setup");
  // A string variable takes XML text only: the setter refuses anything
  // else, exactly then, and such an input goes no further.
  const struct {
    const char *name;
    const std::string &text;
  } bindings[] = {{"p", pattern}, {"f", flags}, {"s", subject}, {"r", replacement}};
  bool bound = true;
  for (const auto &b : bindings) {
    const bool xml_text = qv::wf_first_illegal_char(b.text.data(), b.text.size()) == b.text.size();
    const QuorvelStatus status = quorvel_xpath_variable_set_string(vars, b.name, b.text.c_str());
    if (xml_text != (status == QUORVEL_OK) && status != QUORVEL_ERROR_MEMORY)
      qvfuzz::fail("the string setter's verdict is not the XML character check's", b.text);
    bound = bound && status == QUORVEL_OK;
  }
  if (!bound) {
    quorvel_xpath_variable_set_free(vars);
    quorvel_document_free(doc);
    return 0;
  }
  std::string out;
  auto agrees = [](bool answered, bool expected) { return answered == expected || (expected && too_costly()); };
  if (!agrees(eval(doc, vars, "matches($s, $p, $f)", &out), compiled))
    qvfuzz::fail("matches and the compile disagree", pattern);
  if (!agrees(eval(doc, vars, "count(tokenize($s, $p, $f))", &out), valid))
    qvfuzz::fail("tokenize and the compile disagree", pattern);
  out = subject;
  if (!agrees(eval(doc, vars, "string(analyze-string($s, $p, $f))", &out), valid))
    qvfuzz::fail("analyze-string and the compile disagree", pattern);
  if (valid && out != subject) qvfuzz::fail("analyze-string lost text", pattern + " / " + subject);
  bool replaced = eval(doc, vars, "replace($s, $p, $r, $f)", &out);
  if (replaced && !valid) qvfuzz::fail("replace accepted an invalid pattern", pattern);
  for (const char *expr : {"format-number(1234567.891, $r)", "format-number(-1e300, $r)", "format-number(0.5, $r)",
                           "format-integer(1999, $r)", "format-integer(-1e20, $r)"})
    eval(doc, vars, expr, &out);
  quorvel_xpath_variable_set_free(vars);
  quorvel_document_free(doc);
  return 0;
}
