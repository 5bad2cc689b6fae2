// Helpers of the transform engine tests: running a stylesheet over a
// source through the driver, and a recording stand-in for xsl:value-of that
// logs the string value of its select, so that what templates ran, and
// with which values, can be read without the result tree.
#pragma once

#include <memory>
#include <string>

#include "core/records/document.h"
#include "xslt/model/engine.h"
#include "xslt_fixture.h"

namespace xslttest {

struct StateDeleter {
  void operator()(XsltTransformState *state) const { xslt_exec_free(state); }
};
using StatePtr = std::unique_ptr<XsltTransformState, StateDeleter>;

// What the recording value-of wrote in the current run.
inline std::string &value_log() {
  static thread_local std::string log;
  return log;
}

inline int recording_value_of(XsltTransformState *state, const XsltInstruction *in, QuorvelNode *context) {
  QuorvelXPathResult *value = in->select ? xslt_eval(state, in->select, context) : nullptr;
  if (!value) return state->failed ? -1 : 0;
  char *text = quorvel_xpath_result_string(value);
  value_log() += text ? text : "";
  quorvel_free_string(text);
  xslt_release_value(value);
  return 0;
}

// Installs the recording value-of for a scope and clears the log.
class RecordingValueOf {
 public:
  RecordingValueOf() {
    register_ops();
    saved_ = g_ops[kXsltValueOf];
    g_ops[kXsltValueOf] = recording_value_of;
    value_log().clear();
  }
  ~RecordingValueOf() { g_ops[kXsltValueOf] = saved_; }
  RecordingValueOf(const RecordingValueOf &) = delete;
  RecordingValueOf &operator=(const RecordingValueOf &) = delete;

 private:
  XsltOpHandler saved_;
};

// A compiled stylesheet, a source and the finished run over them.
struct TransformRun {
  XsltPtr xslt;
  DocumentPtr source;
  StatePtr state;

  bool ok() const { return state && !state->failed; }
  std::string message() const { return state ? state->message : "<no state>"; }
};

inline TransformRun run_tree(const std::string &sheet, const std::string &source, const char *const *params = nullptr,
                    size_t param_count = 0) {
  TransformRun run;
  run.xslt = parse(sheet);
  run.source = parse_document(source);
  if (!run.xslt || !run.source) return run;
  run.state.reset(transform_doc_ex(run.xslt->stylesheet, run.xslt->document, run.source.get(), 0, params,
                                   param_count));
  return run;
}

// The value log of a tree-mode run of the declarations over the source.
inline std::string logged(const std::string &declarations, const std::string &source,
                          const std::string &version = "1.0") {
  RecordingValueOf recording;
  TransformRun run = run_tree(stylesheet(declarations, version), source);
  if (!run.state) return "<no state>";
  if (run.state->failed) return "<failed: " + run.message() + ">";
  return value_log();
}

// A source of `depth` nested e elements, each opened with `inside` after
// its start tag; parsed with the nesting limit raised to fit.
inline DocumentPtr nested_source(int depth, const std::string &inside = "") {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<e>" + inside;
  for (int i = 0; i < depth; ++i) text += "</e>";
  int saved_depth = quorvel_get_max_depth();
  quorvel_set_max_depth(depth + 10);
  DocumentPtr doc = parse_document(text);
  quorvel_set_max_depth(saved_depth);
  return doc;
}

// Evaluates an expression with the run's remaining bindings (the globals).
inline std::string eval_in(const TransformRun &run, const char *expression) {
  QuorvelXPathCompiled *compiled = quorvel_xpath_compile(expression);
  if (!compiled || !run.state) return "<no expression>";
  QuorvelNode *document_node = quorvel_document_get_node(run.source.get());
  QuorvelXPathResult *result = xslt_eval(run.state.get(), compiled, document_node);
  quorvel_xpath_compiled_free(compiled);
  if (!result) return "<no result>";
  char *text = quorvel_xpath_result_string(result);
  std::string value = text ? text : "";
  quorvel_free_string(text);
  xslt_release_value(result);
  return value;
}

}  // namespace xslttest
