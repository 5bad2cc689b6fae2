// Computed node constructors. Element and document constructors write the
// node as markup and parse it into a new document that is attached to the
// context's document; every name is checked and every string is escaped on
// the way, so no content can change the structure of what is built.
// Processing-instruction and comment constructors give markup text.
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/memory/growable_array.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/conversions.h"
#include "xpath/front/lexer.h"
#include "xpath/values/member_markup.h"
#include "xpath/values/node_array.h"
#include "xpath/context/operators.h"
#include "xpath/front/packed_text.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/eval/registry_services.h"
#include "xpath/values/result.h"
#include "xpath/eval/form_dispatch.h"
#include "xpath/values/value_carrier.h"

namespace {

bool is_op(const XPathAstNode *node, XPathOperatorKind code) {
  return node != nullptr && node->kind == XPATH_AST_OPERATOR && ast_operator(node) == code;
}

bool valid_ncname(const char *start, size_t length) {
  if (length == 0 || !is_ncname_start(static_cast<unsigned char>(start[0]))) return false;
  for (size_t i = 1; i < length; ++i)
    if (!is_ncname_char(static_cast<unsigned char>(start[i]))) return false;
  return true;
}

// A name or a prefixed name.
bool valid_qname(const char *name) {
  const char *colon = std::strchr(name, ':');
  if (colon == nullptr) return valid_ncname(name, std::strlen(name));
  return valid_ncname(name, static_cast<size_t>(colon - name)) && valid_ncname(colon + 1, std::strlen(colon + 1));
}

// Appends text escaped for content or (with `attribute`) for a value in
// double quotes; white-space characters that parsing would normalize are
// written as references.
void append_escaped(PackedText &out, const char *text, bool attribute) {
  for (const char *p = text; *p != '\0'; ++p) {
    switch (*p) {
      case '&': out.append("&amp;"); break;
      case '<': out.append("&lt;"); break;
      case '>': out.append("&gt;"); break;
      case '\r': out.append("&#13;"); break;
      case '"': attribute ? out.append("&quot;") : out.append('"'); break;
      case '\n': attribute ? out.append("&#10;") : out.append('\n'); break;
      case '\t': attribute ? out.append("&#9;") : out.append('\t'); break;
      default: out.append(*p);
    }
  }
}

bool append_owned_escaped(PackedText &out, char *text) {
  if (text == nullptr) return false;
  append_escaped(out, text, false);
  qv::rt_free(text);
  return !out.failed();
}

// The value of an attribute or text constructor: "" without a child or when
// it fails, the node values of two or more items joined by blanks, else the
// string value. NULL when memory runs out.
char *constructor_value(XPathEvalContext *ctx, const XPathAstNode *node) {
  if (node->child_count == 0) return qv::rt_strdup("");
  bool hard = false;
  QuorvelXPathResult *value = xpath_evaluate_operand(ctx, node->children[0], &hard);
  if (value == nullptr) return hard || ctx->xquery_mode ? nullptr : qv::rt_strdup("");
  char *text = nullptr;
  if (value->kind == QUORVEL_XPATH_NODESET && value->value.nodes != nullptr && value->value.nodes->count >= 2) {
    PackedText joined;
    for (size_t i = 0; i < value->value.nodes->count; ++i) {
      if (i > 0) joined.append(' ');
      const char *item = quorvel_xpath_result_node_value(value, i);
      joined.append(item != nullptr ? item : "");
    }
    text = joined.release();
  } else {
    text = xpath_value_text(ctx, value);
  }
  xpath_result_free(value);
  return text;
}

// Comment and instruction constructors among an element's or document's
// children become real nodes when their markup is well-formed; otherwise
// their markup is kept as text.
bool append_comment_or_pi(XPathEvalContext *ctx, PackedText &out, const XPathAstNode *child) {
  char *content = constructor_value(ctx, child);
  if (content == nullptr) return false;
  bool comment = is_op(child, XPATH_OP_COMMENT_CONSTRUCTOR);
  const char *target = child->text != nullptr ? child->text : "";
  size_t length = std::strlen(content);
  bool well_formed = comment ? std::strstr(content, "--") == nullptr && (length == 0 || content[length - 1] != '-')
                             : valid_ncname(target, std::strlen(target)) && std::strcmp(target, "xml") != 0 &&
                                   std::strstr(content, "?>") == nullptr;
  PackedText markup;
  markup.append(comment ? "<!--" : "<?");
  if (!comment) {
    markup.append(target);
    if (length > 0) markup.append(' ');
  }
  markup.append(content);
  markup.append(comment ? "-->" : "?>");
  qv::rt_free(content);
  if (markup.failed()) return false;
  if (well_formed)
    out.append(markup.data(), markup.size());
  else
    append_escaped(out, markup.data(), false);
  return !out.failed();
}

// One content expression: nodes as markup (elements) or escaped string
// values, other values as their escaped string value; a failure adds
// nothing, except in a query, where it fails the constructor (and the
// query) with its message. False when memory runs out or the constructor
// must fail.
//
// `after_atomic` carries over from the member before in the same enclosed
// expression: adjacent atomic values are separated by a blank.
bool append_content(XPathEvalContext *ctx, PackedText &out, const XPathAstNode *child, bool *after_atomic) {
  if (is_op(child, XPATH_OP_COMMENT_CONSTRUCTOR) || is_op(child, XPATH_OP_PI_CONSTRUCTOR))
    return append_comment_or_pi(ctx, out, child);
  if (is_op(child, XPATH_OP_TEXT_CONSTRUCTOR)) {
    // A text node: the atomic values on either side stay apart.
    char *text = constructor_value(ctx, child);
    *after_atomic = false;
    return text != nullptr && append_owned_escaped(out, text);
  }
  bool hard = false;
  QuorvelXPathResult *value = xpath_evaluate_operand(ctx, child, &hard);
  if (value == nullptr) return !hard && !ctx->xquery_mode;
  bool ok = true;
  if (value->kind == QUORVEL_XPATH_NODESET) {
    for (size_t i = 0; ok && value->value.nodes != nullptr && i < value->value.nodes->count; ++i) {
      QuorvelNode *item = value->value.nodes->items[i];
      if (xpath_item_is_marker(item)) continue;
      // Adjacent atomic values become one text, separated by a blank.
      bool atomic = item->kind == QUORVEL_NODE_ITEM && xpath_carrier_anchored_node(item) == nullptr;
      if (atomic && *after_atomic) ok = out.append(" ");
      *after_atomic = atomic;
      if (item->kind == QUORVEL_NODE_ELEMENT) {
        char *markup = ctor_member_markup(item);
        ok = ok && markup != nullptr && out.append(markup);
        qv::rt_free(markup);
      } else {
        ok = ok && append_owned_escaped(out, get_node_text(item));
      }
    }
  } else {
    ok = (!*after_atomic || out.append(" ")) && append_owned_escaped(out, xpath_value_text(ctx, value));
    *after_atomic = true;
  }
  xpath_result_free(value);
  return ok;
}

// Calls `each` on every child, the members of sequence children taken
// one by one; its second argument tells a member after the first of its
// sequence.
template <typename Each>
bool for_each_member(const XPathAstNode *node, Each each) {
  for (uint64_t i = 0; i < node->child_count; ++i) {
    const XPathAstNode *child = node->children[i];
    if (is_op(child, XPATH_OP_SEQUENCE)) {
      for (uint64_t k = 0; k < child->child_count; ++k)
        if (!each(child->children[k], k > 0)) return false;
    } else if (!each(child, false)) {
      return false;
    }
  }
  return true;
}

QuorvelXPathResult *invalid_name(XPathEvalContext *ctx, const char *what, const char *name) {
  xpath_context_error(ctx, "Invalid %s name in constructor: '%s'", what, name);
  return nullptr;
}

QuorvelXPathResult *single_node(QuorvelNode *node) {
  XPathNodeArray *nodes = node != nullptr ? xpath_nodeset_new() : nullptr;
  if (nodes != nullptr && xpath_nodeset_add(nodes, node) != QUORVEL_OK) {
    xpath_nodeset_free(nodes);
    nodes = nullptr;
  }
  return xpath_nodeset_result(nodes);
}

// Parses the markup into a new document attached to the context's
// document. NULL with *unparsed set when the markup builds no tree; NULL
// alone when memory runs out.
QuorvelDocument *parse_attached(XPathEvalContext *ctx, const PackedText &markup, bool *unparsed) {
  *unparsed = false;
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string(markup.data(), markup.size(), &status);
  if (doc == nullptr || (document_root_element(doc) == nullptr)) {
    *unparsed = status != QUORVEL_ERROR_MEMORY;
    quorvel_document_free(doc);
    return nullptr;
  }
  return xq_anchor_on_source(ctx, doc) == 0 ? doc : nullptr;
}

void remember(XPathEvalContext *ctx, const XPathAstNode *node, const PackedText &markup, QuorvelDocument *doc,
              QuorvelElement *element) {
  if (ctx->constructor_count == ctx->constructor_capacity) {
    uint64_t capacity = ctx->constructor_capacity == 0 ? 8 : ctx->constructor_capacity * 2;
    void *grown = qv::rt_realloc(ctx->constructor_cache, capacity * sizeof(XPathConstructorCacheEntry));
    if (grown == nullptr) return;
    ctx->constructor_cache = static_cast<XPathConstructorCacheEntry *>(grown);
    ctx->constructor_capacity = capacity;
  }
  char *copy = qv::rt_strndup(markup.data(), markup.size());
  if (copy == nullptr) return;
  ctx->constructor_cache[ctx->constructor_count++] = {node, copy, doc, element};
}

QuorvelElement *cached(const XPathEvalContext *ctx, const XPathAstNode *node, const PackedText &markup) {
  for (uint64_t i = 0; i < ctx->constructor_count; ++i) {
    const XPathConstructorCacheEntry &e = ctx->constructor_cache[i];
    if (e.node == node && std::strcmp(e.markup, markup.data()) == 0) return e.element;
  }
  return nullptr;
}

// The element a constructor's markup builds: the one this constructor
// built from the same markup earlier in the evaluation, or a new one.
QuorvelXPathResult *element_from_markup(XPathEvalContext *ctx, const XPathAstNode *node, const PackedText &markup) {
  if (markup.failed()) return nullptr;
  if (QuorvelElement *hit = cached(ctx, node, markup)) return single_node(quorvel_element_as_node(hit));
  bool unparsed = false;
  QuorvelDocument *doc = parse_attached(ctx, markup, &unparsed);
  if (doc == nullptr) return unparsed ? xpath_string_result_take(qv::rt_strdup(markup.data())) : nullptr;
  QuorvelElement *root = document_root_element(doc);
  remember(ctx, node, markup, doc, root);
  return single_node(quorvel_element_as_node(root));
}

// The prefixes an element constructor's xmlns:p attributes declare, put in
// front of the context's scoped namespaces while its content is evaluated.
class ScopedDeclarations {
 public:
  explicit ScopedDeclarations(XPathEvalContext *ctx) : ctx_(ctx), saved_(ctx->scoped_namespaces) {}
  ~ScopedDeclarations() {
    close();
    for (size_t i = 0; i < items_.size(); ++i) qv::rt_free(const_cast<char *>(items_[i].uri));
  }
  ScopedDeclarations(const ScopedDeclarations &) = delete;
  ScopedDeclarations &operator=(const ScopedDeclarations &) = delete;

