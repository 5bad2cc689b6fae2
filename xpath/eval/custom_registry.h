// The registry evaluations on a document use when the standard registry
// does not serve (caller-registered functions, EXSLT, a running transform,
// a Schematron key context).
#pragma once

struct QuorvelDocument;
struct XPathRegistry;

// The document's own registry (cached on it, borrowed by the caller), or
// NULL when the standard registry serves.
XPathRegistry *quorvel_xpath_build_custom_registry(QuorvelDocument *doc);
