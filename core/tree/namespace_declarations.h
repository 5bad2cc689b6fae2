// Namespace declarations of an element as one indexed sequence: first the
// entries of its declaration list, then its attributes named "xmlns" or
// "xmlns:<prefix>", each in its own order.
#pragma once

#include <cstddef>

#include "core/records/node_records.h"

struct QuorvelAttribute;

// Whether the parser reads an attribute of this name as a namespace
// declaration: "xmlns" (the default namespace), "xmlns:" followed by its
// prefix, or "xmlns" with a lone ':' (the default namespace). Other names
// that begin with "xmlns" ("xmlnsp", say) are ordinary attributes to it, so
// a copy does not mark its document as using namespaces for them. (The
// declaration sequence below still lists them, with an empty prefix.)
inline bool is_namespace_declaration_name(const char *name, size_t length) {
  return length >= 5 && name[0] == 'x' && name[1] == 'm' && name[2] == 'l' && name[3] == 'n' && name[4] == 's' &&
         (length == 5 || name[5] == ':');
}

// The same question of a zero-terminated name (a DTD's attribute
// declaration, a streaming reader's attribute pair).
inline bool is_namespace_declaration_name(const char *name) {
  return name[0] == 'x' && name[1] == 'm' && name[2] == 'l' && name[3] == 'n' && name[4] == 's' &&
         (name[5] == '\0' || name[5] == ':');
}

struct NamespaceDeclaration {
  const char *prefix;     // NULL for a default declaration
  const char *uri;        // NULL only for a list entry without URI
  bool from_list;         // a list entry, not an attribute
};

// Steps through an element's declarations in declaration order.
class NamespaceDeclarationCursor {
 public:
  explicit NamespaceDeclarationCursor(const QuorvelElement *element);
  // The next declaration; false at the end.
  bool next(NamespaceDeclaration *out);

 private:
  const QuorvelNamespace *entry_;
  const QuorvelAttribute *attribute_;
  bool list_done_;
};

// Whether the element or an ancestor declares the (non-empty) prefix to a
// non-empty URI, by its declaration list or a declaration attribute.
bool prefix_declared_in_scope(const QuorvelElement *element, const char *prefix, size_t length);

// 1 and the index-th declaration's prefix (NULL for a default declaration)
// and URI; 0 for a NULL element or an index out of range, with the outputs
// untouched. Either output may be NULL.
int element_namespace_decl_at(const QuorvelElement *element, size_t index, const char **prefix, const char **uri);

// Entry of the raw attribute list an element's extension record may hold:
// the attributes as the source text gave them, namespace declarations
// included.
struct ElementRawAttribute {
  const char *name;
  const char *value;
  ElementRawAttribute *next;
};
