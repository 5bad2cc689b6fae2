// The apply functions that choose where secondary results go: into a
// caller's writer or under a base, and from a source file to an output
// file.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/errors/last_error.h"
#include "xslt/model/apply_internal.h"
#include "xslt/compile/module_load.h"
#include "xslt/output/secondary_output.h"

namespace {

// Whether a serialized result holds no node: nothing, or only the XML
// declaration the xml method writes for an empty result.
bool holds_nothing(const char *text) {
  if (std::strncmp(text, "<?xml", 5) == 0) {
    const char *end = std::strstr(text, "?>");
    if (!end) return false;
    text = end + 2;
    if (*text == '\n') ++text;
  }
  return *text == '\0';
}

}  // namespace

QuorvelStatus xslt_finish_output(XsltSecondaryOutput *secondary, const char *text) {
  QuorvelStatus status = QUORVEL_OK;
  if (!text) {
    status = QUORVEL_ERROR_INVALID;
  } else if (secondary->failure_count) {
    status = QUORVEL_ERROR_IO;
    if (secondary->failures) {
      secondary->failures[secondary->failure_length - 1] = '\0';  // the last line end
      qv::set_last_error_message("%s", secondary->failures);
    } else {
      qv::set_last_error_message("%u secondary results could not be written", secondary->failure_count);
    }
  }
  xslt_secondary_output_clear(secondary);
  return status;
}

extern "C" {

QUORVEL_API QuorvelStatus quorvel_xslt_apply_output(const QuorvelXslt *xslt, QuorvelDocument *source,
                                                    const char *const *params, size_t count,
                                                    const QuorvelXsltOutput *output, char **text) {
  if (!text) return QUORVEL_ERROR_NULL;
  *text = nullptr;
  if (!xslt || !source) return QUORVEL_ERROR_NULL;
  XsltSecondaryOutput secondary{};
  if (output) {
    secondary.base = output->base;
    secondary.writer = output->writer;
    secondary.user_data = output->user_data;
  }
  *text = apply_string_ex(xslt, source, params, count, &secondary);
  return xslt_finish_output(&secondary, *text);
}

QUORVEL_API QuorvelStatus quorvel_xslt_transform_file(const QuorvelXslt *xslt, const char *source_path,
                                                      const char *output_path, const char *const *params,
                                                      size_t count) {
  if (!xslt || !source_path || !output_path) return QUORVEL_ERROR_NULL;
  // The source is read as the stylesheet's modules are: with its external
  // entities, from the file the catalogs name for a URI.
  char *source_uri = xslt_resolve_reference(nullptr, source_path);
  QuorvelDocument *source = source_uri ? xslt_read_module(source_uri, true) : nullptr;
  qv::rt_free(source_uri);
  if (!source) return QUORVEL_ERROR_PARSE;
  XsltSecondaryOutput secondary{};
  secondary.base = output_path;
  char *text = apply_string_ex(xslt, source, params, count, &secondary);
  quorvel_document_free(source);
  // A principal result that holds no node writes no file, as xsltproc
  // does: a secondary result the run wrote under the same name stays.
  if (text && !holds_nothing(text)) xslt_write_secondary(&secondary, output_path, text, xslt_file_ends_line(xslt->stylesheet));
  QuorvelStatus status = xslt_finish_output(&secondary, text);
  quorvel_free_string(text);
  return status;
}

}  // extern "C"
