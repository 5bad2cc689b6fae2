// Name strings shared by the wrappers of one document: a tag or an
// attribute name becomes a str once per distinct name, not once per read.
#pragma once

#include "python/fns.h"

namespace qv_accel {

struct NameCache;
struct ElementRegistry;

// The name as a str (new reference): "{uri}local" with a namespace URI,
// else the local name; null is read as "". Served from the registry's
// cache when one is given, made and kept there on a miss. Null with the
// error set when the name is not UTF-8 or memory runs out.
PyObject *cached_name(ElementRegistry *registry, const char *uri, const char *local);

// Releases the registry's cache and the strings it holds.
void name_cache_free(ElementRegistry *registry);

}  // namespace qv_accel
