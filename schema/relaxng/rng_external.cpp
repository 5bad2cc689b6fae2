// External references: each `externalRef` is replaced, while the grammar is
// read, by the start of the grammar in the file it names.
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"
#include "schema/relaxng/rng_reader.h"

namespace qv {
namespace {

// Reads the grammar that `pattern` (an externalRef) names and puts its
// start in the pattern's place.
bool replace_external_ref(RngGrammarDef *grammar, RngPattern *pattern, const char *base, int depth,
                          RngMessage &message) {
  const char *href = pattern->name;
  if (base == nullptr) {
    message.set("externalRef %s: no base URI (use quorvel_rng_parse_file)", href);
    return false;
  }
  char path[1024];
  const bool absolute = href[0] == '/' || href[0] == '\\' || (href[0] != '\0' && href[1] == ':');
  QuorvelDocument *document = rng_load_grammar_file("externalRef", href, absolute, base, depth, path, message);
  if (document == nullptr) return false;
  char directory[1024];
  bool has_directory = rng_directory_of(path, directory, sizeof directory) && directory[0] != '\0';
  RngMessage inner{};
  bool no_root = false;
  RngGrammarDef *referenced = rng_parse_doc(document, has_directory ? directory : nullptr, depth + 1, inner, &no_root);
  quorvel_document_free(document);
  if (referenced == nullptr) {
    message.out_of_memory = inner.out_of_memory;
    message.set("externalRef %s: %s", href, inner.empty() ? "grammar parse failed" : inner.text);
    return false;
  }
  if (referenced->start == nullptr) {
    message.set("externalRef %s: grammar has no start", href);
    rng_grammar_free(referenced);
    return false;
  }
  // The start takes the externalRef's place: its fields move into the
  // record, which keeps its position among its siblings.
  RngPattern *start = referenced->start;
  referenced->start = nullptr;
  RngPattern *next = pattern->next;
  rt_free(pattern->name);
  *pattern = *start;
  pattern->next = next;
  *start = RngPattern{};
  rng_pattern_free(start);
  RngDefine **tail = &grammar->definitions;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = referenced->definitions;
  referenced->definitions = nullptr;
  rng_grammar_free(referenced);
  return true;
}

}  // namespace

bool rng_resolve_external_refs(RngGrammarDef *grammar, RngPattern *chain, const char *base, int depth,
                               RngMessage &message) {
  GrowableArray<RngPattern *, 32> pending;
  if (chain != nullptr && !pending.push(chain)) {
    message.set_out_of_memory();
    return false;
  }
  while (!pending.empty()) {
    RngPattern *pattern = pending.back();
    pending.pop();
    if (pattern->next != nullptr && !pending.push(pattern->next)) {
      message.set_out_of_memory();
      return false;
    }
    if (pattern->kind == kRngExternalRef) {
      if (!replace_external_ref(grammar, pattern, base, depth, message)) return false;
      continue;  // the referenced grammar's own references are resolved
    }
    if (pattern->first_child != nullptr && !pending.push(pattern->first_child)) {
      message.set_out_of_memory();
      return false;
    }
  }
  return true;
}

}  // namespace qv
