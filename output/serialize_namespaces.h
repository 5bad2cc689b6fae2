// Namespace fixup of the XML writer: along the walk it keeps the bindings
// the tree declares (what the document model resolves names by) and the
// bindings the output has written, and finds for each element the
// declarations its name and its attributes' names need where the output
// does not have them in force: a prefix bound elsewhere or not at all, a
// default namespace other than the one written, or an undeclaration.
// An attribute whose prefix the element binds to another namespace (its
// own name, a declaration of its own, or another attribute taking the
// prefix first) is written under another prefix: one the output already
// binds to the attribute's namespace, or a new "ns<N>" declared for it.
#pragma once

#include <string_view>

#include "core/records/attribute.h"
#include "core/records/node_records.h"
#include "output/c14n_scope.h"
#include "output/scratch_array.h"
#include "output/serialize_names.h"

struct OutputBuffer;

// An attribute written under another prefix than its own.
struct AttributeRename {
  const QuorvelAttribute *attribute;
  std::string_view prefix;
};

// Without fixup (a document declaring no namespace, or the HTML method):
// true when the XML method can write the element's names, every prefix
// being "xml" or declared in scope; else false with the last error set.
// An unprefixed element without attributes needs no look-up.
bool prefixed_names_bound(const QuorvelElement *element, const QualifiedName &name);
inline bool names_bound_without_fixup(const QuorvelElement *element, const QualifiedName &name) {
  return (name.prefix.empty() && !attribute_first(element)) || prefixed_names_bound(element, name);
}

class NamespaceFixup {
 public:
  struct Mark {
    size_t model;
    size_t output;
  };

  // Prepares a walk from `start`. Fixing up is on for the XML method (not
  // HTML) when the start element's document uses namespaces (or it has no
  // document); the bindings in scope above the start element are what the
  // model resolves by there, while the output starts with none. False
  // without memory.
  bool begin(const QuorvelElement *start, const OutputBuffer *out);
  bool active() const { return active_; }

  Mark mark() const { return {model_.size(), output_.size()}; }
  void restore(Mark mark) {
    model_.truncate(mark.model);
    output_.truncate(mark.output);
  }

  // Enters the element: its declarations join both scopes and the bindings
  // it needs beyond them are collected (they join the output scope too);
  // restore() to the mark taken before undoes it. False without memory.
  // False too, with the last error set and unbound() true, when a name's
  // prefix is bound nowhere: no declaration can be written for it.
  bool enter(const QuorvelElement *element, const QualifiedName &name);
  bool unbound() const { return unbound_; }
  // The declarations enter() found missing, in the order to write them.
  const ScratchArray<NamespaceBinding> &needed() const { return needed_; }
  // The attributes enter() found written under another prefix.
  const ScratchArray<AttributeRename> &renames() const { return renames_; }

 private:
  std::string_view lookup(const NamespaceScope &scope, std::string_view prefix) const;
  bool refuse(const QualifiedName &element, std::string_view prefix, std::string_view attribute);
  bool need(std::string_view prefix, std::string_view uri);
  bool binds_here(std::string_view prefix) const;
  bool rename(const QuorvelAttribute *attribute, std::string_view prefix, std::string_view uri,
              const QualifiedName &element);

  bool active_ = false;
  bool unbound_ = false;
  bool xhtml_ = false;
  NamespaceScope model_;
  NamespaceScope output_;
  ScratchArray<NamespaceBinding> needed_;
  ScratchArray<NamespaceBinding> own_;  // the element's declarations
  ScratchArray<AttributeRename> renames_;
};
