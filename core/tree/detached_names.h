// How an element outside any tree knows its document: its local name is a
// copy that carries the document in the 8 bytes before it. Elements made
// through the editing interface get such a name when they are made; an
// element the parser made is given one when it leaves its tree, from a
// small per-document cache of copies, so that taking any number of
// elements out costs no lock and no entry per element.
#pragma once

#include <cstdint>

#include "core/records/compact_link.h"
#include "core/records/node_records.h"

// Document named before the element's local name, or NULL when the element
// carries no such name.
inline QuorvelDocument *element_name_back_pointer(const QuorvelElement *element) {
  if (!(element->flags2 & kElementNameBackPointer)) return nullptr;
  const char *name = static_cast<const char *>(link_decode(element, &element->local_name));
  if (!name) return nullptr;
  QuorvelDocument *doc;
  __builtin_memcpy(&doc, name - sizeof(QuorvelDocument *), sizeof doc);
  return doc;
}

// Makes the element name `doc` before its local name (the bytes unchanged);
// true when it already did or does now. False, with the element unchanged,
// when no copy can be had or the copy lies too far from the element for
// its name link; the caller then enters it into the root registry.
bool detached_names_bind(QuorvelElement *element, QuorvelDocument *doc);
