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
#include "parser/direct_parse.h"
#include "parser/dtd/xinclude.h"
#include "parser/input_conversion.h"
#include "parser/local_entity_loader.h"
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
  // in the text converted to UTF-8.
  // External parsed general entities are read from their files as well.
  QuorvelDocument *document = nullptr;
  {
    qv::Utf8Input input;
    DpExternalReading external;
    external.general_entities = true;
    external.base = uri;
    external.arena_zone = arena_zone;
    if (read_entities) {
      external.pe_loader = load_local_parameter_entity;
      external.pe_loader_data = const_cast<char *>(uri);
    }
    if (qv::make_utf8_input(text, length, &input) == QUORVEL_OK)
      document = input.length() > 0 ? direct_parse_external(input.text(), input.length(), 0, external)
                                    : quorvel_parse_string(input.text(), input.length(), nullptr);
  }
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
