// Reading the external DTD subset and external parameter entities of a
// document from local files, for parses asked to read external entities.
#pragma once

#include <cstddef>

#include "quorvel.h"

// A QuorvelDtdPeLoader: `base_uri` is the URI or path of the document (or
// module) that refers to the entity; the system identifier is resolved
// against it, mapped through the XML catalogs when it names no local file,
// and the file is read (never the network). The text in a block of the
// allocation hooks, as the DTD reader frees it; NULL when it cannot be
// read.
char *load_local_parameter_entity(void *base_uri, const char *system_id, size_t *length, QuorvelDtd *dtd);
