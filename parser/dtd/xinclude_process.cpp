// The XInclude walk: the document is visited in order; an include element
// is checked, then replaced by what it points at (the nodes of another
// document, nodes of this one, or a file's text) or by its fallback's
// children, which are visited in turn. Included elements carry xml:base and
// xml:lang where their base URI or language differs from their new
// parent's. A fatal error stops the walk with the include element in place.
// The walk over a document is iterative; nesting into included documents is
// bounded, and a document already being included on the current chain is an
// inclusion loop.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/leaf.h"
#include "core/records/node.h"
#include "parser/dtd/xinclude.h"
#include "parser/dtd/xinclude_snapshot.h"
#include "parser/local_resource_parse.h"

namespace {

QuorvelNode *next_after(QuorvelNode *node, QuorvelNode *top);

// Bound on the inclusions of one call: copies of parts of a document that
// hold includes of other parts can otherwise multiply without a loop.
constexpr size_t kMaxInclusions = 100000;

// Buffers of one include, on the heap so that nesting costs little stack.
struct IncludeBuffers {
  char include_base[kXIncludeUriSize];
  char parent_base[kXIncludeUriSize];
  char node_base[kXIncludeUriSize];
  char relative[kXIncludeUriSize];
  char resource[kXIncludeUriSize];
  char target[kXIncludeUriSize];
  char mapped[kXIncludeUriSize];
  char reason[kXIncludeUriSize + 128];
  bool same_document;  // the nodes came from this document
};

struct Context {
  QuorvelDocument *host;
  const char *document_base;  // the URI of the document being processed
  int nesting;
  XIncludeRun &run;
  const XIncludeChainLink *chain;
  XIncludeSnapshots *snapshots;  // of this document's same-document includes
};

enum class Outcome { kDone, kResource, kFatal };

// Records the first fatal error, with the document and the include
// element's line; always false.
__attribute__((format(printf, 3, 4))) bool fail(const Context &context, QuorvelElement *include,
                                                const char *format, ...) {
  XIncludeRun &run = context.run;
  if (run.failed) return false;
  run.failed = true;
  run.line = include ? quorvel_node_line(quorvel_element_as_node(include)) : 0;
  int used = std::snprintf(run.message, sizeof run.message, "%s:%d: ",
                           *context.document_base ? context.document_base : "document", run.line);
  if (used < 0 || static_cast<size_t>(used) >= sizeof run.message) used = 0;
  va_list args;
  va_start(args, format);
  std::vsnprintf(run.message + used, sizeof run.message - static_cast<size_t>(used), format, args);
  va_end(args);
  return false;
}

__attribute__((format(printf, 2, 3))) Outcome resource_error(IncludeBuffers &buffers, const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffers.reason, sizeof buffers.reason, format, args);
  va_end(args);
  return Outcome::kResource;
}

// Whether the pair is on the chain; with `whole`, a document on the chain
// as a whole counts for any pointer into it too (a document that another
// document includes whole, met again from that one, is a loop, as libxml2
// and the W3C suite have it).
bool on_chain(const XIncludeChainLink *chain, const char *target, const char *pointer, bool whole) {
  for (; chain; chain = chain->outer)
    if (std::strcmp(chain->target, target) == 0 &&
        (std::strcmp(chain->pointer, pointer) == 0 || (whole && !*chain->pointer)))
      return true;
  return false;
}

QuorvelElement *parent_element_of(QuorvelNode *node) {
  QuorvelNode *parent = quorvel_node_parent(node);
  return parent && quorvel_node_get_type(parent) == QUORVEL_NODE_ELEMENT ? quorvel_node_as_element(parent) : nullptr;
}

bool is_ancestor_or_self(QuorvelNode *candidate, QuorvelNode *node) {
  for (; node; node = quorvel_node_parent(node))
    if (node == candidate) return true;
  return false;
}

