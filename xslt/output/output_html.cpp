// The html output rules of a result: whether they apply, the meta element
// that names the encoding, and the recognition of the XHTML document types.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "core/records/node.h"
#include "xslt/output/result_serialize.h"

// Decides how a result is written as HTML or XHTML and edits its tree to match. The method tests
// trust an explicit method first and look at the root element only when the stylesheet gave none.
// The document type test compares identifiers with fixed lists. inject_html_meta changes the tree
// itself, so it has to run before serialization, and the media type it is given selects the form
// of the meta element, which html_meta_media_type settles from the stylesheet's versions.
int effective_html_method(const XsltCompiledStylesheet *stylesheet, QuorvelElement *root) {
  if (stylesheet->method_html) return 1;
  if (!root || stylesheet->method_given) return 0;
  const char *uri = quorvel_element_get_namespace_uri(root);
  // A root in a namespace is not taken for HTML whatever its name; effective_xhtml_method has its
  // own test for that case.
  if (uri && *uri) return 0;
  const char *name = quorvel_element_get_name(root);
  return name && strcasecmp(name, "html") == 0 ? 1 : 0;
}

namespace {

constexpr const char *kXhtmlPublicIds[] = {
    "-//W3C//DTD XHTML 1.0 Strict//EN",
    "-//W3C//DTD XHTML 1.0 Transitional//EN",
    "-//W3C//DTD XHTML 1.0 Frameset//EN",
};
constexpr const char *kXhtmlSystemIds[] = {
    "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd",
    "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd",
    "http://www.w3.org/TR/xhtml1/DTD/xhtml1-frameset.dtd",
};

// N is deduced from the array, so a list can grow without a separate count. The match is exact,
// case included, and a null text matches nothing.
template <size_t N>
bool listed(const char *const (&list)[N], const char *text) {
  if (!text) return false;
  for (const char *entry : list)
    if (std::strcmp(entry, text) == 0) return true;
  return false;
}

bool named(QuorvelElement *element, const char *name) {
  const char *local = quorvel_element_get_name(element);
  return local && strcasecmp(local, name) == 0;
}

// An http-equiv attribute counts whatever its value, so a refresh meta also makes this true;
// content_type_meta is the stricter test.
bool gives_charset(QuorvelElement *head) {
  for (QuorvelElement *child = quorvel_element_first_child_any(head); child;
       child = quorvel_element_next_sibling_any(child))
    if (named(child, "meta") &&
        (quorvel_element_has_attribute(child, "charset") || quorvel_element_has_attribute(child, "http-equiv")))
      return true;
  return false;
}

// A meta element whose http-equiv attribute (name and value in any case)
// says Content-Type.
bool content_type_meta(QuorvelElement *element) {
  if (!named(element, "meta")) return false;
  const size_t count = quorvel_element_attribute_count(element);
  for (size_t i = 0; i < count; ++i) {
    const char *name = quorvel_element_attribute_name_at(element, i);
    const char *value = quorvel_element_attribute_value_at(element, i);
    if (name && value && strcasecmp(name, "http-equiv") == 0 && strcasecmp(value, "Content-Type") == 0) return true;
  }
  return false;
}

void drop_content_type_metas(QuorvelElement *head) {
  QuorvelElement *child = quorvel_element_first_child_any(head);
  while (child) {
    // Read before the unlink, which takes the child out of the sibling chain the loop follows.
    QuorvelElement *next = quorvel_element_next_sibling_any(child);
    if (content_type_meta(child)) quorvel_node_unlink(quorvel_element_as_node(child));
    child = next;
  }
}

}  // namespace

// One matching identifier is enough; the other may be null or unknown.
int xhtml_doctype(const char *public_id, const char *system_id) {
  return listed(kXhtmlPublicIds, public_id) || listed(kXhtmlSystemIds, system_id) ? 1 : 0;
}

