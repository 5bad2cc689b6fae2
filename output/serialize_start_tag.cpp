// Start tags: namespace declarations, the implied undeclaration and XHTML
// namespace, and attributes with their values escaped (pending references
// decoded first).
#include "output/serialize_start_tag.h"

#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/attribute.h"
#include "output/html_elements.h"
#include "output/serialize_write.h"
#include "output/text_mapping.h"

namespace {

constexpr std::string_view kXmlns = "xmlns";

bool is_declaration_name(std::string_view name) {
  return name.starts_with(kXmlns) && (name.size() == kXmlns.size() || name[kXmlns.size()] == ':');
}

// A heap text of the runtime allocation layer, released at scope end.
struct OwnedText {
  char *text;
  explicit OwnedText(char *owned) : text(owned) {}
  OwnedText(const OwnedText &) = delete;
  OwnedText &operator=(const OwnedText &) = delete;
  ~OwnedText() { qv::rt_free(text); }
};

bool is_xhtml_element(const QuorvelElement *element) {
  const char *uri = element_namespace_uncached(element);
  return uri != nullptr && std::string_view(uri) == kXhtmlNamespace;
}

// Whether the attribute's value is a URI the output %-escapes.
bool is_link_attribute(const OutputBuffer *out, const QuorvelElement *owner, std::string_view name) {
  if (!out->html && out->xhtml != 2) return false;  // neither method below escapes a URI
  const size_t colon = name.find(':');
  if (colon != std::string_view::npos) name.remove_prefix(colon + 1);
  if (!out->uri_attributes_by_element) return out->html && (name == "src" || name == "href" || name == "name");
  // The html method escapes the URI attributes of every element, the
  // xhtml method those of XHTML elements.
  return (out->html || out->xhtml == 2) && html_uri_attribute(owner, name) && (out->html || is_xhtml_element(owner));
}

void write_declaration(OutputBuffer *out, std::string_view p, std::string_view u) {
  if (!out_room_escaped(out, u.size(), kAttributeEscapeFactor, p.size() + 10)) return;
  char *w = put_bytes(out_end(out), " xmlns", 6);
  if (!p.empty()) {
    *w++ = ':';
    w = put_bytes(w, p.data(), p.size());
  }
  w = put_bytes(w, "=\"", 2);
  w = escape_namespace_uri(w, u.data(), u.size());
  *w++ = '"';
  out_commit(out, w);
}

// The prefix the namespace fixup gave the attribute in place of its own;
// empty when it keeps its own.
std::string_view renamed_prefix(const ScratchArray<AttributeRename> *renames, const QuorvelAttribute *attribute) {
  if (!renames) return {};
  for (const AttributeRename &rename : *renames) {
    if (rename.attribute == attribute) return rename.prefix;
  }
  return {};
}

void write_attribute(OutputBuffer *out, QuorvelAttribute *attribute, const QuorvelElement *owner,
                     std::string_view renamed = {}) {
  std::string_view name(attribute_name(attribute), attribute->name ? attribute->name_length : 0);
  if (is_declaration_name(name)) return;  // written with the declarations
  // The written name is prefix ':' name, unless the stored name already
  // begins with that prefix and a colon.
  std::string_view prefix;
  if (const AttributePrefixInfo *info = attribute_prefix_info(attribute); info && info->prefix && info->prefix[0]) {
    prefix = info->prefix;
    if (name.size() > prefix.size() && name.starts_with(prefix) && name[prefix.size()] == ':') prefix = {};
  }
  if (!renamed.empty()) {
    // Written under the fixup's prefix: the local part after it.
    const size_t colon = name.find(':');
    if (colon != std::string_view::npos) name.remove_prefix(colon + 1);
    prefix = renamed;
  }
  bool out_of_memory = false;
  const char *value = (attribute->hash & kAttributePending)
                          ? attribute_value_in_checked(attribute, owner, &out_of_memory)
                          : attribute_stored_value(attribute);
  // Written raw, the references would stand for what they were to decode
  // to: the text fails as a whole instead.
  if (out_of_memory) {
    out->error = 1;
    return;
  }
  size_t length = attribute_value_length(attribute);
  // Still pending: decoding refused the text (strict mode), and the stored
  // bytes keep their references, which are written as they stand.
  const bool references_kept = (attribute->hash & kAttributePending) != 0;
  const bool html = out->html != 0;
  const bool link = !references_kept && !out->keep_uri_attributes && is_link_attribute(out, owner, name);
  // A URI attribute is normalized before it is escaped, when the caller
  // asks for it; only values beyond ASCII can change.
  char *normalized = nullptr;
  if (link && out->normalize_uri_attribute && !is_ascii(std::string_view(value, length))) {
    normalized = out->normalize_uri_attribute(value, length);
    if (normalized) {
      value = normalized;
      length = std::strlen(normalized);
    }
  }
  const OwnedText release(normalized);
  // checked="checked" on an HTML element is written as "checked".
  // The namespace lookup climbs the ancestors: it comes last.
  if (html && !out->xhtml && prefix.empty() && !references_kept &&
      html_attribute_minimizes(name, std::string_view(value, length)) && !element_namespace_uncached(owner)) {
    if (!out_room_escaped(out, 0, kAttributeEscapeFactor, name.size() + 1)) return;
    char *w = out_end(out);
    *w++ = ' ';
    out_commit(out, put_bytes(w, name.data(), name.size()));
    return;
  }
  if (!out_room_escaped(out, length, kAttributeEscapeFactor, prefix.size() + name.size() + 5)) return;
  char *w = out_end(out);
  *w++ = ' ';
  if (!prefix.empty()) {
    w = put_bytes(w, prefix.data(), prefix.size());
    *w++ = ':';
  }
  w = put_bytes(w, name.data(), name.size());
  w = put_bytes(w, "=\"", 2);
  // Character maps and normalization leave URI attributes the html method
  // escapes alone.
  if (!references_kept && !link && out_maps_text(out, std::string_view(value, length))) {
    out_commit(out, w);
    write_mapped_text(out, std::string_view(value, length), html ? TextEscape::kHtmlAttribute : TextEscape::kAttribute);
    out_char(out, '"');
    return;
  }
  if (references_kept)
    w = escape_keeping_references(w, value, length, html);
  else if (link)
    w = out->uri_attributes_by_element ? escape_uri_attribute(w, value, length) : escape_link_attribute(w, value, length);
  else
    w = escape_attribute(w, value, length, html);
  *w++ = '"';
  out_commit(out, w);
}

}  // namespace

