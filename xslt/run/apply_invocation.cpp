// quorvel_xslt_invoke: a transform started from a named template or in a
// mode, with parameters given as expressions or plain strings and
// xsl:message texts sent to the caller.
#include <cstdint>

#include "core/memory/alloc.h"
#include "core/errors/last_error.h"
#include "xslt/model/apply_internal.h"
#include "xslt/model/engine.h"
#include "xslt/output/secondary_output.h"
#include "xslt/model/xslt_model.h"

namespace {

// The (name, expression) pairs of the parameters: string values become
// string literals (owned here), expressions are borrowed.
class ParamPairs {
 public:
  ParamPairs() = default;
  ParamPairs(const ParamPairs &) = delete;
  ParamPairs &operator=(const ParamPairs &) = delete;
  ~ParamPairs() {
    for (size_t i = 0; i < count_; ++i)
      if (owned_ && owned_[i]) qv::rt_free(pairs_[2 * i + 1]);
    qv::rt_free(pairs_);
    qv::rt_free(owned_);
  }

  // False when a parameter has no name or no value, or memory runs out.
  bool fill(const QuorvelXsltParam *params, size_t count) {
    if (count == 0) return true;
    if (params == nullptr || count > SIZE_MAX / (4 * sizeof(char *))) return false;
    pairs_ = static_cast<char **>(qv::rt_calloc(2 * count + 1, sizeof(char *)));
    owned_ = static_cast<bool *>(qv::rt_calloc(count, sizeof(bool)));
    if (pairs_ == nullptr || owned_ == nullptr) return false;
    count_ = count;
    for (size_t i = 0; i < count; ++i) {
      const QuorvelXsltParam &param = params[i];
      if (param.name == nullptr || param.value == nullptr) return false;
      pairs_[2 * i] = const_cast<char *>(param.name);
      if (param.kind == QUORVEL_XSLT_PARAM_STRING) {
        pairs_[2 * i + 1] = xslt_string_literal(param.value);
        if (pairs_[2 * i + 1] == nullptr) return false;
        owned_[i] = true;
      } else {
        pairs_[2 * i + 1] = const_cast<char *>(param.value);
      }
    }
    return true;
  }

  const char *const *pairs() const { return pairs_; }
  size_t count() const { return count_; }

 private:
  char **pairs_ = nullptr;
  bool *owned_ = nullptr;
  size_t count_ = 0;
};

// The source of a run started from a named template without one.
struct StandInSource {
  QuorvelDocument *document = nullptr;
  StandInSource() = default;
  StandInSource(const StandInSource &) = delete;
  StandInSource &operator=(const StandInSource &) = delete;
  ~StandInSource() { quorvel_document_free(document); }
};

}  // namespace

extern "C" {

QUORVEL_API QuorvelStatus quorvel_xslt_invoke(const QuorvelXslt *xslt, QuorvelDocument *source,
                                              const QuorvelXsltInvocation *how, char **text) {
  if (!text) return QUORVEL_ERROR_NULL;
  *text = nullptr;
  QuorvelXsltInvocation plain{};
  if (!how) how = &plain;
  if (!xslt || (!source && !how->initial_template)) return QUORVEL_ERROR_NULL;
  StandInSource stand_in;
  if (!source) {
    stand_in.document = quorvel_document_create();
    if (!stand_in.document) return QUORVEL_ERROR_MEMORY;
    source = stand_in.document;
  }
  ParamPairs params;
  if (!params.fill(how->params, how->param_count)) {
    qv::set_last_error_message("XSLT parameters: a parameter without a name or value, or no memory");
    return QUORVEL_ERROR_INVALID;
  }
  XsltRunStart start{how->initial_template, how->initial_mode, how->on_message, how->message_user_data};
  XsltSecondaryOutput secondary{};
  if (how->output) {
    secondary.base = how->output->base;
    secondary.writer = how->output->writer;
    secondary.user_data = how->output->user_data;
  }
  *text = apply_string_ex(xslt, source, params.pairs(), params.count(), &secondary, &start);
  return xslt_finish_output(&secondary, *text);
}

}  // extern "C"
