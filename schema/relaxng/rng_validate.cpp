// Validation entry: the quiet pass from the start pattern, the diagnostic
// pass when it fails, and the summary left in the handle.
#include "core/errors/stack_guard.h"
#include "schema/relaxng/rng_validate.h"

#include "schema/relaxng/rng_derive.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"

namespace qv {
namespace {

// Patterns visited while the alternatives of the start are gathered.
constexpr size_t kMaxStartAlternatives = 1 << 16;

// Follows single-child groups and references from `pattern`; null for an
// undefined reference or after too many references.
const RngPattern *follow(const RngValidateContext &context, const RngPattern *pattern) {
  for (int references = 0; pattern != nullptr;) {
    if (pattern->kind == kRngGroup && pattern->first_child != nullptr && pattern->first_child->next == nullptr) {
      pattern = pattern->first_child;
    } else if (pattern->kind == kRngRef) {
      if (++references > kRngMaxReferenceDepth) return nullptr;
      pattern = rng_resolve(context, pattern->name);
    } else {
      return pattern;
    }
  }
  return nullptr;
}

// The quiet pass from the start pattern. Returns 1 valid, 0 invalid, -1
// when an undefined reference ends the validation.
int quiet_pass(RngValidateContext &context, const RngPattern *start, QuorvelElement *root) {
  const RngPattern *pattern = start;
  for (int references = 0;;) {
    if (pattern->kind == kRngGroup) {
      if (pattern->first_child == nullptr || pattern->first_child->next != nullptr) return 0;
      pattern = pattern->first_child;
    } else if (pattern->kind == kRngRef) {
      if (++references > kRngMaxReferenceDepth) return 0;
      const RngPattern *target = rng_resolve(context, pattern->name);
      if (target == nullptr) {
        context.quiet = false;
        rng_diag(context, kRngErrorInvalid, root, "reference to undefined pattern '%s'", pattern->name);
        return -1;
      }
      pattern = target;
    } else {
      break;
    }
  }
  if (pattern->kind == kRngElement) return rng_element_ok(context, pattern, root) ? 1 : 0;
  if (pattern->kind != kRngChoice) return 0;
  RngElementList alternatives;
  if (!rng_choice_elements(context, pattern, alternatives)) return 0;
  for (size_t i = 0; i < alternatives.size(); ++i) {
    if (!rng_names_match(alternatives[i], root)) continue;
    if (rng_element_ok(context, alternatives[i], root)) return 1;
    rng_clear_latch(context);
  }
  return 0;
}

void set_text(QuorvelRng *handle, const char *text) {
  rt_free(handle->text);
  handle->text = text != nullptr ? rt_strdup(text) : nullptr;
}

}  // namespace

bool rng_choice_elements(const RngValidateContext &context, const RngPattern *choice, RngElementList &out) {
  // The pending alternatives are kept on a stack; a bound on the patterns
  // visited stops references that lead back into the choice.
  GrowableArray<const RngPattern *, 64> pending;
  auto push_alternatives = [&pending](const RngPattern *from) {
    size_t first = pending.size();
    for (const RngPattern *a = from->first_child; a != nullptr; a = a->next)
      if (!pending.push(a)) return false;
    for (size_t i = first, j = pending.size(); i + 1 < j; ++i, --j) {
      const RngPattern *swap = pending[i];
      pending[i] = pending[j - 1];
      pending[j - 1] = swap;
    }
    return true;
  };
  if (!push_alternatives(choice)) return false;
  for (size_t visited = 0; !pending.empty() && visited < kMaxStartAlternatives; ++visited) {
    const RngPattern *alternative = follow(context, pending.back());
    pending.pop();
    if (alternative == nullptr) continue;
    if (alternative->kind == kRngChoice) {
      if (!push_alternatives(alternative)) return false;
    } else if (alternative->kind == kRngElement && !out.push(alternative)) {
      return false;
    }
  }
  return true;
}

void rng_diag(RngValidateContext &context, int32_t kind, QuorvelElement *node, const char *format, ...) {
  char message[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  QuorvelNode *as_node = node != nullptr ? quorvel_element_as_node(node) : nullptr;
  if (!context.quiet) {
    QuorvelRng *handle = context.handle;
    quorvel_diag_emit(&handle->diagnostics, &handle->diagnostic_count, &handle->diagnostic_capacity, kind, as_node,
                      "%s", message);
  }
  if (!context.latch) {
    context.latch = true;
    QuorvelSourcePosition position{};
    if (as_node != nullptr) quorvel_node_source_position(as_node, &position);
    std::snprintf(context.summary, sizeof context.summary, "%d:0: error: %s", static_cast<int>(position.line),
                  message);
  }
}

void rng_clear_latch(RngValidateContext &context) {
  context.latch = false;
  context.summary[0] = '\0';
}

bool rng_enter(RngValidateContext &context, QuorvelElement *element) {
  if (context.nesting >= kRngMaxNesting || !qv::stack_left()) {
    if (!context.nesting_reported) {
      context.nesting_reported = true;
      rng_clear_latch(context);
      rng_diag(context, kRngErrorInvalid, element, "document or grammar nested too deeply to validate");
      rng_abandon(context);
    }
    return false;
  }
  ++context.nesting;
  return true;
}

void rng_abandon(RngValidateContext &context) {
  if (!context.abandoned && context.abandon_summary[0] == '\0') {
    std::memcpy(context.abandon_summary, context.summary, sizeof context.abandon_summary);
  }
  context.abandoned = true;
}

const RngPattern *rng_resolve(const RngValidateContext &context, const char *name) {
  const RngDefine *define = rng_grammar_find(context.grammar, name);
  return define != nullptr ? define->pattern : nullptr;
}

void *rng_scratch_alloc(RngValidateContext &context, size_t size) {
  auto *block = static_cast<RngScratchBlock *>(rt_calloc(1, sizeof(RngScratchBlock) + size));
  if (block == nullptr) return nullptr;
  block->next = context.scratch;
  context.scratch = block;
  return block + 1;
}

int rng_validate_document(QuorvelRng *handle, QuorvelDocument *document) {
  if (handle == nullptr || document == nullptr || handle->grammar == nullptr || handle->grammar->start == nullptr) {
    return 0;
  }
  rt_free(handle->text);
  handle->text = nullptr;
  quorvel_diag_free_all(&handle->diagnostics, &handle->diagnostic_count, &handle->diagnostic_capacity);
  QuorvelElement *root = quorvel_document_root(document);
  if (root == nullptr) {
    set_text(handle, "0:0: error: document has no root element");
    return 0;
  }
  RngValidateContext context{};
  context.grammar = handle->grammar;
  context.handle = handle;
  context.quiet = true;
  // The verdict is the derivative pass's; the matcher decides only when
  // that pass gives up, and runs on a refused document for the reason it
  // finds (the summary when the diagnostic pass records nothing).
  RngDeriveFailure failure;
  int verdict = rng_derive_document(context, handle->grammar->start, root, &failure);
  if (verdict != 1) {
    const int matched = quiet_pass(context, handle->grammar->start, root);
    if (verdict < 0 || matched < 0) verdict = matched;
  }
  // The first message of the quiet pass stands in for the summary when the
  // diagnostic pass finds nothing to record, so a failed validation keeps a
  // reason whenever the matcher gave one.
  char quiet_summary[sizeof context.summary];
  std::memcpy(quiet_summary, context.summary, sizeof quiet_summary);
  bool ids_refused = false;
  if (verdict == 1) {
    context.quiet = false;
    rng_clear_latch(context);
    verdict = rng_check_ids(context, handle->grammar, root);
    ids_refused = verdict == 0;
    if (verdict < 0) std::snprintf(context.summary, sizeof context.summary, "0:0: error: out of memory");
  }
  if (verdict == 0 && !ids_refused) {
    context.quiet = false;
    context.nesting = 0;
    context.nesting_reported = false;
    rng_clear_latch(context);
    rng_diagnose_document(context, root);
    rng_lead_with_refusal(context, handle->grammar, failure);
  }
  while (context.scratch != nullptr) {
    RngScratchBlock *next = context.scratch->next;
    rt_free(context.scratch);
    context.scratch = next;
  }
  if (verdict == 1) return 1;
  if (verdict < 0) {
    set_text(handle, context.summary);
  } else if (handle->diagnostic_count > 0) {
    const QuorvelDiagnostic &first = handle->diagnostics[0];
    char text[512];
    std::snprintf(text, sizeof text, "%d:%d: error: %s", static_cast<int>(first.line), rng_reported_column(first),
                  first.message);
    set_text(handle, text);
  } else if (context.latch) {
    set_text(handle, context.summary);
  } else if (context.abandon_summary[0] != '\0') {
    set_text(handle, context.abandon_summary);
  } else if (quiet_summary[0] != '\0') {
    set_text(handle, quiet_summary);
  }
  if (handle->text == nullptr) {
    // Neither pass singled out a reason: the root is named, so a refused
    // document never goes without a message.
    context.quiet = false;
    rng_clear_latch(context);
    rng_diag(context, kRngErrorInvalid, root, "element \"%s\" does not match the grammar",
             quorvel_element_name(root));
    set_text(handle, context.summary);
  }
  return 0;
}

}  // namespace qv

extern "C" QUORVEL_API int quorvel_rng_validate(QuorvelRng *rng, QuorvelDocument *doc) {
  return qv::rng_validate_document(rng, doc);
}