bool needs_default_undeclaration(const QuorvelElement *element, const QualifiedName &name, uint8_t inherited) {
  return inherited == kDefaultNonEmpty && name.prefix.empty() && !element_namespace_uncached(element);
}

bool needs_xhtml_namespace(const OutputBuffer *out, const QuorvelElement *element, const QualifiedName &name) {
  return out->xhtml == 1 && name.prefix.empty() && name.local == "html" && !element_namespace_uncached(element);
}

uint8_t write_start_tag(OutputBuffer *out, QuorvelElement *element, const QualifiedName &name, uint8_t inherited,
                        const ScratchArray<NamespaceBinding> *needed, const ScratchArray<AttributeRename> *renames) {
  out_open_tag(out, name);

  // Declarations in declaration order: the element's list, then its
  // attributes named "xmlns" or "xmlns:<prefix>".
  uint8_t state = inherited;
  bool declares_default = false;
  bool declares_any = false;
  auto declare = [&](const char *prefix, const char *uri) {
    declares_any = true;
    // A prefix cannot be bound to nothing.
    if (uri || !prefix || !prefix[0]) write_declaration(out, prefix ? prefix : "", uri ? uri : "");
    if (!prefix || !prefix[0]) {
      declares_default = true;
      state = uri && uri[0] ? kDefaultNonEmpty : kDefaultEmpty;
    }
  };
  if (const ElementExtension *extension = element_extension_link(element)) {
    for (const QuorvelNamespace *ns = extension->namespaces; ns; ns = ns->next) declare(ns->prefix, ns->uri);
  }
  QuorvelAttribute *first = attribute_first(element);
  for (QuorvelAttribute *a = first; a; a = attribute_next(a)) {
    const std::string_view attribute_name_view(attribute_name(a), a->name ? a->name_length : 0);
    if (!is_declaration_name(attribute_name_view)) continue;
    declare(attribute_name_view.size() > kXmlns.size() ? a->name + kXmlns.size() + 1 : nullptr,
            attribute_stored_value(a));
  }
  if (needed) {
    // Written by their prefix and URI views, which need not end in a NUL.
    for (const NamespaceBinding &binding : *needed) write_declaration(out, binding.prefix, binding.uri);
    for (QuorvelAttribute *a = first; a; a = attribute_next(a))
      write_attribute(out, a, element, renamed_prefix(renames, a));
    return state;
  }
  if (!declares_default && needs_default_undeclaration(element, name, inherited)) {
    out_text(out, " xmlns=\"\"");
    state = kDefaultEmpty;
  }
  // The XHTML namespace is implied for the whole tree below: descendants
  // without a namespace of their own belong to it and are not undeclared.
  if (!declares_any && needs_xhtml_namespace(out, element, name)) write_declaration(out, "", kXhtmlNamespace);
  for (QuorvelAttribute *a = first; a; a = attribute_next(a)) write_attribute(out, a, element);
  return state;
}
