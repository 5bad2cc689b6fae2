// The canonical start tag of the common element: no prefix, no namespace
// of its own, no declaration (in its list or as an attribute), where no namespace is in scope or rendered,
// its few attributes unprefixed and decoded. Nothing then renders a
// namespace, and the attributes sort by name alone.
#pragma once

#include "core/records/node_records.h"
#include "output/serialize_names.h"
#include "output/write_cursor.h"

// The element's name as canonical output writes it ("element" for a
// record without local name).
inline QualifiedName canonical_name(const QuorvelElement *element) {
  QualifiedName name = element_qualified_name(element);
  if (name.local.empty()) name = QualifiedName{{}, "element"};
  return name;
}

// Writes "<" name, the attributes in canonical order and ">" when the
// element is such an element (the caller knows that no namespace is in
// scope or rendered) and returns true; false, with nothing written,
// otherwise. True as well when the buffer cannot grow (its error set).
bool c14n_write_plain_start_tag(WriteCursor &cursor, const QuorvelElement *element, const QualifiedName &name);
