// Conditional inclusion in schema documents: elements whose attributes in
// the XML Schema versioning namespace (vc:minVersion, vc:maxVersion,
// vc:typeAvailable, vc:typeUnavailable, vc:facetAvailable,
// vc:facetUnavailable) say this processor is not meant to read them are
// taken out of the document, with everything inside them, before the
// document is checked or compiled.
#pragma once

#include <cstddef>

#include "quorvel.h"

inline constexpr const char *kXsdVersioningNamespace = "http://www.w3.org/2007/XMLSchema-versioning";

// Removes the excluded elements below `root` (all of its children when the
// root itself is excluded). The processor reads XML Schema 1.1 when
// `version_11` is set, else 1.0. False when an attribute value is not of
// its type (a decimal, or a list of QNames whose prefixes are declared):
// `message` (of `capacity` bytes) then names it, and that element stays.
// Elements are only unlinked, never freed: the document owns them still.
bool xsd_apply_conditional_inclusion(QuorvelElement *root, bool version_11, char *message, size_t capacity);
