// Attribute defaults: gives the elements of a document the attributes its
// DTD declares with a default value and that they do not carry yet.
//
// The tree is walked in document order through parent and sibling links,
// so trees of any width and depth are covered in constant extra memory.
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/memory/pool.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/tree_walk.h"
#include "core/tree/namespace_declarations.h"
#include "parser/dtd/dtd.h"
#include "parser/entity_decode.h"
#include "quorvel.h"

namespace {

// Whether the element declares the prefix itself.
bool declares_prefix_itself(QuorvelElement *element, const char *prefix) {
  const size_t count = quorvel_element_namespace_count(element);
  for (size_t i = 0; i < count; ++i) {
    const char *declared = quorvel_element_namespace_decl_prefix(element, i);
    if (declared != nullptr && std::strcmp(declared, prefix) == 0) return true;
  }
  return false;
}

// Whether a value of the declared type has its spaces collapsed: every
// type but CDATA (XML 1.0 §3.3.3).
bool tokenized_type(const char *type) { return type && std::strcmp(type, "CDATA") != 0; }

// The value without leading and trailing spaces and with each run of
// spaces made one, as a pool copy; NULL when memory runs out.
const char *collapse_spaces(const char *value, QuorvelPool *pool) {
  const size_t length = std::strlen(value);
  auto *out = static_cast<char *>(quorvel_pool_alloc(pool, length + 1));
  if (!out) return nullptr;
  size_t n = 0;
  for (const char *q = value; *q; ++q) {
    if (*q == ' ') {
      if (n && out[n - 1] != ' ') out[n++] = ' ';
    } else {
      out[n++] = *q;
    }
  }
  if (n && out[n - 1] == ' ') --n;
  out[n] = '\0';
  return out;
}

// The default values as attributes take them: references expanded with the
// DTD's entities (a bounded expansion) and, for a type other than CDATA,
// spaces collapsed; each value decoded once per walk when there is memory
// to remember it. A value that cannot be decoded is used as written; NULL
// when its decoding ran out of memory.
class DefaultValues {
 public:
  explicit DefaultValues(QuorvelDocument *doc) : doc_(doc), dtd_(doc->dtd) {
    decoded_ = static_cast<const char **>(qv::rt_calloc(dtd_->defaulted_count, sizeof(const char *)));
  }
  ~DefaultValues() { qv::rt_free(decoded_); }
  DefaultValues(const DefaultValues &) = delete;
  DefaultValues &operator=(const DefaultValues &) = delete;

  const char *value(uint64_t index) {
    if (decoded_ && decoded_[index]) return decoded_[index];
    const char *value = dtd_->defaulted[index]->default_value;
    if (std::strchr(value, '&')) {
      const QuorvelStringView view = {value, std::strlen(value)};
      uint64_t budget = entity_expansion_limit(view.length);
      bool over_budget = false, out_of_memory = false;
      const char *expanded =
          quorvel_decode_entities_view_budgeted(&view, dtd_, doc_->pool, &budget, &over_budget, &out_of_memory,
                                                nullptr);
      if (out_of_memory) return nullptr;
      if (expanded) value = expanded;
    }
    if (tokenized_type(dtd_->defaulted[index]->type) && !(value = collapse_spaces(value, doc_->pool))) return nullptr;
    if (decoded_) decoded_[index] = value;
    return value;
  }

 private:
  QuorvelDocument *doc_;
  const QuorvelDtd *dtd_;
  const char **decoded_ = nullptr;
};

// False when an attribute could not be set.
bool apply_to_element(QuorvelElement *element, const QuorvelDtd *dtd, DefaultValues &values) {
  const char *local = element_local_name(element);
  const std::string_view name = local ? local : "";
  bool complete = true;
  // A defaulted "xmlns:p" declares its prefix on the element, before the
  // defaulted attributes that may use it (Namespaces in XML 1.0 §3). A
  // defaulted "xmlns" is left alone: the element's name is bound already.
  for (uint64_t i = 0; i < dtd->defaulted_count; ++i) {
    const DtdAttributeDeclaration *declaration = dtd->defaulted[i];
    const char *attribute = declaration->attribute_name;
    if (name != declaration->element_name || std::strncmp(attribute, "xmlns:", 6) != 0 || attribute[6] == '\0' ||
        declares_prefix_itself(element, attribute + 6))
      continue;
    const char *value = values.value(i);
    if (!value || !*value) continue;
    const QuorvelStatus status = quorvel_element_add_namespace_definition(element, attribute + 6, value);
    if (status == QUORVEL_ERROR_MEMORY) complete = false;
  }
  for (uint64_t i = 0; i < dtd->defaulted_count; ++i) {
    const DtdAttributeDeclaration *declaration = dtd->defaulted[i];
    if (name != declaration->element_name || is_namespace_declaration_name(declaration->attribute_name)) continue;
    // Looked for by full name, as the setter finds it: a prefixed attribute
    // the document carries keeps its value even when its prefix is unbound.
    if (quorvel_element_get_attribute_by_name(element, declaration->attribute_name)) continue;
    const char *value = values.value(i);
    if (!value || quorvel_element_set_attribute(element, declaration->attribute_name, value) != QUORVEL_OK)
      complete = false;
  }
  return complete;
}

}  // namespace

QuorvelStatus quorvel_dtd_apply_attribute_defaults(QuorvelDocument *document) {
  if (!document) return QUORVEL_ERROR_NULL;
  QuorvelElement *root = document_root_element(document);
  if (!document->dtd || document->dtd->defaulted_count == 0 || !root) return QUORVEL_OK;
  DefaultValues values(document);
  bool complete = true;
  QuorvelNode *top = &root->header;
  for (QuorvelNode *node = top; node; node = tree_next_preorder(node, top))
    if (node->kind == QUORVEL_NODE_ELEMENT &&
        !apply_to_element(reinterpret_cast<QuorvelElement *>(node), document->dtd, values))
      complete = false;
  return complete ? QUORVEL_OK : QUORVEL_ERROR_MEMORY;
}
