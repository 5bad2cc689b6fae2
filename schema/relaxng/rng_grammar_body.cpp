// The body of a simplified `grammar` element: start and define.
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "schema/relaxng/rng_reader.h"

namespace qv {
namespace {

// Nested div elements followed by the walk over a grammar's content.
constexpr int kMaxDivDepth = 64;

// Steps over the children of a grammar or include element in document
// order; a div is a grouping only, so its children are visited in its
// place. Walks iteratively, with the open divs on a bounded stack.
class GrammarContent {
 public:
  explicit GrammarContent(QuorvelElement *holder) : next_(quorvel_element_first_child_any(holder)) {}
  // The next child that is not a div; null at the end or when divs nest
  // too deeply (the message is set then).
  QuorvelElement *next(RngMessage &message) {
    for (;;) {
      while (next_ == nullptr && depth_ > 0) next_ = quorvel_element_next_sibling_any(open_[--depth_]);
      if (next_ == nullptr) return nullptr;
      QuorvelElement *child = next_;
      if (!rng_is(child, "div")) {
        next_ = quorvel_element_next_sibling_any(child);
        return child;
      }
      if (depth_ == kMaxDivDepth) {
        message.set("div: nested too deeply");
        return nullptr;
      }
      open_[depth_++] = child;
      next_ = quorvel_element_first_child_any(child);
    }
  }

 private:
  QuorvelElement *next_;
  QuorvelElement *open_[kMaxDivDepth];
  int depth_ = 0;
};

// Reads the children of a start or define element into a holder's chain;
// false with the message set when any child fails.
bool read_holder(QuorvelElement *element, RngPattern **chain, RngMessage &message) {
  RngPattern holder{};
  holder.kind = kRngGroup;
  rng_parse_children_into(&holder, element, message, 1);
  *chain = holder.first_child;
  if (!message.empty()) {
    rng_pattern_free(*chain);
    *chain = nullptr;
    return false;
  }
  return true;
}

// Turns the grammar's existing start into a choice whose first alternative
// it is, followed by `alternatives`. Takes the chain.
bool add_start(RngGrammarDef *grammar, RngPattern *alternatives, RngMessage &message) {
  RngPattern *choice = rng_pattern_new(kRngChoice);
  if (choice == nullptr) {
    rng_pattern_free(alternatives);
    message.set_out_of_memory();
    return false;
  }
  choice->first_child = grammar->start;
  grammar->start->next = alternatives;
  grammar->start = choice;
  return true;
}

bool read_start(RngGrammarDef *grammar, QuorvelElement *element, RngMessage &message) {
  RngPattern *chain = nullptr;
  if (!read_holder(element, &chain, message)) return false;
  if (chain == nullptr) return true;  // a start without patterns is dropped
  if (grammar->start == nullptr) {
    RngPattern *group = rng_pattern_new(kRngGroup);
    if (group == nullptr) {
      rng_pattern_free(chain);
      message.set_out_of_memory();
      return false;
    }
    group->first_child = chain;
    grammar->start = group;
    return true;
  }
  return add_start(grammar, chain, message);
}

bool read_define(RngGrammarDef *grammar, QuorvelElement *element, RngMessage &message) {
  const char *name = quorvel_element_attribute(element, "name");
  if (name == nullptr) {
    message.set("define: missing @name");
    return false;
  }
  RngPattern *chain = nullptr;
  if (!read_holder(element, &chain, message)) return false;
  return rng_add_define(grammar, name, quorvel_element_attribute(element, "combine"), chain, message);
}

}  // namespace

bool rng_parse_grammar_body(RngGrammarDef *grammar, QuorvelElement *grammar_element, RngMessage &message) {
  bool complete = true;
  if (grammar->ns == nullptr) grammar->ns = rng_copy_attribute(grammar_element, "ns", &complete);
  if (grammar->datatype_library == nullptr) {
    grammar->datatype_library = rng_copy_attribute(grammar_element, "datatypeLibrary", &complete);
  }
  if (!complete) {
    message.set_out_of_memory();
    return false;
  }
  GrammarContent content(grammar_element);
  for (QuorvelElement *child = content.next(message); child != nullptr; child = content.next(message)) {
    if (!rng_in_namespace(child)) continue;
    const char *name = quorvel_element_name(child);
    bool ok = true;
    if (std::strcmp(name, "start") == 0) {
      ok = read_start(grammar, child, message);
    } else if (std::strcmp(name, "define") == 0) {
      ok = read_define(grammar, child, message);
    } else if (std::strcmp(name, "include") == 0) {
      // The simplification has put every included grammar in place.
      message.set("include: not expected in a simplified grammar");
      ok = false;
    }
    if (!ok) return false;
  }
  return message.empty();
}

}  // namespace qv
