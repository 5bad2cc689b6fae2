// Reading a whole grammar document: a `grammar` or a bare `element` root.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"
#include "schema/relaxng/rng_reader.h"

namespace qv {
namespace {

// Every ref names a definition: a reference to an undefined pattern is an
// error of the grammar. Walks the patterns of the start and of every
// definition with a stack of pending sibling chains.
bool check_references(const RngGrammarDef *grammar, RngMessage &message) {
  GrowableArray<const RngPattern *, 64> pending;
  bool pushed = pending.push(grammar->start);
  for (const RngDefine *define = grammar->definitions; define != nullptr && pushed; define = define->next)
    pushed = pending.push(define->pattern);
  if (!pushed) {
    message.set_out_of_memory();
    return false;
  }
  while (!pending.empty()) {
    const RngPattern *chain = pending.back();
    pending.pop();
    for (const RngPattern *p = chain; p != nullptr; p = p->next) {
      if (p->kind == kRngRef && rng_grammar_find(grammar, p->name) == nullptr) {
        message.set("reference to undefined pattern '%s'", p->name);
        return false;
      }
      if (p->first_child != nullptr && !pending.push(p->first_child)) {
        message.set_out_of_memory();
        return false;
      }
    }
  }
  return true;
}

}  // namespace

RngGrammarDef *rng_parse_doc(QuorvelDocument *document, RngMessage &message, bool *no_root) {
  *no_root = false;
  QuorvelElement *root = quorvel_document_root(document);
  if (root == nullptr) {
    *no_root = true;
    return nullptr;
  }
  auto *grammar = static_cast<RngGrammarDef *>(rt_calloc(1, sizeof(RngGrammarDef)));
  if (grammar == nullptr) {
    message.set_out_of_memory();
    return nullptr;
  }
  bool ok = false;
  if (rng_is(root, "element")) {
    RngPattern *start = rng_parse_pattern(root, message, 0);
    if (start != nullptr && message.empty()) {
      grammar->start = start;
      ok = true;
    } else {
      rng_pattern_free(start);
    }
  } else if (rng_is(root, "grammar")) {
    if (!rng_parse_grammar_body(grammar, root, message)) {
      if (message.empty()) message.set("grammar parse failed");
    } else if (grammar->start == nullptr) {
      message.set("grammar: no <start>");
    } else if (!rng_index_definitions(grammar)) {
      message.set_out_of_memory();
    } else {
      ok = check_references(grammar, message);
    }
  } else {
    message.set("root element is not in the RELAX NG namespace");
  }
  if (!ok) {
    if (message.empty()) message.set("grammar parse failed");
    rng_grammar_free(grammar);
    return nullptr;
  }
  return grammar;
}

}  // namespace qv
