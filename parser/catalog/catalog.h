// OASIS XML Catalogs: mapping system identifiers, public identifiers and URI
// references to other URIs before a resource is opened. The catalogs are
// the files XML_CATALOG_FILES lists (separated by white space) when it is
// set, else /etc/xml/catalog. They are read from disk on each lookup and
// only local catalog files are ever opened.
#pragma once

namespace qv {

// The URI the catalogs give for an external identifier (system, rewriteSystem,
// systemSuffix, delegateSystem, then public and delegatePublic entries), or
// NULL when no entry matches. Either identifier may be NULL. A heap string
// (rt_free).
char *catalog_resolve_external(const char *public_id, const char *system_id);

// The URI the catalogs give for a URI reference (uri, rewriteURI, uriSuffix,
// delegateURI entries), or NULL. A heap string (rt_free).
char *catalog_resolve_uri(const char *uri);

// What a processor opens for a resource named by `uri`: the system entries
// are tried first, then the uri entries, as libxml2 does for documents and
// stylesheet modules; NULL when neither maps it.
char *catalog_resolve_resource(const char *uri);

}  // namespace qv
