// xsl:copy in direct mode: the context node written straight into the text
// buffer. An element's start tag stays open while its content may still
// copy attributes onto it; the first content closes it, and an element that
// got none ends as an empty-element tag. What the buffer cannot express
// without the tree builder (namespaces, CDATA sections, attributes after
// content) makes the run start again in tree mode.
#include <strings.h>

#include <cstring>

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/root_registry.h"
#include "output/output_buffer.h"
#include "xpath/values/pseudo_node.h"
#include "xslt/model/engine.h"

namespace {

constexpr const char *kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// An element the buffer can copy: one of a document that declares no
// namespace, and not the element that would switch a stylesheet without
// xsl:output to the html method.
bool plain_element(const XsltTransformState *state, QuorvelElement *element, const char *name) {
  QuorvelDocument *doc = quorvel_element_get_document(element);
  if (!doc || doc->namespaces_used) return false;
  return state->stylesheet->method_given || (name[0] | 0x20) != 'h' || strcasecmp(name, "html") != 0;
}

int copy_element(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context) {
  auto *element = reinterpret_cast<QuorvelElement *>(context);
  const char *name = element_local_name(element);
  if (!name || !*name) return 0;
  if (!plain_element(state, element, name)) {
    direct_give_up(state);
    return 1;
  }
  OutputBuffer *out = state->direct_output;
  direct_close_start_tag(state);
  buffer_append_char(out, '<');
  direct_write_raw(out, name);
  state->direct_tag_open = 1;
  state->direct_attribute_owner = nullptr;
  int result = xslt_exec_instrs(state, instruction->body, context);
  if (state->direct_tag_open) {
    buffer_append_len(out, "/>", 2);
    state->direct_tag_open = 0;
  } else {
    direct_write_end_tag(out, name);
  }
  out->last_was_newline = 0;
  return result;
}

// An attribute joins the open start tag. One after content, one of another
// element than those before it, or one in a namespace other than the xml
// one goes to the tree builder.
int copy_attribute(XsltTransformState *state, QuorvelNode *context) {
  XPathAttributeNode *attribute = as_attribute_node(context);
  if (!attribute->name) return 0;
  const char *uri = attribute->namespace_uri;
  bool plain = !uri || !*uri || (std::strcmp(uri, kXmlNamespace) == 0 && std::strncmp(attribute->name, "xml:", 4) == 0);
  bool same_owner = !state->direct_attribute_owner || state->direct_attribute_owner == attribute->owner;
  if (!state->direct_tag_open || !plain || !attribute->owner || !same_owner) {
    direct_give_up(state);
    return 1;
  }
  state->direct_attribute_owner = attribute->owner;
  OutputBuffer *out = state->direct_output;
  const char *value = attribute->value ? attribute->value : "";
  buffer_append_char(out, ' ');
  direct_write_raw(out, attribute->name);
  buffer_append_len(out, "=\"", 2);
  direct_write_escaped(out, value, std::strlen(value), true);
  buffer_append_char(out, '"');
  return 0;
}

void copy_comment(XsltTransformState *state, QuorvelNode *context) {
  const char *text = quorvel_comment_node_get_content(context);
  OutputBuffer *out = state->direct_output;
  direct_close_start_tag(state);
  buffer_append_len(out, "<!--", 4);
  direct_write_raw(out, text);
  buffer_append_len(out, "-->", 3);
  out->last_was_newline = 0;
}

void copy_pi(XsltTransformState *state, QuorvelNode *context) {
  const char *target = quorvel_pi_node_get_target(context);
  const char *data = quorvel_pi_node_get_data(context);
  OutputBuffer *out = state->direct_output;
  direct_close_start_tag(state);
  buffer_append_len(out, "<?", 2);
  direct_write_raw(out, target);
  if (data && *data) {
    buffer_append_char(out, ' ');
    direct_write_raw(out, data);
  }
  buffer_append_len(out, "?>", 2);
  out->last_was_newline = 0;
}

}  // namespace

int xslt_direct_copy(XsltTransformState *state, const XsltInstruction *instruction, QuorvelNode *context) {
  switch (context->kind) {
    case QUORVEL_NODE_ELEMENT:
      return copy_element(state, instruction, context);
    case QUORVEL_NODE_TEXT:
      xslt_copy_text_node(state, nullptr, context);
      return 0;
    case QUORVEL_NODE_ATTRIBUTE:
      return copy_attribute(state, context);
    case QUORVEL_NODE_COMMENT:
      copy_comment(state, context);
      return 0;
    case QUORVEL_NODE_PI:
      copy_pi(state, context);
      return 0;
    case QUORVEL_NODE_DOCUMENT:
      return xslt_exec_instrs(state, instruction->body, context);
    default:
      // CDATA sections and namespace nodes.
      direct_give_up(state);
      return 1;
  }
}
