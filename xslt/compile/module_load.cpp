// Stylesheet modules and documents read from files: a reference is resolved
// against the URI of the module or document that makes it, and a module's
// external parameter entities are read relative to the module
// (local_entity_loader.h).
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/errors/last_error.h"
#include "parser/catalog/catalog.h"
#include "parser/catalog/local_uri.h"
#include "parser/dtd/xinclude.h"
#include "parser/local_resource_parse.h"
#include "xslt/compile/module_load.h"

namespace {

const char *file_path_of(const char *uri) { return qv::local_path_of_uri(uri); }

}  // namespace

char *xslt_resolve_reference(const char *base, const char *reference) {
  if (!reference) return nullptr;
  char merged[kXIncludeUriSize];
  if (!base || !*base || !xinclude_merge_uri(base, reference, merged)) {
    if (std::strlen(reference) >= sizeof merged) return qv::rt_strdup(reference);
    std::strcpy(merged, reference);
  }
  // A URI that names no local file (http://docbook.sourceforge.net/...) is
  // looked up in the XML catalogs; nothing is ever fetched.
  if (!qv::is_local_uri(merged))
    if (char *mapped = qv::catalog_resolve_resource(merged)) return mapped;
  return qv::rt_strdup(merged);
}

QuorvelDocument *xslt_read_module(const char *uri, bool read_entities, qv::BlockZone *arena_zone) {
  if (!uri) return nullptr;
  const char *path = file_path_of(uri);
  size_t length = 0;
  char *text = qv::load_local_file(uri, &length);
  // The file reader leaves "cannot read '<path>': <reason>" in the last error.
  if (!text) return nullptr;
  // References to entities whose text is markup (DocBook's
  // &setup-language-variable;, say) are read as that markup by the parser,
  // and external parsed general entities are read from their files.
  QuorvelDocument *document = parse_local_resource(text, length, uri, read_entities, arena_zone);
  quorvel_free_string(text);
  if (document && quorvel_document_set_base_uri(document, uri) != QUORVEL_OK) {
    quorvel_document_free(document);
    qv::set_last_error(0, 0, "out of memory reading '%s'", path);
    return nullptr;
  }
  if (!document) {
    char reason[qv::kLastErrorSize];
    const char *message = quorvel_last_error();
    std::snprintf(reason, sizeof reason, "%s", message && *message ? message : "not well-formed");
    int line = 0, column = 0;
    quorvel_last_error_position(&line, &column);
    qv::set_last_error(line, column, "'%s' does not parse: %s", path, reason);
  }
  return document;
}
