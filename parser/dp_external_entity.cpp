// External parsed general entities read as content: the system identifier
// is resolved against the external text whose declaration names it (the
// document, or the DTD file declaring the entity; XML 1.0 section 4.2.2),
// mapped through the XML catalogs when it names no local file, and the file
// is read (never the network), converted to UTF-8 and stripped of its text
// declaration.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "parser/catalog/catalog.h"
#include "parser/catalog/local_uri.h"
#include "parser/dp_state.h"
#include "parser/dtd/dtd.h"
#include "parser/dtd/xinclude.h"
#include "parser/input_conversion.h"
#include "parser/wf/wf_check.h"

namespace {

constexpr size_t kPadding = 65;  // zero bytes behind the text, as in the working copy

// Skips a text declaration (<?xml ... ?>) at the start of the text.
size_t text_declaration_length(const char *text, size_t length) {
  if (length < 6 || std::memcmp(text, "<?xml", 5) != 0) return 0;
  char c = text[5];
  if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return 0;
  const char *close = static_cast<const char *>(memmem(text, length, "?>", 2));
  return close ? static_cast<size_t>(close - text) + 2 : 0;
}

// A text declaration names the encoding and has no standalone part
// (XML 1.0 section 4.3.1), unlike a document's XML declaration.
bool text_declaration_valid(std::string_view declaration) {
  return declaration.find("encoding") != std::string_view::npos &&
         declaration.find("standalone") == std::string_view::npos;
}

// The resolved URI in a pool string; NULL when memory runs out. The
// declaration's location is relative to the document whatever entity
// refers to it.
char *resolved_uri(DpState &s, const DtdEntityDeclaration *declaration) {
  char merged[kXIncludeUriSize];
  if (!xinclude_merge_uri(s.entity_base, dtd_entity_location(declaration), merged)) return nullptr;
  char *mapped = nullptr;
  if (!qv::is_local_uri(merged)) mapped = qv::catalog_resolve_external(declaration->public_id, merged);
  char *uri = quorvel_pool_strndup(s.pool, mapped ? mapped : merged, std::strlen(mapped ? mapped : merged));
  qv::rt_free(mapped);
  return uri;
}

// Whether the document's DTD declares the general entity.
bool declared_general_entity(const void *dtd, const char *name, size_t length) {
  return dtd != nullptr &&
         dtd_lookup_entity_declaration(static_cast<const QuorvelDtd *>(dtd), std::string_view(name, length)) != nullptr;
}

}  // namespace

bool dp_read_external_entity(DpState &s, const DtdEntityDeclaration *declaration, char *amp, DpExternalText *out) {
  const char *name = declaration->name;
  char *uri = resolved_uri(s, declaration);
  if (uri == nullptr) return dp_fail(s, amp, "out of memory");
  if (!qv::is_local_uri(uri)) {
    std::snprintf(s.message, sizeof s.message, "External entity '%s' names no local file: %s", name, uri);
    return dp_fail(s, amp);
  }
  size_t file_length = 0;
  char *bytes = qv::load_local_file(uri, &file_length);
  if (bytes == nullptr) {
    std::snprintf(s.message, sizeof s.message, "External entity '%s' cannot be read: %s", name,
                  qv::local_path_of_uri(uri));
    return dp_fail(s, amp);
  }
  qv::Utf8Input input;
  bool converted = file_length == 0 || qv::make_utf8_input(bytes, file_length, &input) == QUORVEL_OK;
  const char *text = file_length ? input.text() : "";
  size_t length = file_length ? input.length() : 0;
  if (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) text += 3, length -= 3;
  size_t skip = text_declaration_length(text, length);
  if (skip > 0 && !text_declaration_valid(std::string_view(text, skip))) {
    quorvel_free_string(bytes);
    std::snprintf(s.message, sizeof s.message,
                  "External entity '%s' starts with an XML declaration that is no text declaration "
                  "(an encoding is required, standalone is not allowed)",
                  name);
    return dp_fail(s, amp);
  }
  text += skip;
  length -= skip;
  char *copy = converted ? static_cast<char *>(quorvel_pool_alloc(s.pool, length + kPadding)) : nullptr;
  if (copy != nullptr) {
    std::memcpy(copy, text, length);
    std::memset(copy + length, 0, kPadding);
  }
  quorvel_free_string(bytes);
  if (!converted) {
    std::snprintf(s.message, sizeof s.message, "External entity '%s' is not in an encoding this library reads",
                  name);
    return dp_fail(s, amp);
  }
  if (copy == nullptr) return dp_fail(s, amp, "out of memory");
  qv::WfChecker error;
  if (!qv::WfChecker::check_entity_content(copy, length, declared_general_entity, s.dtd, error)) {
    if (error.out_of_memory()) return dp_fail(s, amp, "out of memory");
    std::snprintf(s.message, sizeof s.message, "External entity '%s' is not well-formed: %.100s (line %u, column %u of %s)",
                  name, error.message(), static_cast<unsigned>(error.error_line()),
                  static_cast<unsigned>(error.error_column()), qv::local_path_of_uri(uri));
    return dp_fail(s, amp);
  }
  *out = {copy, length, uri};
  return true;
}