bool same_prefix(const char *a, const char *b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

bool declares_prefix(QuorvelElement *element, const char *prefix) {
  size_t count = quorvel_element_namespace_count(element);
  for (size_t i = 0; i < count; ++i)
    if (same_prefix(quorvel_element_namespace_decl_prefix(element, i), prefix)) return true;
  return false;
}

// The namespace URI bound to the prefix at the element ("" when none).
const char *bound_uri(QuorvelElement *element, const char *prefix) {
  for (QuorvelNode *at = quorvel_element_as_node(element); at && quorvel_node_get_type(at) == QUORVEL_NODE_ELEMENT;
       at = quorvel_node_parent(at)) {
    QuorvelElement *scope = quorvel_node_as_element(at);
    size_t count = quorvel_element_namespace_count(scope);
    for (size_t i = 0; i < count; ++i)
      if (same_prefix(quorvel_element_namespace_decl_prefix(scope, i), prefix)) {
        const char *uri = quorvel_element_namespace_decl_uri(scope, i);
        return uri ? uri : "";
      }
  }
  return "";
}

// A copy of an element taken out of its place keeps the namespaces in
// scope there: the declarations of its former ancestors, nearest first,
// that it does not declare itself and that its new place does not already
// bind the same way.
void keep_in_scope_namespaces(QuorvelElement *copy, QuorvelElement *original) {
  QuorvelNode *ancestor = quorvel_node_parent(quorvel_element_as_node(original));
  for (; ancestor && quorvel_node_get_type(ancestor) == QUORVEL_NODE_ELEMENT; ancestor = quorvel_node_parent(ancestor)) {
    QuorvelElement *element = quorvel_node_as_element(ancestor);
    size_t count = quorvel_element_namespace_count(element);
    for (size_t i = 0; i < count; ++i) {
      const char *prefix = quorvel_element_namespace_decl_prefix(element, i);
      const char *uri = quorvel_element_namespace_decl_uri(element, i);
      if (uri && !declares_prefix(copy, prefix) && std::strcmp(bound_uri(copy, prefix), uri) != 0)
        quorvel_element_add_namespace_definition(copy, prefix, uri);
    }
  }
}

bool strict_run(const Context &context) { return (context.run.flags & QUORVEL_XINCLUDE_STRICT) != 0; }

bool is_xinclude_namespace(const Context &context, QuorvelNode *node) {
  return xinclude_element_is(node, nullptr, strict_run(context));
}

bool is_include(const Context &context, QuorvelNode *node) {
  return xinclude_element_is(node, "include", strict_run(context));
}

bool is_fallback(const Context &context, QuorvelNode *node) {
  return xinclude_element_is(node, "fallback", strict_run(context));
}

// True when every byte of the value is within #x20 to #x7E.
bool printable_ascii(const char *value) {
  for (const char *c = value; c && *c; ++c)
    if (static_cast<unsigned char>(*c) < 0x20 || static_cast<unsigned char>(*c) > 0x7E) return false;
  return true;
}

// True when every '%' of the reference starts an escape of two hex digits.
bool escapes_well_formed(const char *href) {
  auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
  for (const char *c = href; *c; ++c)
    if (*c == '%' && !(hex(c[1]) && hex(c[2]))) return false;
  return true;
}

const char *attribute_of(QuorvelElement *element, const char *name) {
  QuorvelAttribute *attribute = quorvel_element_get_attribute_by_name(element, name);
  return attribute ? quorvel_attribute_get_value(element, attribute) : nullptr;
}

// The children of an include element: at most one fallback and no other
// element of the XInclude namespace. Returns the fallback (or NULL) through
// `fallback`; false after a fatal error.
bool check_include_children(const Context &context, QuorvelElement *include, QuorvelNode **fallback) {
  *fallback = nullptr;
  for (QuorvelNode *child = quorvel_node_first_child(quorvel_element_as_node(include)); child;
       child = quorvel_node_next_sibling(child)) {
    if (quorvel_node_get_type(child) != QUORVEL_NODE_ELEMENT || !is_xinclude_namespace(context, child)) continue;
    if (!is_fallback(context, child))
      return fail(context, include, "an include element holds an element of the XInclude namespace other than fallback");
    if (*fallback) return fail(context, include, "an include element holds more than one fallback element");
    *fallback = child;
  }
  return true;
}

// How a resource is read, by the parse attribute: "xml" (the default) or
// "text", or, as XInclude 1.1 allows, a media type: application/xml,
// text/xml and any type ending in "+xml" are XML, the other text/ types are
// text, and a media type of neither kind is a resource error. Any other
// value is fatal.
enum class ParseAs { kXml, kText, kUnknownMediaType, kBad };

ParseAs parse_as(const char *parse) {
  if (!parse || !*parse || std::strcmp(parse, "xml") == 0) return ParseAs::kXml;
  if (std::strcmp(parse, "text") == 0) return ParseAs::kText;
  const char *slash = std::strchr(parse, '/');
  if (!slash || slash == parse || !slash[1]) return ParseAs::kBad;
  // Parameters after ';' do not change the kind.
  size_t length = std::strcspn(parse, "; \t");
  std::string_view type(parse, length);
  if (type == "application/xml" || type == "text/xml" ||
      (type.size() > 4 && type.substr(type.size() - 4) == "+xml"))
    return ParseAs::kXml;
  if (type.substr(0, 5) == "text/") return ParseAs::kText;
  return ParseAs::kUnknownMediaType;
}

// The checks XInclude makes before anything is read: the children and the
// attributes of the include element.
bool check_include(const Context &context, QuorvelElement *include, QuorvelNode **fallback) {
  if (!check_include_children(context, include, fallback)) return false;
  const char *href = attribute_of(include, "href");
  const char *parse = attribute_of(include, "parse");
  const char *xpointer = attribute_of(include, "xpointer");
  ParseAs as = parse_as(parse);
  if (as == ParseAs::kBad)
    return fail(context, include, "parse=\"%s\": the value must be \"xml\", \"text\" or a media type", parse);
  bool text = as == ParseAs::kText;
  if (text && xpointer) return fail(context, include, "an xpointer attribute with parse=\"text\"");
  if (text && attribute_of(include, "set-xml-id"))
    return fail(context, include, "a set-xml-id attribute with parse=\"text\"");
  if ((!href || !*href) && !xpointer && !text)
    return fail(context, include, "an include element needs an href or an xpointer attribute");
  if (href && std::strchr(href, '#')) return fail(context, include, "href=\"%s\" has a fragment identifier", href);
  if (href && !escapes_well_formed(href)) return fail(context, include, "href=\"%s\" is not a well-formed IRI", href);
  for (const char *name : {"accept", "accept-language"}) {
    const char *value = attribute_of(include, name);
    if (value && !printable_ascii(value))
      return fail(context, include, "the %s attribute holds a character outside #x20 to #x7E", name);
  }
  return true;
}

// Where the nodes of one inclusion go: before the include element, or, for
// an include element that is the document element, in its place (which
// takes exactly one element).
class Placement {
 public:
  Placement(const Context &context, QuorvelElement *include, IncludeBuffers &buffers)
      : context_(context), include_(include), buffers_(buffers) {
    parent_ = parent_element_of(quorvel_element_as_node(include));
    if (parent_) {
      parent_base_known_ =
          xinclude_element_base(parent_, context.document_base, buffers.parent_base);
      parent_language_ = xinclude_element_language(parent_);
    } else if (*context.document_base && std::strlen(context.document_base) < sizeof buffers.parent_base) {
      // The new document element's parent is the document, whose base URI
      // is the document's own.
      std::strcpy(buffers.parent_base, context.document_base);
      parent_base_known_ = true;
    }
  }

  bool at_top() const { return parent_ == nullptr; }
  QuorvelNode *first() const { return first_; }

  // Places (a copy of) `node`; `base` and `language` are its base URI and
  // language where it comes from. False when memory runs out.
  bool place(QuorvelNode *node, const char *base, const char *language, QuorvelElement *namespaces_from) {
    QuorvelNode *at = quorvel_element_as_node(include_);
    QuorvelNode *placed = nullptr;
    // The default namespace where the node comes from ("" for none).
    const char *own_default = "";
    if (quorvel_node_get_type(node) == QUORVEL_NODE_ELEMENT)
      own_default = bound_uri(namespaces_from ? namespaces_from : quorvel_node_as_element(node), nullptr);
    if (at_top() && quorvel_node_get_type(node) != QUORVEL_NODE_ELEMENT) {
      // A comment or processing instruction around the included document
      // element stays at the top level, in its order.
      const QuorvelStatus status = at ? quorvel_element_insert_before(at, node) : quorvel_element_insert_after(last_, node);
      if (status != QUORVEL_OK) return false;
      placed = at ? quorvel_node_previous_sibling(at) : quorvel_node_next_sibling(last_);
      if (!first_) first_ = placed;
      last_ = placed;
      return true;
    }
    if (at_top()) {
      QuorvelElement *root = nullptr;
      if (quorvel_document_set_root_ex(context_.host, quorvel_node_as_element(node), &root) != QUORVEL_OK || !root)
        return false;
      placed = quorvel_element_as_node(root);
      include_ = nullptr;
    } else {
      if (quorvel_element_insert_before(at, node) != QUORVEL_OK) return false;
      placed = quorvel_node_previous_sibling(at);
    }
    if (!first_) first_ = placed;
    last_ = placed;
    if (quorvel_node_get_type(placed) != QUORVEL_NODE_ELEMENT) return true;
    QuorvelElement *element = quorvel_node_as_element(placed);
    if (namespaces_from) keep_in_scope_namespaces(element, namespaces_from);
    // Included elements keep their namespace names (XInclude 1.0 §4.5):
    // under another default namespace, the one they had is declared again
    // (xmlns="" for none).
    if (!declares_prefix(element, nullptr) && std::strcmp(bound_uri(element, nullptr), own_default) != 0 &&
        quorvel_element_add_namespace_definition(element, nullptr, own_default) != QUORVEL_OK)
      return false;
    fix_up(element, base, language);
    return true;
  }

  // Places a text node holding the bytes.
  bool place_text(const char *text, size_t length) {
    QuorvelDocument *host = context_.host;
    QuorvelTextRecord *node = host->pool ? quorvel_text_create(text, length, host->pool, host) : nullptr;
    if (!node || at_top()) return false;
    return place(&node->header, nullptr, nullptr, nullptr);
  }

  // The include element leaves the tree (it has no place left at the top).
  void finish() {
    if (include_) quorvel_node_unlink(quorvel_element_as_node(include_));
  }

 private:
  void fix_up(QuorvelElement *element, const char *base, const char *language) {
    unsigned flags = context_.run.flags;
    if (base && !(flags & QUORVEL_XINCLUDE_NO_BASE_FIXUP) && parent_base_known_ &&
        std::strcmp(base, buffers_.parent_base) != 0) {
      xinclude_relative_uri(buffers_.parent_base, base, buffers_.relative);
      quorvel_element_set_attribute(element, "xml:base", buffers_.relative);
    }
    if (!(flags & QUORVEL_XINCLUDE_NO_LANG_FIXUP) && parent_ && language &&
        std::strcmp(language, parent_language_ ? parent_language_ : "") != 0)
      quorvel_element_set_attribute(element, "xml:lang", language);
  }

  const Context &context_;
  QuorvelElement *include_;
  IncludeBuffers &buffers_;
  QuorvelElement *parent_ = nullptr;
  bool parent_base_known_ = false;
  const char *parent_language_ = nullptr;
  QuorvelNode *first_ = nullptr;
  QuorvelNode *last_ = nullptr;
};

// Places one node taken from `from` (resolved against `from_base`) with
// its base URI and language; a document node stands for its children.
bool place_node(Placement &placement, QuorvelNode *node, const char *from_base, IncludeBuffers &buffers,
                bool keep_namespaces) {
  if (quorvel_node_get_type(node) != QUORVEL_NODE_ELEMENT) return placement.place(node, nullptr, nullptr, nullptr);
  QuorvelElement *element = quorvel_node_as_element(node);
  const char *base = xinclude_element_base(element, from_base, buffers.node_base) ? buffers.node_base : nullptr;
  const char *language = xinclude_element_language(element);
  char *language_copy = qv::rt_strdup(language ? language : "");
  if (!language_copy) return false;
  bool placed = placement.place(node, base, language_copy, keep_namespaces ? element : nullptr);
  qv::rt_free(language_copy);
  return placed;
}

// True when a part of the pointer is of the xpointer() scheme.
bool uses_xpointer_scheme(const char *pointer) {
  for (const char *at = std::strstr(pointer, "xpointer("); at; at = std::strstr(at + 1, "xpointer(")) {
    char before = at == pointer ? ' ' : at[-1];
    if (before == ' ' || before == '\t' || before == '\n' || before == '\r' || before == ')') return true;
  }
  return false;
}

// True when the document's tree holds an entity reference left unexpanded.
bool holds_entity_reference(QuorvelDocument *doc) {
  QuorvelNode *top = quorvel_document_node(doc);
  QuorvelNode *node = quorvel_node_first_child(top);
  while (node) {
    int type = quorvel_node_get_type(node);
    if (type == QUORVEL_NODE_ENTITY_REF) return true;
    QuorvelNode *child = type == QUORVEL_NODE_ELEMENT ? quorvel_node_first_child(node) : nullptr;
    node = child ? child : next_after(node, top);
  }
  return false;
}

// The nodes the pointer selects, checked: attributes and namespaces cannot
// be included, and a selected ancestor of the include element (in its own
// document) is an inclusion loop.
Outcome select_nodes(const Context &context, QuorvelElement *include, QuorvelDocument *doc, const char *pointer,
                     IncludeBuffers &buffers, QuorvelXPathResult **out) {
  if (uses_xpointer_scheme(pointer) && holds_entity_reference(doc)) {
    fail(context, include,
         "the pointer \"%s\" uses the xpointer() scheme on a document with unexpanded entity references", pointer);
    return Outcome::kFatal;
  }
  XIncludeSelection selection = xinclude_pointer_select(doc, pointer, strict_run(context));
  if (selection.status == XIncludePointerStatus::kSyntax)
    return resource_error(buffers, "the pointer \"%s\" is not well-formed", pointer);
  if (selection.status != XIncludePointerStatus::kSelected)
    return resource_error(buffers, "the pointer \"%s\" selects nothing", pointer);
  size_t count = quorvel_xpath_result_count(selection.result);
  for (size_t i = 0; i < count; ++i) {
    QuorvelNode *node = quorvel_xpath_result_get_node(selection.result, i);
    int type = node ? quorvel_node_get_type(node) : QUORVEL_NODE_ATTRIBUTE;
    bool refused = type == QUORVEL_NODE_ATTRIBUTE || type == QUORVEL_NODE_NAMESPACE ||
                   quorvel_xpath_result_node_kind(selection.result, i) == QUORVEL_XPATH_ITEM_ATTRIBUTE;
    if (refused) {
      quorvel_xpath_result_free(selection.result);
      fail(context, include, "the pointer \"%s\" selects an attribute or namespace node", pointer);
      return Outcome::kFatal;
    }
    if (doc == context.host && is_ancestor_or_self(node, quorvel_element_as_node(include))) {
      quorvel_xpath_result_free(selection.result);
      fail(context, include, "inclusion loop: the pointer \"%s\" selects the include element or an ancestor", pointer);
      return Outcome::kFatal;
    }
  }
  *out = selection.result;
  return Outcome::kDone;
}

// Whether the pointer names an element by its ID alone: a shorthand
// pointer, or element() with an ID and no child sequence.
bool selects_by_id(const char *pointer) {
  if (!std::strchr(pointer, '(')) return true;
  const size_t length = std::strlen(pointer);
  return std::strncmp(pointer, "element(", 8) == 0 && !std::strchr(pointer, '/') &&
         std::strchr(pointer, ')') == pointer + length - 1;
}

// Whether a child of a document node is one of its infoset's children: the
// whitespace kept between the nodes outside the document element (for
// writing the document back as it was) is not, nor is a document type.
bool document_child_included(QuorvelNode *child) {
  int type = quorvel_node_get_type(child);
  return type != QUORVEL_NODE_DOCTYPE && type != QUORVEL_NODE_TEXT;
}

// Places the selected nodes; a document node stands for its children.
bool place_selection(Placement &placement, QuorvelXPathResult *result, const char *from_base,
                     IncludeBuffers &buffers, bool keep_namespaces) {
  size_t count = quorvel_xpath_result_count(result);
  for (size_t i = 0; i < count; ++i) {
    QuorvelNode *node = quorvel_xpath_result_get_node(result, i);
    if (quorvel_node_get_type(node) == QUORVEL_NODE_DOCUMENT) {
      for (QuorvelNode *child = quorvel_node_first_child(node); child; child = quorvel_node_next_sibling(child))
        if (document_child_included(child) && !place_node(placement, child, from_base, buffers, keep_namespaces))
          return false;
      continue;
    }
    if (!place_node(placement, node, from_base, buffers, keep_namespaces)) return false;
  }
  return true;
}

// An include element that is the document element must be replaced by
// exactly one element.
bool top_level_fits(QuorvelXPathResult *result, QuorvelDocument *whole) {
  size_t elements = 0;
  size_t others = 0;
  auto count_node = [&](QuorvelNode *node) {
    int type = quorvel_node_get_type(node);
    if (type == QUORVEL_NODE_ELEMENT) ++elements;
    else if (type != QUORVEL_NODE_DOCTYPE) ++others;
  };
  if (whole) {
    elements = quorvel_document_root(whole) ? 1 : 0;
  } else {
    for (size_t i = 0; i < quorvel_xpath_result_count(result); ++i) count_node(quorvel_xpath_result_get_node(result, i));
  }
  return elements == 1 && others == 0;
}

// Places a copy of an element of this document with the base URI,
// language and namespaces of the element it was copied from.
bool place_copy(const Context &context, Placement &placement, IncludeBuffers &buffers, QuorvelElement *copy,
                QuorvelElement *source) {
  const char *base = xinclude_element_base(source, context.document_base, buffers.node_base) ? buffers.node_base
                                                                                              : nullptr;
  const char *language = xinclude_element_language(source);
  return copy && placement.place(quorvel_element_as_node(copy), base, language ? language : "", source);
}

// Nodes of this same document (href empty or absent): the copies made of
// what the pointer selects in the document before any include of it was
// processed (or, for an include the snapshots did not reach, copies made
// now), which the walk then visits.
Outcome include_local(const Context &context, QuorvelElement *include, const char *pointer, IncludeBuffers &buffers,
                      Placement &placement) {
  buffers.same_document = true;
  const XIncludeSnapshot *snapshot = context.snapshots->take(quorvel_element_as_node(include));
  if (snapshot) {
    if (snapshot->reason) return resource_error(buffers, "%s", snapshot->reason);
    if (placement.at_top() && snapshot->count != 1) {
      fail(context, include, "the include element at the top would be replaced by other than one element");
      return Outcome::kFatal;
    }
    bool placed = true;
    for (size_t i = snapshot->first; i < snapshot->first + snapshot->count && placed; ++i)
      placed = place_copy(context, placement, buffers, context.snapshots->copy(i), context.snapshots->source(i));
    if (!placed) {
      fail(context, include, "out of memory");
      return Outcome::kFatal;
    }
    return Outcome::kDone;
  }
  QuorvelXPathResult *result = nullptr;
  Outcome outcome = select_nodes(context, include, context.host, pointer, buffers, &result);
  if (outcome != Outcome::kDone) return outcome;
  if (placement.at_top() && !top_level_fits(result, nullptr)) {
    quorvel_xpath_result_free(result);
    fail(context, include, "the include element at the top would be replaced by other than one element");
    return Outcome::kFatal;
  }
  size_t count = quorvel_xpath_result_count(result);
  bool placed = true;
  for (size_t i = 0; i < count && placed; ++i) {
    QuorvelNode *node = quorvel_xpath_result_get_node(result, i);
    if (quorvel_node_get_type(node) != QUORVEL_NODE_ELEMENT) continue;
    // A node of the host itself would move: a detached copy is placed.
    QuorvelElement *source = quorvel_node_as_element(node);
    placed = place_copy(context, placement, buffers, quorvel_element_copy(source, context.host), source);
  }
  quorvel_xpath_result_free(result);
  if (!placed) {
    fail(context, include, "out of memory");
    return Outcome::kFatal;
  }
  return Outcome::kDone;
}

bool snapshot_subtree(const Context &context, QuorvelNode *top);
bool snapshot_walk(const Context &context, QuorvelNode *top, IncludeBuffers &buffers);

// The URI the href names, resolved against the include element's base,
// into buffers.target; false when it does not fit.
bool resolve_href(const Context &context, QuorvelElement *include, const char *href, IncludeBuffers &buffers) {
  return xinclude_element_base(include, context.document_base, buffers.include_base) &&
         std::strlen(href) < kXIncludeUriSize && xinclude_merge_uri(buffers.include_base, href, buffers.target);
}

// The snapshot of one same-document include, taken before the document
// changes, and then those of the includes within its copies, whose
// pointers are resolved against the same unchanged document. The chain
// holds the (location, pointer) pairs being expanded: meeting one again is
// a loop. False after a fatal error.
bool snapshot_include(const Context &context, QuorvelElement *include) {
  const char *pointer = attribute_of(include, "xpointer");
  if (!pointer) pointer = "";
  if (on_chain(context.chain, context.document_base, pointer, false))
    return fail(context, include, "inclusion loop: the pointer \"%s\" is already being included", pointer);
  if (++context.run.inclusions > kMaxInclusions) return fail(context, include, "more than %zu inclusions", kMaxInclusions);
  auto *buffers = static_cast<IncludeBuffers *>(qv::rt_alloc(sizeof(IncludeBuffers)));
  if (!buffers) return fail(context, include, "out of memory");
  buffers->reason[0] = '\0';
  QuorvelXPathResult *result = nullptr;
  Outcome outcome = select_nodes(context, include, context.host, pointer, *buffers, &result);
  bool ok = outcome != Outcome::kFatal;
  if (ok && !context.snapshots->add(quorvel_element_as_node(include), outcome == Outcome::kResource ? buffers->reason : nullptr))
    ok = fail(context, include, "out of memory");
  qv::rt_free(buffers);
  if (!ok || outcome != Outcome::kDone) {
    quorvel_xpath_result_free(result);
    return ok;
  }
  const size_t first = context.snapshots->copy_count();
  size_t count = quorvel_xpath_result_count(result);
  for (size_t i = 0; i < count && ok; ++i) {
    QuorvelNode *node = quorvel_xpath_result_get_node(result, i);
    if (quorvel_node_get_type(node) != QUORVEL_NODE_ELEMENT) continue;
    QuorvelElement *source = quorvel_node_as_element(node);
    QuorvelElement *copy = quorvel_element_copy(source, context.host);
    if (!copy || !context.snapshots->add_copy(copy, source)) ok = fail(context, include, "out of memory");
  }
  quorvel_xpath_result_free(result);
  if (!ok) return false;
  if (context.nesting >= kXIncludeMaxNesting)
    return fail(context, include, "same-document includes nest deeper than %d", kXIncludeMaxNesting);
  // The includes within the copies, in the order the walk will meet them.
  XIncludeChainLink link{context.document_base, pointer, context.chain};
  Context inner{context.host, context.document_base, context.nesting + 1, context.run, &link, context.snapshots};
  const size_t end = context.snapshots->copy_count();
  for (size_t i = first; i < end && ok; ++i)
    ok = snapshot_subtree(inner, quorvel_element_as_node(context.snapshots->copy(i)));
  return ok;
}

// True for an include element that takes nodes of its own document: no
// href, or one naming the document itself with a pointer into it.
bool includes_same_document(const Context &context, QuorvelElement *include, IncludeBuffers &buffers) {
  if (parse_as(attribute_of(include, "parse")) != ParseAs::kXml) return false;
  const char *href = attribute_of(include, "href");
  const char *pointer = attribute_of(include, "xpointer");
  if (!pointer || !*pointer) return false;
  if (!href || !*href) return true;
  return *context.document_base && resolve_href(context, include, href, buffers) &&
         std::strcmp(buffers.target, context.document_base) == 0;
}

// Walks the subtree of `top` for the snapshots of its same-document
// includes; the content of include elements (their fallbacks) is left to
// the walk that takes it. False after a fatal error.
bool snapshot_subtree(const Context &context, QuorvelNode *top) {
  auto *buffers = static_cast<IncludeBuffers *>(qv::rt_alloc(sizeof(IncludeBuffers)));
  if (!buffers) return fail(context, nullptr, "out of memory");
  bool ok = snapshot_walk(context, top, *buffers);
  qv::rt_free(buffers);
  return ok;
}

bool snapshot_walk(const Context &context, QuorvelNode *top, IncludeBuffers &buffers) {
  QuorvelNode *node = top;
  while (node) {
    if (quorvel_node_get_type(node) != QUORVEL_NODE_ELEMENT) {
      node = next_after(node, top);
      continue;
    }
    if (is_include(context, node)) {
      QuorvelElement *include = quorvel_node_as_element(node);
      if (includes_same_document(context, include, buffers) && !snapshot_include(context, include)) return false;
      node = next_after(node, top);
      continue;
    }
    QuorvelNode *child = quorvel_node_first_child(node);
    node = child ? child : next_after(node, top);
  }
  return true;
}

// The host declares what the nodes to be included rely on (unparsed
// entities, their notations, entities of unexpanded references) before any
// of them is placed; false after a fatal error.
bool merge_declarations(const Context &context, QuorvelElement *include, QuorvelDocument *included,
                        QuorvelXPathResult *result, IncludeBuffers &buffers) {
  size_t count = result ? quorvel_xpath_result_count(result) : 1;
  for (size_t i = 0; i < count; ++i) {
    QuorvelNode *top = result ? quorvel_xpath_result_get_node(result, i) : quorvel_document_node(included);
    XIncludeMergeStatus status = xinclude_merge_declarations(context.host, context.document_base, included,
                                                             buffers.target, top, buffers.reason,
                                                             sizeof buffers.reason);
    if (status == XIncludeMergeStatus::kConflict)
      return fail(context, include, "%s: %s", buffers.target, buffers.reason);
    if (status == XIncludeMergeStatus::kMemory) return fail(context, include, "out of memory");
  }
  return true;
}

// Parses an included document read from `uri`, with its external entities
// read from local files beside it, processes its own includes, and places
// its children (all but a document type) or what the pointer selects.
Outcome include_document(const Context &context, QuorvelElement *include, const char *content, size_t length,
                         const char *uri, IncludeBuffers &buffers, const char *pointer, Placement &placement) {
  // Declarations are read from the external subset and parameter entities
  // (so that no reference is left as text); external parsed entities stay
  // references, unexpanded, as the W3C suite expects of XInclude.
  QuorvelDocument *included = parse_local_resource_with(content, length, uri, false);
  if (!included) {
    const char *why = quorvel_last_error();
    int line = 0;
    int column = 0;
    quorvel_last_error_position(&line, &column);
    fail(context, include, "%s:%d:%d: not well-formed XML: %s", buffers.target, line, column,
         why ? why : "parse error");
    return Outcome::kFatal;
  }
  // The pointer selects in the document after its own inclusions (the
  // acquired infoset, as libxml2 and the W3C suite read it). A pointer by
  // ID selects the same element before them: when it selects one element,
  // only that element's includes are processed. Any other pointer (child
  // sequences count elements that inclusions add) is evaluated after the
  // whole document's.
  QuorvelXPathResult *result = nullptr;
  if (*pointer && selects_by_id(pointer) &&
      select_nodes(context, include, included, pointer, buffers, &result) != Outcome::kDone)
    result = nullptr;  // perhaps an ID that an inclusion brings: decided below
  QuorvelNode *subtree = nullptr;
  if (result && quorvel_xpath_result_count(result) == 1) {
    QuorvelNode *only = quorvel_xpath_result_get_node(result, 0);
    if (quorvel_node_get_type(only) == QUORVEL_NODE_ELEMENT && !is_include(context, only)) subtree = only;
  }
  XIncludeChainLink link{buffers.target, pointer, context.chain};
  if (!xinclude_process_document(included, buffers.target, context.nesting + 1, context.run, &link, subtree)) {
    quorvel_xpath_result_free(result);
    quorvel_document_free(included);
    // The included document's own error stands; the include stays too.
    return Outcome::kFatal;
  }
  if (*pointer && !subtree) {
    quorvel_xpath_result_free(result);
    result = nullptr;
    Outcome outcome = select_nodes(context, include, included, pointer, buffers, &result);
    if (outcome != Outcome::kDone) {
      quorvel_document_free(included);
      return outcome;
    }
  }
  if (placement.at_top() && !top_level_fits(result, result ? nullptr : included)) {
    quorvel_xpath_result_free(result);
    quorvel_document_free(included);
    fail(context, include, "the include element at the top would be replaced by other than one element");
    return Outcome::kFatal;
  }
  if (!merge_declarations(context, include, included, result, buffers)) {
    quorvel_xpath_result_free(result);
    quorvel_document_free(included);
    return Outcome::kFatal;
  }
  bool placed = true;
  if (result) {
    placed = place_selection(placement, result, buffers.target, buffers, true);
    quorvel_xpath_result_free(result);
  } else {
    // The whole document: the host absorbs it, so its nodes move into the
    // host's tree without a copy and live as long as the host.
    quorvel_document_absorb(context.host, included);
    QuorvelNode *child = quorvel_document_first_child(included);
    while (child && placed) {
      QuorvelNode *next = quorvel_node_next_sibling(child);
      if (document_child_included(child))
        placed = place_node(placement, child, buffers.target, buffers, false);
      child = next;
    }
  }
  quorvel_document_free(included);  // once absorbed, this drops only our hold
  if (!placed) {
    fail(context, include, "out of memory");
    return Outcome::kFatal;
  }
  return Outcome::kDone;
}

// The resource's bytes from the caller's loader or the file; bytes stays
// NULL when neither gives them. The loader's buffer comes from the caller's
// malloc and goes back to free; the file's comes from the library's
// allocation hooks and goes back to them.
class LoadedResource {
 public:
  LoadedResource(const QuorvelXIncludeOptions &options, const char *uri) {
    if (options.loader) {
      char *content = nullptr;
      size_t size = 0;
      if (options.loader(uri, options.user_data, &content, &size) == 1 && content) {
        bytes = content;
        length = size;
        from_loader_ = true;
        return;
      }
      // A loader that declined keeps whatever it left in `content`.
    }
    bytes = quorvel_load_file(uri, &length);
  }
  LoadedResource(const LoadedResource &) = delete;
  LoadedResource &operator=(const LoadedResource &) = delete;
  ~LoadedResource() {
    if (from_loader_) std::free(bytes);
    else qv::rt_free(bytes);
  }

  char *bytes = nullptr;
  size_t length = 0;

 private:
  bool from_loader_ = false;
};

// Steps of one checked include element.
Outcome include_target(const Context &context, QuorvelElement *include, IncludeBuffers &buffers,
                       Placement &placement) {
  const char *href = attribute_of(include, "href");
  const char *parse = quorvel_xinclude_get_parse(include);
  const char *pointer = attribute_of(include, "xpointer");
  if (!href) href = "";
  if (!pointer) pointer = "";
  ParseAs as = parse_as(parse);
  if (as == ParseAs::kUnknownMediaType) return resource_error(buffers, "parse=\"%s\" is a media type not read", parse);
  bool xml = as == ParseAs::kXml;
  if (++context.run.inclusions > kMaxInclusions) {
    fail(context, include, "more than %zu inclusions", kMaxInclusions);
    return Outcome::kFatal;
  }
  if (xml && !*href) return include_local(context, include, pointer, buffers, placement);

  if (!resolve_href(context, include, href, buffers))
    return resource_error(buffers, "the URI of \"%s\" is too long", href);
  if (xml && *pointer && std::strcmp(buffers.target, context.document_base) == 0)
    return include_local(context, include, pointer, buffers, placement);
  const char *catalog = context.run.options.catalog;
  const char *uri = buffers.target;
  if (catalog && *catalog && xinclude_catalog_lookup(catalog, buffers.target, buffers.mapped)) uri = buffers.mapped;
  if (context.run.options.local_only && xinclude_is_remote(uri))
    return resource_error(buffers, "%s is not a local resource", uri);
  if (xml && on_chain(context.chain, buffers.target, pointer, true)) {
    if (*pointer)
      fail(context, include, "inclusion loop: %s with the pointer \"%s\" is already being included", buffers.target,
           pointer);
    else
      fail(context, include, "inclusion loop: %s is already being included", buffers.target);
    return Outcome::kFatal;
  }
  LoadedResource resource(context.run.options, uri);
  char *content = resource.bytes;
  const size_t length = resource.length;
  if (!content) return resource_error(buffers, "cannot read %s", uri);
  Outcome outcome = Outcome::kDone;
  if (xml) {
    outcome = include_document(context, include, content, length, uri, buffers, pointer, placement);
  } else if (placement.at_top()) {
    outcome = Outcome::kFatal;
    fail(context, include, "the include element at the top would be replaced by text");
  } else {
    const char *why = nullptr;
    size_t text_length = 0;
    char *text = xinclude_decode_text(content, length, attribute_of(include, "encoding"), &text_length, &why);
    if (!text) {
      outcome = Outcome::kFatal;
      fail(context, include, "%s: %s", uri, why ? why : "cannot be read as text");
    } else {
      if (text_length > 0 && !placement.place_text(text, text_length)) {
        outcome = Outcome::kFatal;
        fail(context, include, "out of memory");
      }
      qv::rt_free(text);
    }
  }
  return outcome;
}

// The fallback's children move to the include element's place; the first
// of them is returned so that the walk visits them.
QuorvelNode *take_fallback(QuorvelElement *include, QuorvelNode *fallback) {
  QuorvelNode *at = quorvel_element_as_node(include);
  QuorvelNode *first = quorvel_node_first_child(fallback);
  QuorvelNode *child = first;
  while (child) {
    QuorvelNode *next = quorvel_node_next_sibling(child);
    if (quorvel_element_insert_before(at, child) != QUORVEL_OK) return nullptr;
    child = next;
  }
  quorvel_node_unlink(at);
  return first;
}

bool check_structure(const Context &context, QuorvelNode *top);

// Processes one include element. On success *walk_from is the first node
// the walk should visit next among those that took its place (NULL: go on
// after them). False after a fatal error.
bool process_include(const Context &context, QuorvelElement *include, QuorvelNode **walk_from) {
  *walk_from = nullptr;
  QuorvelNode *fallback = nullptr;
  if (!check_include(context, include, &fallback)) return false;
  auto *buffers = static_cast<IncludeBuffers *>(qv::rt_alloc(sizeof(IncludeBuffers)));
  if (!buffers) return fail(context, include, "out of memory");
  buffers->reason[0] = '\0';
  buffers->same_document = false;
  Outcome outcome;
  {
    Placement placement(context, include, *buffers);
    outcome = include_target(context, include, *buffers, placement);
    if (outcome == Outcome::kDone) {
      // Copies of this document's own nodes may hold includes of their own.
      if (buffers->same_document) *walk_from = placement.first();
      placement.finish();
    }
  }
  bool ok = outcome == Outcome::kDone;
  if (outcome == Outcome::kResource) {
    if (fallback && !parent_element_of(quorvel_element_as_node(include))) {
      ok = fail(context, include, "%s; the fallback of an include element at the top cannot be taken", buffers->reason);
    } else if (fallback) {
      ok = check_structure(context, fallback);
      if (ok) *walk_from = take_fallback(include, fallback);
    } else {
      ok = fail(context, include, "%s, and the include element has no fallback", buffers->reason);
    }
  }
  qv::rt_free(buffers);
  return ok;
}

// The next node in document order after the subtree of `node`, within the
// subtree of `top`.
QuorvelNode *next_after(QuorvelNode *node, QuorvelNode *top) {
  while (node && node != top) {
    if (QuorvelNode *sibling = quorvel_node_next_sibling(node)) return sibling;
    node = quorvel_node_parent(node);
  }
  return nullptr;
}

// Before anything changes, the tree is checked for misplaced XInclude
// elements (a fallback outside an include, an include holding an include,
// another XInclude element or two fallbacks), so that such a document
// fails with every include element still in place. The content of a
// fallback is checked only when the fallback is taken.
bool check_structure(const Context &context, QuorvelNode *top) {
  QuorvelNode *node = top;
  while (node) {
    if (quorvel_node_get_type(node) == QUORVEL_NODE_ELEMENT) {
      if (is_include(context, node)) {
        QuorvelNode *fallback = nullptr;
        if (!check_include_children(context, quorvel_node_as_element(node), &fallback)) return false;
        node = next_after(node, top);
        continue;
      }
      if (is_fallback(context, node) &&
                 !is_include(context, quorvel_node_parent(node))) {
        return fail(context, quorvel_node_as_element(node), "a fallback element outside an include element");
      }
      if (QuorvelNode *child = quorvel_node_first_child(node)) {
        node = child;
        continue;
      }
    }
    node = next_after(node, top);
  }
  return true;
}

}  // namespace