  // False when memory runs out or a declaration's value fails.
  bool open(const XPathAstNode *node) {
    bool ok = true;
    for_each_member(node, [&](const XPathAstNode *child, bool) {
      if (!is_op(child, XPATH_OP_ATTRIBUTE_CONSTRUCTOR) || child->text == nullptr) return true;
      if (std::strncmp(child->text, "xmlns:", 6) != 0 || child->text[6] == '\0') return true;
      char *uri = constructor_value(ctx_, child);
      XPathScopedNamespace declaration{child->text + 6, std::strlen(child->text + 6), uri, nullptr};
      if (uri == nullptr || !items_.push(declaration)) {
        qv::rt_free(uri);
        ok = false;
      }
      return ok;
    });
    if (!ok || items_.size() == 0) return ok;
    for (size_t i = 0; i + 1 < items_.size(); ++i) items_[i].next = &items_[i + 1];
    items_.back().next = saved_;
    ctx_->scoped_namespaces = &items_[0];
    return true;
  }
  void close() { ctx_->scoped_namespaces = saved_; }

 private:
  XPathEvalContext *ctx_;
  const XPathScopedNamespace *saved_;
  qv::GrowableArray<XPathScopedNamespace, 4> items_;
};

// Whether the constructor's own attributes declare the prefix ("" for the
// default namespace) with an xmlns or xmlns:p attribute.
bool declares_prefix(const XPathAstNode *node, std::string_view prefix) {
  bool found = false;
  for_each_member(node, [&](const XPathAstNode *child, bool) {
    if (!is_op(child, XPATH_OP_ATTRIBUTE_CONSTRUCTOR) || child->text == nullptr) return true;
    std::string_view attribute = child->text;
    found = prefix.empty() ? attribute == "xmlns"
                           : attribute.size() == 6 + prefix.size() && attribute.substr(0, 6) == "xmlns:" &&
                                 attribute.substr(6) == prefix;
    return !found;
  });
  return found;
}

// Declares the prefix of a name the constructor writes (its own name or an
// attribute's) from the query's namespaces, unless the constructor's
// attributes already do or it is xml or xmlns: the markup then parses with
// the namespace the query gave the prefix.
void declare_name_prefix(XPathEvalContext *ctx, const XPathAstNode *node, PackedText &markup, const char *name) {
  const char *colon = std::strchr(name, ':');
  if (colon == nullptr) return;
  std::string_view prefix(name, static_cast<size_t>(colon - name));
  if (prefix == "xml" || prefix == "xmlns" || declares_prefix(node, prefix)) return;
  const char *uri = xpath_expr_prefix_uri(ctx, prefix.data(), prefix.size());
  if (uri == nullptr || uri[0] == '\0') return;
  PackedText declaration;
  declaration.append(" xmlns:");
  declaration.append(prefix.data(), prefix.size());
  declaration.append("=\"");
  if (declaration.failed()) return;
  if (std::strstr(markup.data(), declaration.data()) != nullptr) return;  // declared for an earlier name
  markup.append(declaration.data());
  append_escaped(markup, uri, true);
  markup.append('"');
}

QuorvelXPathResult *element_constructor(XPathEvalContext *ctx, const XPathAstNode *node) {
  const char *name = node->text != nullptr ? node->text : "e";
  if (!valid_qname(name)) return invalid_name(ctx, "element", name);
  PackedText markup;
  markup.append('<');
  markup.append(name);
  const char *default_ns = ctx->default_element_namespace;
  if (default_ns != nullptr && default_ns[0] != '\0' && std::strchr(name, ':') == nullptr &&
      !declares_prefix(node, "")) {
    markup.append(" xmlns=\"");
    append_escaped(markup, default_ns, true);
    markup.append('"');
  }
  declare_name_prefix(ctx, node, markup, name);
  for_each_member(node, [&](const XPathAstNode *child, bool) {
    if (is_op(child, XPATH_OP_ATTRIBUTE_CONSTRUCTOR) && child->text != nullptr)
      declare_name_prefix(ctx, node, markup, child->text);
    return true;
  });
  const char *bad_name = nullptr;
  bool ok = for_each_member(node, [&](const XPathAstNode *child, bool) {
    if (!is_op(child, XPATH_OP_ATTRIBUTE_CONSTRUCTOR)) return true;
    const char *attribute = child->text != nullptr ? child->text : "";
    if (!valid_qname(attribute)) {
      bad_name = attribute;
      return false;
    }
    char *value = constructor_value(ctx, child);
    if (value == nullptr) return false;
    markup.append(' ');
    markup.append(attribute);
    markup.append("=\"");
    append_escaped(markup, value, true);
    markup.append('"');
    qv::rt_free(value);
    return !markup.failed();
  });
  if (bad_name != nullptr) return invalid_name(ctx, "attribute", bad_name);
  size_t start_tag = markup.size();
  markup.append('>');
  // The constructor's xmlns:p attributes bind their prefixes for the
  // expressions of its content.
  ScopedDeclarations scope(ctx);
  ok = ok && scope.open(node);
  bool after_atomic = false;
  ok = ok && for_each_member(node, [&](const XPathAstNode *child, bool continued) {
         if (!continued) after_atomic = false;
         return is_op(child, XPATH_OP_ATTRIBUTE_CONSTRUCTOR) || append_content(ctx, markup, child, &after_atomic);
       });
  scope.close();
  if (!ok || markup.failed()) return nullptr;
  PackedText closed;
  if (markup.size() == start_tag + 1) {
    closed.append(markup.data(), start_tag);  // no content: an empty-element tag
    closed.append("/>");
  } else {
    closed.append(markup.data(), markup.size());
    closed.append("</");
    closed.append(name);
    closed.append('>');
  }
  return element_from_markup(ctx, node, closed);
}

QuorvelXPathResult *document_constructor(XPathEvalContext *ctx, const XPathAstNode *node) {
  PackedText content;
  for (uint64_t i = 0; i < node->child_count; ++i) {
    bool after_atomic = false;
    if (!append_content(ctx, content, node->children[i], &after_atomic)) return nullptr;
  }
  if (content.failed()) return nullptr;
  bool unparsed = false;
  QuorvelDocument *doc = content.size() > 0 ? parse_attached(ctx, content, &unparsed) : nullptr;
  if (doc == nullptr)
    return unparsed || content.size() == 0 ? xpath_string_result_take(qv::rt_strdup(content.data())) : nullptr;
  // The document lives as long as the context's document, as the nodes of
  // a constructed element do, so the result never outlives it.
  return single_node(quorvel_document_get_node(doc));
}

QuorvelXPathResult *attribute_constructor(XPathEvalContext *ctx, const XPathAstNode *node) {
  const char *name = node->text != nullptr ? node->text : "";
  char *value = constructor_value(ctx, node);
  if (value == nullptr) return nullptr;
  PackedText text;
  text.append(kCarrierMark);
  text.append(kCarrierAttribute);
  text.append(name);
  text.append(kCarrierKeyEnd);
  text.append(value);
  qv::rt_free(value);
  return text.failed() ? nullptr : xpath_single_carrier_result(text.data(), text.size());
}

QuorvelXPathResult *markup_constructor(XPathEvalContext *ctx, const XPathAstNode *node) {
  char *content = constructor_value(ctx, node);
  if (content == nullptr) return nullptr;
  PackedText text;
  if (is_op(node, XPATH_OP_COMMENT_CONSTRUCTOR)) {
    text.append("<!--");
    text.append(content);
    text.append("-->");
  } else {
    text.append("<?");
    text.append(node->text != nullptr ? node->text : "");
    if (content[0] != '\0') text.append(' ');
    text.append(content);
    text.append("?>");
  }
  qv::rt_free(content);
  return xpath_string_result_take(text.release());
}

}  // namespace

QuorvelXPathResult *evaluate_constructor(XPathEvalContext *ctx, const XPathAstNode *node) {
  switch (ast_operator(node)) {
    case XPATH_OP_ELEMENT_CONSTRUCTOR: return element_constructor(ctx, node);
    case XPATH_OP_ATTRIBUTE_CONSTRUCTOR: return attribute_constructor(ctx, node);
    case XPATH_OP_TEXT_CONSTRUCTOR: return xpath_string_result_take(constructor_value(ctx, node));
    case XPATH_OP_DOCUMENT_CONSTRUCTOR: return document_constructor(ctx, node);
    default: return markup_constructor(ctx, node);
  }
}
