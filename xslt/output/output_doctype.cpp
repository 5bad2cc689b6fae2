// The document type line written before the root element of a serialized
// result.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "xslt/output/result_serialize.h"

namespace {

// Appends to a buffer sized by the caller beforehand.
struct Writer {
  char *at;
  void put(const char *text) {
    size_t n = std::strlen(text);
    std::memcpy(at, text, n);
    at += n;
  }
  // An identifier in quotation marks, or in apostrophes when it holds a
  // quotation mark.
  void quoted(const char *id) {
    const char *quote = std::strchr(id, '"') ? "'" : "\"";
    put(" ");
    put(quote);
    put(id);
    put(quote);
  }
};

}  // namespace

char *xslt_doctype_line(const XsltCompiledStylesheet *stylesheet, QuorvelElement *root, int html, int xhtml) {
  const char *public_id = stylesheet->doctype_public;
  const char *system_id = stylesheet->doctype_system;
  const bool html5 = (html || xhtml) && html5_output(stylesheet, xhtml);
  // From XSLT 2.0 the html method spells the HTML5 line as Saxon-HE does
  // (a 1.0 stylesheet's as xsltproc does).
  const bool wide = stylesheet->version >= 2;
  if (html && html5 && (!system_id || !wide)) return qv::rt_strdup(wide ? "<!DOCTYPE HTML>\n" : "<!DOCTYPE html>\n");
  // The xml and xhtml methods ignore a public identifier given alone.
  if (!html && !system_id && stylesheet->version >= 2) public_id = nullptr;
  if (!root) return nullptr;
  const char *local = quorvel_element_get_name(root);
  const char *prefix = quorvel_element_get_prefix(root);
  if (!local) local = "";
  // XHTML for HTML 5 names the root's local name alone (any prefix is
  // dropped with the XHTML namespace's).
  const char *uri = quorvel_element_get_namespace_uri(root);
  const bool xhtml_html = strcasecmp(local, "html") == 0 &&
                          (!uri || !*uri || std::strcmp(uri, "http://www.w3.org/1999/xhtml") == 0);
  if (xhtml && html5 && !system_id && xhtml_html) {
    // From 2.0 the root element's start tag follows on the same line, as
    // Saxon-HE writes it.
    prefix = nullptr, public_id = nullptr;
    if (wide) {
      const size_t size = std::strlen(local) + sizeof "<!DOCTYPE >";
      char *line = static_cast<char *>(qv::rt_alloc(size));
      if (line) std::snprintf(line, size, "<!DOCTYPE %s>", local);
      return line;
    }
  } else if (!public_id && !system_id) return nullptr;
  // From XSLT 2.0 the identifiers go on a line of their own, indented by
  // two spaces, as Saxon-HE writes them.
  const char *keyword_lead = wide ? "\n  " : " ";
  size_t length = std::strlen("<!DOCTYPE \n  PUBLIC>\n") + std::strlen(local) + (prefix ? std::strlen(prefix) + 1 : 0) +
                  (public_id ? std::strlen(public_id) + 3 : 0) + (system_id ? std::strlen(system_id) + 3 : 0);
  char *line = static_cast<char *>(qv::rt_alloc(length + 1));
  if (!line) return nullptr;
  Writer w{line};
  w.put("<!DOCTYPE ");
  if (prefix && *prefix) {
    w.put(prefix);
    w.put(":");
  }
  w.put(local);
  if (public_id) {
    w.put(keyword_lead);
    w.put("PUBLIC");
    w.quoted(public_id);
  } else if (system_id) {
    w.put(keyword_lead);
    w.put("SYSTEM");
  }
  if (system_id) w.quoted(system_id);
  w.put(">\n");
  *w.at = '\0';
  return line;
}