bool xinclude_process_document(QuorvelDocument *doc, const char *base, int nesting, XIncludeRun &run,
                               const XIncludeChainLink *chain, QuorvelNode *subtree) {
  if (!doc) return true;
  XIncludeSnapshots snapshots;
  Context context{doc, base ? base : "", nesting, run, chain, &snapshots};
  QuorvelElement *root = quorvel_document_root(doc);
  if (!root) return true;
  if (nesting > kXIncludeMaxNesting) return fail(context, root, "included documents nest deeper than %d", kXIncludeMaxNesting);
  QuorvelNode *top = subtree ? subtree : quorvel_element_as_node(root);
  if (!check_structure(context, top)) return false;
  // An include element at the top has only itself to point at.
  if (!is_include(context, top) && !snapshot_subtree(context, top)) return false;
  QuorvelNode *node = top;
  while (node) {
    if (quorvel_node_get_type(node) != QUORVEL_NODE_ELEMENT) {
      node = next_after(node, top);
      continue;
    }
    if (is_include(context, node)) {
      QuorvelNode *parent = quorvel_node_parent(node);
      QuorvelNode *after = quorvel_node_next_sibling(node);
      bool is_top = node == top;
      QuorvelNode *walk_from = nullptr;
      if (!process_include(context, quorvel_node_as_element(node), &walk_from)) return false;
      if (is_top) {
        // The new document element is visited from its start.
        root = quorvel_document_root(doc);
        top = root ? quorvel_element_as_node(root) : nullptr;
        node = top;
        continue;
      }
      node = walk_from ? walk_from : after ? after : next_after(parent, top);
      continue;
    }
    if (is_fallback(context, node))
      return fail(context, quorvel_node_as_element(node), "a fallback element outside an include element");
    QuorvelNode *child = quorvel_node_first_child(node);
    node = child ? child : next_after(node, top);
  }
  return true;
}
