// The XInclude walk: include elements are processed after their children
// (so a fallback's own includes are resolved first) and replaced by the
// included document, the element a pointer selects in it, the file's text
// or the fallback. The walk over a document is iterative; nesting into
// included documents is bounded, and a document already being included on
// the current chain is not included again (the include takes its fallback).
#include <cstdlib>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/leaf.h"
#include "core/records/node.h"
#include "parser/dtd/xinclude.h"

namespace {

// Buffers of one include, on the heap so that nesting costs little stack.
struct IncludeBuffers {
  char resource[kXIncludeUriSize];
  char target[kXIncludeUriSize];
  char mapped[kXIncludeUriSize];
  char directory[kXIncludeUriSize];
};

struct Context {
  QuorvelDocument *host;
  int nesting;
  const QuorvelXIncludeOptions &options;
  const XIncludeChainLink *chain;
};

bool on_chain(const XIncludeChainLink *chain, const char *target, const char *pointer) {
  for (; chain; chain = chain->outer)
    if (std::strcmp(chain->target, target) == 0 && std::strcmp(chain->pointer, pointer) == 0) return true;
  return false;
}

QuorvelElement *parent_element_of(QuorvelElement *element) {
  QuorvelNode *parent = quorvel_node_parent(quorvel_element_as_node(element));
  return parent && quorvel_node_get_type(parent) == QUORVEL_NODE_ELEMENT ? quorvel_node_as_element(parent) : nullptr;
}

// Puts `result` where the include element is; the include element leaves
// the tree. A node of another document is copied in, unless that document
// was absorbed by the host, in which case it moves. False when nothing
// changed.
QuorvelNode *replace_include(QuorvelElement *include, QuorvelNode *result) {
  QuorvelNode *at = quorvel_element_as_node(include);
  if (quorvel_element_insert_before(at, result) != QUORVEL_OK) return nullptr;
  QuorvelNode *placed = quorvel_node_previous_sibling(at);
  quorvel_node_unlink(at);
  return placed;
}

bool same_prefix(const char *a, const char *b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

bool declares_prefix(QuorvelElement *element, const char *prefix) {
  size_t count = quorvel_element_namespace_count(element);
  for (size_t i = 0; i < count; ++i)
    if (same_prefix(quorvel_element_namespace_decl_prefix(element, i), prefix)) return true;
  return false;
}

// A copy of an element taken out of its document keeps the namespaces in
// scope at its old place: the declarations of its former ancestors, nearest
// first, that it does not declare itself.
void keep_in_scope_namespaces(QuorvelElement *copy, QuorvelElement *original) {
  QuorvelNode *ancestor = quorvel_node_parent(quorvel_element_as_node(original));
  for (; ancestor && quorvel_node_get_type(ancestor) == QUORVEL_NODE_ELEMENT; ancestor = quorvel_node_parent(ancestor)) {
    QuorvelElement *element = quorvel_node_as_element(ancestor);
    size_t count = quorvel_element_namespace_count(element);
    for (size_t i = 0; i < count; ++i) {
      const char *prefix = quorvel_element_namespace_decl_prefix(element, i);
      const char *uri = quorvel_element_namespace_decl_uri(element, i);
      if (uri && !declares_prefix(copy, prefix)) quorvel_element_add_namespace_definition(copy, prefix, uri);
    }
  }
}

// The fallback: its element children move in front of the include element
// (other children are dropped), or, without element children, a text node
// with its text content takes the include's place. Without a fallback the
// include element stays.
void take_fallback(QuorvelElement *include, QuorvelDocument *host) {
  QuorvelNode *fallback = nullptr;
  for (QuorvelNode *child = quorvel_node_first_child(quorvel_element_as_node(include)); child;
       child = quorvel_node_next_sibling(child))
    if (quorvel_xinclude_is_fallback_element(child)) {
      fallback = child;
      break;
    }
  if (!fallback) return;
  QuorvelNode *at = quorvel_element_as_node(include);
  bool has_element = false;
  for (QuorvelNode *child = quorvel_node_first_child(fallback); child; child = quorvel_node_next_sibling(child))
    if (quorvel_node_get_type(child) == QUORVEL_NODE_ELEMENT) has_element = true;
  if (has_element) {
    QuorvelNode *child = quorvel_node_first_child(fallback);
    while (child) {
      QuorvelNode *next = quorvel_node_next_sibling(child);
      if (quorvel_node_get_type(child) == QUORVEL_NODE_ELEMENT && quorvel_element_insert_before(at, child) != QUORVEL_OK)
        return;  // what moved so far stays; so does the include element
      child = next;
    }
    quorvel_node_unlink(at);
    return;
  }
  char *text = quorvel_element_get_text_content(fallback);
  if (!text) return;
  QuorvelTextRecord *node = host->pool ? quorvel_text_create(text, std::strlen(text), host->pool, host) : nullptr;
  qv::rt_free(text);
  if (node) replace_include(include, &node->header);
}

// The resource's bytes from the caller's loader or the file; NULL when
// neither gives them. The buffer is released with rt_free.
char *load_resource(const QuorvelXIncludeOptions &options, const char *uri, size_t *length) {
  *length = 0;
  if (options.loader) {
    char *content = nullptr;
    size_t size = 0;
    if (options.loader(uri, options.user_data, &content, &size) == 1 && content) {
      *length = size;
      return content;
    }
    // A loader that declined keeps whatever it left in `content`.
  }
  return quorvel_load_file(uri, length);
}

// Parses an included document, processes its own includes against its own
// directory, and puts its root element, or the element the pointer selects
// in it, in the include element's place. False when the include must take
// its fallback.
bool include_document(const Context &context, QuorvelElement *include, const char *content, size_t length,
                      IncludeBuffers &buffers, const char *pointer) {
  int status = 0;
  QuorvelDocument *included = quorvel_parse_string(content, length, &status);
  if (!included || status != 0) {
    quorvel_document_free(included);
    return false;
  }
  xinclude_directory_of(buffers.target, buffers.directory);
  XIncludeChainLink link{buffers.target, pointer, context.chain};
  xinclude_process_document(included, buffers.directory, context.nesting + 1, context.options, &link);
  QuorvelElement *root = quorvel_document_root(included);
  if (!root) {
    quorvel_document_free(included);
    return false;
  }
  QuorvelElement *selected = *pointer ? xinclude_pointer_select(included, pointer) : nullptr;
  if (selected) {
    // Only the selected element is wanted: it is copied into the host and
    // the rest of the included document goes.
    if (QuorvelNode *copy = replace_include(include, quorvel_element_as_node(selected)))
      keep_in_scope_namespaces(quorvel_node_as_element(copy), selected);
    quorvel_document_free(included);
    return true;
  }
  // The whole document: the host absorbs it, so its root element moves into
  // the host's tree without a copy and lives as long as the host. When the
  // host cannot absorb it, the root element is copied instead.
  quorvel_document_absorb(context.host, included);
  replace_include(include, quorvel_element_as_node(root));
  quorvel_document_free(included);  // once absorbed, this drops only our hold
  return true;
}

// Steps of one include element; false when it must take its fallback.
bool include_target(const Context &context, QuorvelElement *include, const char *base, IncludeBuffers &buffers) {
  const char *href = quorvel_xinclude_get_href(include);
  const char *parse = quorvel_xinclude_get_parse(include);
  const char *xpointer = quorvel_xinclude_get_xpointer(include);
  if (!xpointer) xpointer = "";
  const char *hash = std::strchr(href, '#');
  const char *fragment = hash && hash[1] ? hash + 1 : "";
  size_t resource_length = hash ? static_cast<size_t>(hash - href) : std::strlen(href);
  if (resource_length >= kXIncludeUriSize) return false;
  std::memcpy(buffers.resource, href, resource_length);
  buffers.resource[resource_length] = '\0';
  bool xml = std::strcmp(parse, "xml") == 0;
  if (!xml && (*fragment || *xpointer)) return false;
  if (*fragment && *xpointer) return false;
  if (!xml && std::strcmp(parse, "text") != 0) return false;

  if (!xinclude_merge_uri(base && *base ? base : nullptr, buffers.resource, buffers.target)) return false;
  const char *catalog = context.options.catalog;
  const char *uri = buffers.target;
  if (catalog && *catalog && xinclude_catalog_lookup(catalog, buffers.target, buffers.mapped)) uri = buffers.mapped;
  if (context.options.local_only && xinclude_is_remote(uri)) return false;
  const char *pointer = *xpointer ? xpointer : fragment;
  // An inclusion loop is a resource error, handled like a missing target.
  if (xml && on_chain(context.chain, buffers.target, pointer)) return false;

  size_t length = 0;
  char *content = load_resource(context.options, uri, &length);
  if (!content) return false;
  bool done = false;
  if (xml) {
    done = include_document(context, include, content, length, buffers, pointer);
  } else if (QuorvelTextRecord *text =
                 context.host->pool ? quorvel_text_create(content, length, context.host->pool, context.host) : nullptr) {
    replace_include(include, &text->header);
    done = true;
  }
  std::free(content);
  return done;
}

void process_include(const Context &context, QuorvelElement *include, const char *base) {
  const char *href = quorvel_xinclude_get_href(include);
  if (!href || !*href) return;
  // The document's root element is never replaced.
  if (!parent_element_of(include)) return;
  auto *buffers = static_cast<IncludeBuffers *>(qv::rt_alloc(sizeof(IncludeBuffers)));
  if (!buffers) return;
  if (!include_target(context, include, base, *buffers)) take_fallback(include, context.host);
  qv::rt_free(buffers);
}

// One element on the walk: its effective base and the next child to visit.
struct Frame {
  QuorvelElement *element;
  QuorvelNode *next_child;
  const char *base;
  char *owned_base;  // set when the element's xml:base made a new base
};

class FrameStack {
 public:
  ~FrameStack() {
    while (count_ > 0) pop();
    qv::rt_free(frames_);
  }
  bool empty() const { return count_ == 0; }
  Frame &top() { return frames_[count_ - 1]; }
  void pop() { qv::rt_free(frames_[--count_].owned_base); }
  // Pushes the element with its effective base (step: an xml:base that is
  // absolute, or met without a base, stands; a relative one resolves
  // against the base). False when memory runs out.
  bool push(QuorvelElement *element, const char *base) {
    if (count_ == capacity_) {
      size_t capacity = capacity_ ? capacity_ * 2 : 16;
      auto *grown = static_cast<Frame *>(qv::rt_realloc(frames_, capacity * sizeof(Frame)));
      if (!grown) return false;
      frames_ = grown;
      capacity_ = capacity;
    }
    Frame frame{element, quorvel_node_first_child(quorvel_element_as_node(element)), base, nullptr};
    QuorvelAttribute *attribute = quorvel_element_get_attribute_by_name(element, "xml:base");
    const char *xml_base = attribute ? quorvel_attribute_get_value(element, attribute) : nullptr;
    if (xml_base && *xml_base) {
      if (xinclude_has_scheme(xml_base) || !*base) {
        frame.owned_base = qv::rt_strdup(xml_base);
      } else {
        char merged[kXIncludeUriSize];
        if (xinclude_merge_uri(base, xml_base, merged)) frame.owned_base = qv::rt_strdup(merged);
      }
      // Without memory for the new base the outer one stays in force.
      if (frame.owned_base) frame.base = frame.owned_base;
    }
    frames_[count_++] = frame;
    return true;
  }

 private:
  Frame *frames_ = nullptr;
  size_t count_ = 0;
  size_t capacity_ = 0;
};

}  // namespace

void xinclude_process_document(QuorvelDocument *doc, const char *base, int nesting,
                               const QuorvelXIncludeOptions &options, const XIncludeChainLink *chain) {
  if (!doc || nesting > kXIncludeMaxNesting) return;
  QuorvelElement *root = quorvel_document_root(doc);
  if (!root) return;
  Context context{doc, nesting, options, chain};
  FrameStack stack;
  if (!stack.push(root, base ? base : "")) return;
  while (!stack.empty()) {
    Frame &frame = stack.top();
    if (QuorvelNode *child = frame.next_child) {
      // The next sibling is taken first: the child may be replaced.
      frame.next_child = quorvel_node_next_sibling(child);
      if (quorvel_node_get_type(child) == QUORVEL_NODE_ELEMENT && !stack.push(quorvel_node_as_element(child), frame.base))
        return;
      continue;
    }
    QuorvelElement *element = frame.element;
    const char *element_base = frame.base;
    if (quorvel_xinclude_is_include_element(quorvel_element_as_node(element)))
      process_include(context, element, element_base);
    stack.pop();
  }
}
