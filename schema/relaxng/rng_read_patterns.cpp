// Reading pattern elements into pattern records.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/errors/stack_guard.h"
#include "core/memory/alloc.h"
#include "core/regex/whole_match.h"
#include "schema/relaxng/rng_reader.h"

namespace qv {

// Turns the elements of a simplified grammar into a tree of pattern records. rng_parse_pattern
// maps the element name to a kind, fills the fields for that kind, then has
// rng_parse_children_into read the children, which calls back into it one level deeper. Parameters
// of a data pattern are checked last, since they are children and must have been read by then.
// Reasons for failure travel in the RngMessage passed along, whose fixed buffer cuts long messages
// short. Strings are copied into the records, so the tree does not depend on the document's text.
void RngMessage::set(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
}

void RngMessage::set_out_of_memory() {
  // The flag lets callers tell memory shortage from a faulty grammar without comparing texts; a
  // later call of set replaces the text but does not clear it.
  out_of_memory = true;
  set("out of memory");
}

bool rng_in_namespace(QuorvelElement *element) {
  const char *ns = quorvel_element_namespace(element);
  // An element without a namespace is not a RELAX NG element, so the null test is an answer as
  // well as a guard.
  return ns != nullptr && std::strcmp(ns, kRngNamespace) == 0;
}

bool rng_is(QuorvelElement *element, const char *local_name) {
  return std::strcmp(quorvel_element_name(element), local_name) == 0 && rng_in_namespace(element);
}

// A null source is a missing value and no failure. The flag is only ever lowered, so several
// copies can share one and be checked once at the end.
char *rng_copy_text(const char *text, bool *complete) {
  if (text == nullptr) return nullptr;
  char *copy = rt_strdup(text);
  if (copy == nullptr) *complete = false;
  return copy;
}

char *rng_copy_attribute(QuorvelElement *element, const char *name, bool *complete) {
  return rng_copy_text(quorvel_element_attribute(element, name), complete);
}

namespace {

struct PatternName {
  const char *element;
  int32_t kind;
};

constexpr PatternName kPatternNames[] = {
    {"empty", kRngEmpty},         {"externalRef", kRngExternalRef}, {"notAllowed", kRngNotAllowed},
    {"text", kRngText},           {"element", kRngElement},         {"attribute", kRngAttribute},
    {"choice", kRngChoice},       {"interleave", kRngInterleave},   {"group", kRngGroup},
    {"optional", kRngOptional},   {"zeroOrMore", kRngZeroOrMore},   {"oneOrMore", kRngOneOrMore},
    {"list", kRngList},           {"mixed", kRngMixed},             {"data", kRngData},
    {"value", kRngValue},         {"param", kRngParam},             {"except", kRngExcept},
    {"ref", kRngRef},
};

constexpr const char *kDataParameters[] = {"pattern",      "minInclusive", "maxInclusive", "minExclusive",
                                           "maxExclusive", "minLength",    "maxLength",    "length"};

// The answer -1 is free to mean unknown because the kinds start at 0.
int32_t kind_of(const char *name) {
  for (const PatternName &entry : kPatternNames) {
    if (std::strcmp(entry.element, name) == 0) return entry.kind;
  }
  return -1;
}

// A choice is left out because it may be a choice of patterns or of names; rng_parse_children_into
// tells the two apart by position.
bool is_name_class(QuorvelElement *element) {
  const char *name = quorvel_element_name(element);
  return std::strcmp(name, "anyName") == 0 || std::strcmp(name, "nsName") == 0 || std::strcmp(name, "name") == 0;
}

// Checks the parameters of a data pattern and compiles its `pattern`
// parameters once. False with the message set.
bool check_parameters(RngPattern *data, RngMessage &message) {
  for (RngPattern *param = data->first_child; param != nullptr; param = param->next) {
    // A data pattern can also hold other children, such as an except, which have no parameter name
    // to check.
    if (param->kind != kRngParam) continue;
    if (param->name == nullptr) {
      message.set("param: missing @name");
      return false;
    }
    bool known = false;
    for (const char *name : kDataParameters) known = known || std::strcmp(name, param->name) == 0;
    if (!known) {
      message.set("invalid parameter: %s", param->name);
      return false;
    }
    if (std::strcmp(param->name, "pattern") != 0) continue;
    const char *text = param->text != nullptr ? param->text : "";
    bool out_of_memory = false;
    // The regex belongs to the parameter's record from here on and is freed with it, including
    // when a later parameter is refused.
    param->regex = regex_whole_compile(text, &out_of_memory);
    if (param->regex == nullptr) {
      if (out_of_memory) {
        message.set_out_of_memory();
      } else {
        message.set("pattern: unsupported construct in \"%s\"", text);
      }
      return false;
    }
  }
  return true;
}

// Fills the fields that the kind reads from attributes and text. False with
// the message set.
bool read_fields(RngPattern *pattern, QuorvelElement *element, RngMessage &message) {
  bool complete = true;
  switch (pattern->kind) {
    case kRngElement:
    case kRngAttribute:
      pattern->name = rng_copy_attribute(element, "name", &complete);
      pattern->ns = rng_copy_attribute(element, "ns", &complete);
      // Testing complete first keeps a failed copy of @name from being taken for a missing one,
      // which would start a search for a name class that may not be there.
      if (complete && pattern->name == nullptr && !rng_read_name_class(pattern, element, message)) return false;
      break;
    case kRngData: {
      const char *type = quorvel_element_attribute(element, "type");
      // A data pattern without @type is read as "string", so its type is never null after a
      // successful read; a value pattern keeps null instead.
      pattern->type = rng_copy_text(type != nullptr ? type : "string", &complete);
      pattern->datatype_library = rng_copy_attribute(element, "datatypeLibrary", &complete);
      break;
    }
    case kRngValue:
      pattern->type = rng_copy_attribute(element, "type", &complete);
      pattern->datatype_library = rng_copy_attribute(element, "datatypeLibrary", &complete);
      pattern->ns = rng_copy_attribute(element, "ns", &complete);
      pattern->text = rng_copy_text(quorvel_element_text(element), &complete);
      break;
    case kRngParam:
      pattern->name = rng_copy_attribute(element, "name", &complete);
      pattern->text = rng_copy_text(quorvel_element_text(element), &complete);
      break;
    case kRngRef:
      pattern->name = rng_copy_attribute(element, "name", &complete);
      if (complete && pattern->name == nullptr) {
        message.set("ref: missing @name");
        return false;
      }
      break;
    case kRngExternalRef:
      // The simplification has put every referenced grammar in place.
      message.set("externalRef: not expected in a simplified grammar");
      return false;
    default:
      break;
  }
  // Tested once for all the copies above; the caller frees the partly filled record.
  if (!complete) {
    message.set_out_of_memory();
    return false;
  }
  return true;
}

// These kinds are leaves, so elements placed inside them are not read.
bool reads_children(int32_t kind) {
  return kind != kRngEmpty && kind != kRngNotAllowed && kind != kRngText && kind != kRngExternalRef &&
         kind != kRngRef;
}

}  // namespace

RngPattern *rng_parse_pattern(QuorvelElement *element, RngMessage &message, int depth) {
  const char *local_name = quorvel_element_name(element);
  // The depth limit and the stack check both guard the recursion, as the room each level needs
  // depends on how deep the caller's stack already is.
  if (depth >= kRngMaxPatternDepth || !stack_left()) {
    message.set("%s: patterns nested too deeply", local_name);
    return nullptr;
  }
  if (std::strcmp(local_name, "parentRef") == 0) {
    message.set("parentRef: not supported");
    return nullptr;
  }
  const int32_t kind = kind_of(local_name);
  if (kind < 0) {
    message.set("unknown pattern element: %s", local_name);
    return nullptr;
  }
  RngPattern *pattern = rng_pattern_new(kind);
  if (pattern == nullptr) {
    message.set_out_of_memory();
    return nullptr;
  }
  if (!read_fields(pattern, element, message)) {
    rng_pattern_free(pattern);
    return nullptr;
  }
  // The fields must be read before this: any_name, set there, decides whether the first child is
  // skipped as a name class.
  if (reads_children(kind)) rng_parse_children_into(pattern, element, message, depth + 1);
  if (kind == kRngData && !check_parameters(pattern, message)) {
    rng_pattern_free(pattern);
    return nullptr;
  }
  return pattern;
}

void rng_parse_children_into(RngPattern *parent, QuorvelElement *element, RngMessage &message, int depth) {
  // Starts at the end of the existing list, so a parent that already has children keeps them and
  // new ones follow in document order.
  RngPattern **tail = &parent->first_child;
  while (*tail != nullptr) tail = &(*tail)->next;
  // The name class of an element or attribute without @name is its first
  // child (a choice there is a choice of names).
  QuorvelElement *name_class = nullptr;
  // For an element holding a choice of two names and then a text, the choice is remembered here
  // and skipped below, and only the text becomes a child. With @name present, any_name is 0 and a
  // leading choice is read as a pattern.
  if ((parent->kind == kRngElement || parent->kind == kRngAttribute) && parent->any_name) {
    name_class = quorvel_element_first_child_any(element);
    while (name_class != nullptr && !rng_in_namespace(name_class))
      name_class = quorvel_element_next_sibling_any(name_class);
  }
  for (QuorvelElement *child = quorvel_element_first_child_any(element); child != nullptr;
       child = quorvel_element_next_sibling_any(child)) {
    if (!rng_in_namespace(child) || is_name_class(child) || child == name_class) continue;
    RngPattern *pattern = rng_parse_pattern(child, message, depth);
    // The children linked so far stay with the parent, and the message is the only sign of the
    // failure because nothing is returned.
    if (pattern == nullptr) return;
    *tail = pattern;
    // A new pattern has no next sibling yet, so the list is properly ended after each step.
    tail = &pattern->next;
  }
}

}  // namespace qv
