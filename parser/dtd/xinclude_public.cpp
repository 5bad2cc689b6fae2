// The public XInclude entry points and the accessors of include elements.
#include <cstddef>
#include <cstring>

#include "core/errors/last_error.h"
#include "core/records/element.h"
#include "parser/dtd/xinclude.h"

namespace {

// The three pointers take bytes 0 to 23 and the two four-byte fields bytes 24 to 31, which needs
// eight-byte pointers. Callers fill this struct themselves and pass its address through the C API,
// so a change that moves a field has to stop the build.
static_assert(sizeof(QuorvelXIncludeOptions) == 32);
static_assert(offsetof(QuorvelXIncludeOptions, loader) == 0);
static_assert(offsetof(QuorvelXIncludeOptions, user_data) == 8);
static_assert(offsetof(QuorvelXIncludeOptions, catalog) == 16);
static_assert(offsetof(QuorvelXIncludeOptions, local_only) == 24);
static_assert(offsetof(QuorvelXIncludeOptions, reserved) == 28);

const char *include_attribute(QuorvelElement *element, const char *name) {
  if (!quorvel_xinclude_is_include_element(quorvel_element_as_node(element))) return nullptr;
  QuorvelAttribute *attribute = quorvel_element_get_attribute_by_name(element, name);
  if (!attribute) return nullptr;
  const char *value = quorvel_attribute_get_value(element, attribute);
  // Null already means "not an include element" or "no such attribute", so an attribute that is
  // present without a value reads as an empty string to stay distinct.
  return value ? value : "";
}

}  // namespace

bool xinclude_element_is(QuorvelNode *node, const char *local_name, bool strict) {
  QuorvelElement *element = node ? quorvel_node_as_element(node) : nullptr;
  if (!element || quorvel_node_get_type(node) != QUORVEL_NODE_ELEMENT) return false;
  const char *uri = quorvel_element_get_namespace_uri(element);
  // With strict false, a 2003 namespace URI fails the first comparison, equals the second and
  // passes; with strict true it is turned away before the second comparison is made.
  if (!uri || (std::strcmp(uri, kXIncludeNamespace) != 0 && (strict || std::strcmp(uri, kXIncludeNamespace2003) != 0)))
    return false;
  const char *local = element_local_name(element);
  // A null local_name accepts any element of the namespace.
  return !local_name || (local && std::strcmp(local, local_name) == 0);
}

extern "C" {

QUORVEL_API int quorvel_xinclude_process_flags(QuorvelDocument *doc, const char *base_uri,
                                               const QuorvelXIncludeOptions *options, unsigned flags) {
  if (!doc) {
    qv::set_last_error_message("XInclude: no document");
    return QUORVEL_ERROR_NULL;
  }
  // Stands in for null options, as when quorvel_xinclude_process is the entry point: no loader,
  // user data or catalog, and local_only set to 1.
  QuorvelXIncludeOptions defaults{nullptr, nullptr, nullptr, 1, 0};
  XIncludeRun run{options ? *options : defaults, flags};
  // The caller's own document heads the chain when its URI is known, so
  // that including it again is seen as a loop at once.
  XIncludeChainLink self{base_uri ? base_uri : "", "", nullptr};
  // The link lives in this frame, so the chain holds only during the call. A null or empty
  // base_uri starts without a chain.
  if (xinclude_process_document(doc, base_uri, 0, run, base_uri && *base_uri ? &self : nullptr))
    return QUORVEL_OK;
  // The message is passed as an argument, so a percent sign in it is not read as a format.
  qv::set_last_error(run.line, 0, "XInclude error: %s", run.message);
  return QUORVEL_ERROR_INVALID;
}

QUORVEL_API int quorvel_xinclude_process_opts(QuorvelDocument *doc, const char *base_uri,
                                              const QuorvelXIncludeOptions *options) {
  return quorvel_xinclude_process_flags(doc, base_uri, options, 0);
}

QUORVEL_API int quorvel_xinclude_process(QuorvelDocument *doc, const char *base_uri) {
  return quorvel_xinclude_process_opts(doc, base_uri, nullptr);
}

QUORVEL_API int quorvel_xinclude_is_include_element(QuorvelNode *node) {
  return xinclude_element_is(node, "include", false) ? 1 : 0;
}

QUORVEL_API int quorvel_xinclude_is_fallback_element(QuorvelNode *node) {
  return xinclude_element_is(node, "fallback", false) ? 1 : 0;
}

QUORVEL_API const char *quorvel_xinclude_get_href(QuorvelElement *element) {
  return include_attribute(element, "href");
}

QUORVEL_API const char *quorvel_xinclude_get_parse(QuorvelElement *element) {
  // Tested apart from the lookup below, whose null could also mean a missing attribute: only an
  // include element without a parse value, or with an empty one, defaults to "xml".
  if (!quorvel_xinclude_is_include_element(quorvel_element_as_node(element))) return nullptr;
  const char *parse = include_attribute(element, "parse");
  return parse && *parse ? parse : "xml";
}

QUORVEL_API const char *quorvel_xinclude_get_xpointer(QuorvelElement *element) {
  return include_attribute(element, "xpointer");
}

QUORVEL_API const char *quorvel_xinclude_get_encoding(QuorvelElement *element) {
  return include_attribute(element, "encoding");
}

}  // extern "C"