// With replace set, old Content-Type metas go and a new one is added regardless; without it, a
// head that already passes gives_charset is left alone.
void inject_html_meta(QuorvelDocument *document, const char *encoding, const char *media_type, bool replace) {
  if (!document || !encoding || !*encoding) return;
  QuorvelElement *root = quorvel_document_root(document);
  if (!root) return;
  QuorvelElement *head = nullptr;
  // Looks only at the root's direct children and stops at the first head.
  for (QuorvelElement *child = quorvel_element_first_child_any(root); child && !head;
       child = quorvel_element_next_sibling_any(child))
    if (named(child, "head")) head = child;
  if (!head) return;
  // From 2.0 the Content-Type meta element stands first in the head
  // whatever other meta element names a character set, as Saxon-HE writes it.
  if (replace) drop_content_type_metas(head);
  if (!replace && gives_charset(head)) return;
  QuorvelElement *meta = quorvel_element_create(document, "meta");
  if (!meta) return;
  const char *uri = quorvel_element_get_namespace_uri(root);
  // Gives the meta the root's namespace, so that in an XHTML tree it belongs to the same
  // vocabulary as the head around it.
  if (uri && *uri) quorvel_element_set_namespace_uri(meta, uri);
  if (media_type) {
    // The HTML 4 form: <meta http-equiv="Content-Type" content="TYPE; charset=ENC">.
    size_t size = std::strlen(media_type) + std::strlen(encoding) + sizeof "; charset=";
    // The sizeof already counts the terminator: text/html and UTF-8 need 9 + 5 + 11 = 25 bytes.
    char *content = static_cast<char *>(qv::rt_alloc(size));
    if (!content) return;
    std::snprintf(content, size, "%s; charset=%s", media_type, encoding);
    bool set = quorvel_element_set_attribute(meta, "http-equiv", "Content-Type") == QUORVEL_OK &&
               quorvel_element_set_attribute(meta, "content", content) == QUORVEL_OK;
    qv::rt_free(content);
    if (!set) return;
  } else if (quorvel_element_set_attribute(meta, "charset", encoding) != QUORVEL_OK) {
    return;
  }
  // Linked only after its attributes are set, so a failure above never leaves a half-made meta in
  // the tree.
  quorvel_node_prepend_child(quorvel_element_as_node(head), quorvel_element_as_node(meta));
}

const char *html_meta_media_type(const XsltCompiledStylesheet *stylesheet) {
  // Since XSLT 2.0 the meta element always takes the Content-Type form
  // (Serialization 3.1 §7.4.1, §6); a 1.0 stylesheet asking for HTML 5
  // keeps the short form.
  const char *version = stylesheet->output_version;
  // A null media type makes inject_html_meta write the short charset form. Stylesheet version 1
  // with output version 5.0 gets null; version 2 with the same output version gets a media type.
  if (stylesheet->version < 2 && version && version[0] == '5') return nullptr;
  return stylesheet->media_type && *stylesheet->media_type ? stylesheet->media_type : "text/html";
}

int effective_xhtml_method(const XsltCompiledStylesheet *stylesheet, QuorvelElement *root) {
  if (stylesheet->method_xhtml) return 1;
  if (!root || stylesheet->method_given || stylesheet->version < 2) return 0;
  const char *uri = quorvel_element_get_namespace_uri(root);
  const char *name = quorvel_element_get_name(root);
  // Unlike the html test, the name is compared with case, so HTML in this namespace does not
  // qualify.
  return uri && name && std::strcmp(uri, "http://www.w3.org/1999/xhtml") == 0 && std::strcmp(name, "html") == 0;
}

bool html5_output(const XsltCompiledStylesheet *stylesheet, int xhtml) {
  // When present, html_version decides alone: 4.0 here gives false even if output_version is 5.
  // Otherwise output_version counts only for non-XHTML output.
  if (stylesheet->html_version) return stylesheet->html_version[0] == '5';
  return !xhtml && stylesheet->output_version && stylesheet->output_version[0] == '5';
}
