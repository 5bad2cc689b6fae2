// The body of a `grammar` element: start, define and include.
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

// Applies the children of an include element to the included grammar.
bool apply_overrides(RngGrammarDef *included, QuorvelElement *include, const char *href, RngMessage &message) {
  GrammarContent content(include);
  for (QuorvelElement *child = content.next(message); child != nullptr; child = content.next(message)) {
    if (!rng_in_namespace(child)) continue;
    const char *local_name = quorvel_element_name(child);
    if (rng_is(child, "start")) {
      if (included->start == nullptr) {
        message.set("include %s: \"start\" does not override anything", href);
        return false;
      }
      RngPattern *chain = nullptr;
      if (!read_holder(child, &chain, message)) return false;
      RngPattern *group = rng_pattern_new(kRngGroup);
      if (group == nullptr) {
        rng_pattern_free(chain);
        message.set_out_of_memory();
        return false;
      }
      group->first_child = chain;
      rng_pattern_free(included->start);
      included->start = group;
      continue;
    }
    if (!rng_is(child, "define")) {
      message.set("include %s: unexpected <%s>", href, local_name);
      return false;
    }
    const char *name = quorvel_element_attribute(child, "name");
    if (name == nullptr) {
      message.set("include %s: define missing @name", href);
      return false;
    }
    RngDefine *target = const_cast<RngDefine *>(rng_find_define(included->definitions, name));
    if (target == nullptr) {
      message.set("include %s: define \"%s\" does not override anything", href, name);
      return false;
    }
    RngPattern *chain = nullptr;
    if (!read_holder(child, &chain, message)) return false;
    const char *combine = quorvel_element_attribute(child, "combine");
    if (combine != nullptr && combine[0] != '\0') {
      char *copy = rt_strdup(combine);
      if (copy == nullptr) {
        rng_pattern_free(chain);
        message.set_out_of_memory();
        return false;
      }
      rt_free(target->combine);
      target->combine = copy;
      if (!rng_combine_into(target, combine, chain, message)) return false;
    } else {
      rng_pattern_free(target->pattern);
      target->pattern = chain;
      rt_free(target->combine);
      target->combine = nullptr;
    }
  }
  return message.empty();
}

// Merges the included grammar into the including one (the included grammar
// is consumed).
bool merge_included(RngGrammarDef *grammar, RngGrammarDef *included, RngMessage &message) {
  bool merged = true;
  if (included->start != nullptr) {
    if (grammar->start == nullptr) {
      grammar->start = included->start;
    } else {
      RngPattern *alternatives = included->start->first_child;
      included->start->first_child = nullptr;
      rng_pattern_free(included->start);
      merged = add_start(grammar, alternatives, message);
    }
    included->start = nullptr;
  }
  // Oldest first, so that the merged list keeps the included order.
  RngDefine *reversed = nullptr;
  while (included->definitions != nullptr) {
    RngDefine *define = included->definitions;
    included->definitions = define->next;
    define->next = reversed;
    reversed = define;
  }
  for (RngDefine *define = reversed; define != nullptr && merged; define = define->next) {
    RngPattern *copy = define->pattern != nullptr ? rng_pattern_deep_copy(define->pattern) : nullptr;
    if (define->pattern != nullptr && copy == nullptr) {
      message.set_out_of_memory();
      merged = false;
      break;
    }
    merged = rng_add_define(grammar, define->name, define->combine, copy, message);
  }
  rng_define_list_free(reversed);
  if (merged && grammar->ns == nullptr && included->ns != nullptr) {
    grammar->ns = included->ns;
    included->ns = nullptr;
  }
  if (merged && grammar->datatype_library == nullptr && included->datatype_library != nullptr) {
    grammar->datatype_library = included->datatype_library;
    included->datatype_library = nullptr;
  }
  return merged;
}

bool read_include(RngGrammarDef *grammar, QuorvelElement *element, const char *base, int depth,
                  RngMessage &message) {
  const char *href = quorvel_element_attribute(element, "href");
  if (href == nullptr || href[0] == '\0') {
    message.set("include: missing @href");
    return false;
  }
  if (base == nullptr) {
    message.set("include %s: no base URI (use quorvel_rng_parse_file)", href);
    return false;
  }
  char path[1024];
  QuorvelDocument *document = rng_load_grammar_file("include", href, href[0] == '/', base, depth, path, message);
  if (document == nullptr) return false;
  bool ok = false;
  QuorvelElement *root = quorvel_document_root(document);
  if (root == nullptr || !rng_is(root, "grammar")) {
    message.set("include %s: root is not a RELAX NG grammar", href);
  } else if (auto *included = static_cast<RngGrammarDef *>(rt_calloc(1, sizeof(RngGrammarDef)))) {
    char directory[1024];
    if (!rng_directory_of(path, directory, sizeof directory)) std::snprintf(directory, sizeof directory, ".");
    RngMessage inner{};
    if (!rng_parse_grammar_body(included, root, directory, depth + 1, inner)) {
      message.out_of_memory = inner.out_of_memory;
      message.set("include %s: %s", href, inner.empty() ? "grammar parse failed" : inner.text);
    } else {
      ok = apply_overrides(included, element, href, message) && merge_included(grammar, included, message);
    }
    rng_grammar_free(included);
  } else {
    message.set_out_of_memory();
  }
  quorvel_document_free(document);
  return ok;
}

}  // namespace

bool rng_parse_grammar_body(RngGrammarDef *grammar, QuorvelElement *grammar_element, const char *base,
                            int include_depth, RngMessage &message) {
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
      ok = read_include(grammar, child, base, include_depth, message);
    }
    if (!ok) return false;
  }
  return message.empty();
}

}  // namespace qv
