// RELAX NG validation: the quiet matching pass and the helpers that the
// diagnostic pass shares with it.
#pragma once

#include "core/errors/stack_guard.h"
#include <cstddef>
#include <cstdint>

#include "core/memory/growable_array.h"
#include "schema/relaxng/rng_model.h"

namespace qv {

// Blocks allocated by the diagnostic pass (state cells, derived patterns),
// freed together when the validation ends.
struct RngScratchBlock {
  RngScratchBlock *next;
};

struct RngValidateContext {
  const RngGrammarDef *grammar;  // its definitions are looked up by name
  QuorvelRng *handle;
  bool quiet;
  bool latch;
  char summary[512];
  int32_t reference_depth;
  // Calls of the matcher and the diagnostic walk in progress; bounds the
  // machine stack on deeply nested documents and grammars.
  int32_t nesting;
  bool nesting_reported;
  // Times the reference depth was exceeded; past a limit the matcher gives
  // up, since references that cycle through choices would otherwise branch
  // without end.
  int32_t depth_overflows;
  bool abandoned;
  // Why the matcher gave up or hit a limit, kept apart from the summary,
  // which choices and repetitions clear.
  char abandon_summary[512];
  // Steps left to the grammar searches of the element being checked.
  mutable int64_t walk_budget;
  RngScratchBlock *scratch;
};

// Grammar searches made for one element take at most this many steps.
inline constexpr int64_t kRngWalkBudget = 1000000;
// After this many overflows of the reference depth the matcher gives up.
inline constexpr int32_t kRngMaxDepthOverflows = 1000;

// One step of a grammar search; false once the element's budget is spent.
// A search also stops where the thread's stack runs short.
inline bool rng_walk_step(const RngValidateContext &context) {
  return --context.walk_budget >= 0 && qv::stack_left();
}

// At most this many references are followed at once.
inline constexpr int32_t kRngMaxReferenceDepth = 200;
// Searches through the grammar (text, attribute values) stop this deep.
inline constexpr int kRngMaxSearchDepth = 32;
// Matcher and diagnostic calls nest at most this deep.
inline constexpr int32_t kRngMaxNesting = 3000;

int rng_validate_document(QuorvelRng *handle, QuorvelDocument *document);

void rng_diag(RngValidateContext &context, int32_t kind, QuorvelElement *node, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
void rng_clear_latch(RngValidateContext &context);
// Makes every further match fail at once, keeping `summary` (the text of a
// message just made) as the reason.
void rng_abandon(RngValidateContext &context);

// Counts one more nested call; false (with a message, once) when the
// document or grammar nests too deeply to be walked.
bool rng_enter(RngValidateContext &context, QuorvelElement *element);
inline void rng_leave(RngValidateContext &context) { --context.nesting; }

// Every element alternative of a choice, also those of choices nested in
// it or reached through references, in document order; false when memory
// runs out.
using RngElementList = GrowableArray<const RngPattern *, 64>;
bool rng_choice_elements(const RngValidateContext &context, const RngPattern *choice, RngElementList &out);

// The first pattern of the definition of that name, or null.
const RngPattern *rng_resolve(const RngValidateContext &context, const char *name);

bool rng_names_match(const RngPattern *pattern, QuorvelElement *element);
// Whether an attribute pattern takes an attribute of that (qualified) name.
// Whether an attribute of that name (as written) in namespace `ns` ("" for
// none) matches the attribute pattern.
bool rng_attribute_name_matches(const RngPattern *pattern, const char *name, const char *ns);
// The namespace of an attribute of `element` named `name` as written: ""
// without prefix.
const char *rng_attribute_namespace(QuorvelElement *element, const char *name);
// Whether the name class of a pattern without @name takes the local name
// and namespace (empty or null for none).
bool rng_name_class_matches(const RngPattern *pattern, const char *local, const char *ns);
bool rng_element_ok(RngValidateContext &context, const RngPattern *pattern, QuorvelElement *element);
long rng_match_seq(RngValidateContext &context, const RngPattern *pattern, QuorvelElement *const *children,
                   long count, long index);
bool rng_data_matches(const RngPattern *data, const char *text, size_t length);
// Whether the text equals a `value` pattern's value by the pattern's type:
// as integers for the integer types, exactly for string and
// normalizedString, token by token (white space collapsed) otherwise.
// `context`: the element whose namespace bindings read a QName value
// (a QName value pattern holds its name as "{uri}local"); may be null.
bool rng_value_matches(const RngPattern *value, const char *text, size_t length, QuorvelElement *context = nullptr);
// The XML Schema integer types (integer, positiveInteger, int, unsignedByte
// and the others derived from integer), by local type name.
bool rng_is_integer_type(const char *type);
// Whether the text, white space collapsed, is an integer within the type's
// bounds; false for a type that is not an integer type.
bool rng_integer_type_accepts(const char *type, const char *text, size_t length);
bool rng_integers_equal(const char *a, size_t a_length, const char *b, size_t b_length);
bool rng_attr_leaves_satisfied(RngValidateContext &context, const RngPattern *chain, const char *value,
                               bool *has_leaves, int depth);
bool rng_is_structured(const RngPattern *chain);
// Whether a content chain allows text: text, list, mixed, data or value
// under it (a search too deep counts as allowed).
bool rng_content_allows_text(const RngValidateContext &context, const RngPattern *chain, int depth);
bool rng_all_text_ws(QuorvelElement *element);
bool rng_is_space(unsigned char c);
// True for namespace declarations stored as attributes.
bool rng_is_namespace_declaration(const char *attribute_name);

// Memory that lives until the validation ends; null when it runs out.
void *rng_scratch_alloc(RngValidateContext &context, size_t size);

// The ID, IDREF and IDREFS checks of RELAX NG DTD Compatibility over a
// document that matched the grammar: 1 when they hold, 0 after recording a
// diagnostic for each duplicate ID and each reference without its ID, -1
// when memory runs out.
int rng_check_ids(RngValidateContext &context, const RngGrammarDef *grammar, QuorvelElement *root);

// Records the diagnostics of a failed validation, starting at the root.
void rng_diagnose_document(RngValidateContext &context, QuorvelElement *root);

}  // namespace qv
