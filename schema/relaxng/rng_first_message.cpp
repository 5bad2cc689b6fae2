// The first message of a refused document comes from the derivative pass,
// which keeps every alternative open. The diagnostic pass follows one
// alternative at a time: when it refused something before the first event
// the derivative pass refused, the document being acceptable up to there,
// it lost its way, and none of its messages is kept; the derivative
// pass's own message then stands alone. Otherwise its messages stay, led
// by one at that event.
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"
#include "schema/relaxng/rng_derive.h"

namespace qv {
namespace {

// Whether some element pattern of the grammar has the name.
bool named_in_grammar(const RngGrammarDef *grammar, const char *name) {
  GrowableArray<const RngPattern *, 64> pending;
  if (grammar->start != nullptr && !pending.push(grammar->start)) return true;
  for (const RngDefine *d = grammar->definitions; d != nullptr; d = d->next)
    if (d->pattern != nullptr && !pending.push(d->pattern)) return true;
  while (!pending.empty()) {
    const RngPattern *chain = pending.back();
    pending.pop();
    for (const RngPattern *p = chain; p != nullptr; p = p->next) {
      if (p->kind == kRngElement && !p->any_name && p->name != nullptr && std::strcmp(p->name, name) == 0) return true;
      // An unknown answer counts as known: "here" claims less than "anywhere".
      if (p->first_child != nullptr && !pending.push(p->first_child)) return true;
    }
  }
  return false;
}

void expected_text(RngDeriveFailure &failure, char *out, size_t size) {
  char names[400];
  names[0] = '\0';
  if (failure.expected.count > 0) {
    char list[380];
    rng_render_quoted_list(failure.expected, "or", list, sizeof list);
    std::snprintf(names, sizeof names, "element %s", list);
  }
  if (failure.end_allowed && names[0] != '\0') {
    std::snprintf(out, size, "; expected the element end-tag or %s", names);
  } else if (failure.end_allowed) {
    std::snprintf(out, size, "; expected the element end-tag");
  } else if (names[0] != '\0') {
    std::snprintf(out, size, "; expected %s", names);
  } else {
    out[0] = '\0';
  }
}

void emit(RngValidateContext &context, const RngGrammarDef *grammar, RngDeriveFailure &failure) {
  QuorvelElement *element = failure.element;
  const char *name = quorvel_element_name(element);
  switch (failure.event) {
    case RngDeriveFailure::kStartTag: {
      char expected[512];
      expected_text(failure, expected, sizeof expected);
      const bool anywhere = !named_in_grammar(grammar, name);
      rng_diag(context, anywhere ? kRngErrorNotAllowedAnywhere : kRngErrorNotAllowedHere, element,
               "element \"%s\" not allowed %s%s", name, anywhere ? "anywhere" : "here", expected);
      return;
    }
    case RngDeriveFailure::kAttribute:
      rng_diag(context, kRngErrorAttrNotAllowed, element, "attribute \"%s\" not allowed here",
               failure.attribute != nullptr ? failure.attribute : "");
      return;
    case RngDeriveFailure::kAttributesEnd:
      rng_diag(context, kRngErrorMissingRequiredAttr, element, "element \"%s\" missing a required attribute", name);
      return;
    case RngDeriveFailure::kText:
      rng_diag(context, kRngErrorCharContentInvalid, element, "text not allowed here in element \"%s\"", name);
      return;
    case RngDeriveFailure::kEndTag:
      rng_diag(context, kRngErrorIncomplete, element, "element \"%s\" incomplete", name);
      return;
    case RngDeriveFailure::kNone:
      return;
  }
}

bool before(const QuorvelDiagnostic &record, uint32_t line, uint32_t column) {
  return record.line < line || (record.line == line && record.column < column);
}

}  // namespace

void rng_lead_with_refusal(RngValidateContext &context, const RngGrammarDef *grammar, RngDeriveFailure &failure) {
  if (failure.event == RngDeriveFailure::kNone || failure.element == nullptr) return;
  QuorvelSourcePosition position{};
  quorvel_node_source_position(quorvel_element_as_node(failure.element), &position);
  if (position.line == 0) return;  // a tree without positions: nothing to order by
  const auto line = static_cast<uint32_t>(position.line);
  const auto column = static_cast<uint32_t>(position.column);
  QuorvelRng *handle = context.handle;
  bool astray = false;
  for (int i = 0; i < handle->diagnostic_count && !astray; ++i) astray = before(handle->diagnostics[i], line, column);
  if (astray) quorvel_diag_free_all(&handle->diagnostics, &handle->diagnostic_count, &handle->diagnostic_capacity);
  const int kept = handle->diagnostic_count;
  if (kept > 0 && handle->diagnostics[0].line == line && handle->diagnostics[0].column == column) return;
  const bool quiet = context.quiet;
  context.quiet = false;
  emit(context, grammar, failure);
  context.quiet = quiet;
  if (handle->diagnostic_count != kept + 1) return;  // not recorded: memory ran out
  // The new record leads.
  QuorvelDiagnostic lead = handle->diagnostics[kept];
  for (int i = kept; i > 0; --i) handle->diagnostics[i] = handle->diagnostics[i - 1];
  handle->diagnostics[0] = lead;
}

}  // namespace qv
