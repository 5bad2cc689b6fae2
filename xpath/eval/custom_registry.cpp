// Assembly of a document's own function registry: the standard functions
// plus EXSLT, the XSLT bridge of a running transformation, Schematron's key
// and current functions and the caller's functions, cached on the document. Documents
// under a transformation without caller functions or a key context copy one
// of two process-wide templates instead of registering everything again.
#include "xpath/eval/custom_registry.h"

#include <cstring>
#include <mutex>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "xpath/eval/function_registry.h"
#include "xpath/eval/registry_services.h"
#include "xpath/eval/user_functions.h"

namespace {

// The user data the XSLT functions are registered with in a template, to be
// replaced by the running transform state in each copy.
void *const kTransformPlaceholder = reinterpret_cast<void *>(1);

struct RegistryTemplate {
  XPathFunctionEntry *entries;
  uint64_t count;
  uint64_t *placeholders;  // indexes of the entries that take the transform state
  uint64_t placeholder_count;
};

std::mutex g_fn_template_mutex;
RegistryTemplate g_fn_templates[2];  // without EXSLT, with EXSLT

XPathRegistry *copy_of_standard() {
  XPathRegistry *standard = xpath_function_registry_get_standard();
  return standard != nullptr ? xpath_registry_copy(standard->entries, standard->count) : nullptr;
}

// Builds the template from a filled registry, which it takes over.
bool build_template(RegistryTemplate *t, bool exslt) {
  XPathRegistry *registry = copy_of_standard();
  if (registry == nullptr) return false;
  if (exslt) quorvel_exslt_register(registry);
  xslt_register_bridge_static(registry, kTransformPlaceholder);
  uint64_t n = 0;
  for (uint64_t i = 0; i < registry->count; ++i) n += registry->entries[i].user_data == kTransformPlaceholder;
  auto *indexes = static_cast<uint64_t *>(qv::rt_alloc((n > 0 ? n : 1) * sizeof(uint64_t)));
  if (indexes == nullptr) {
    xpath_function_registry_free(registry);
    return false;
  }
  n = 0;
  for (uint64_t i = 0; i < registry->count; ++i) {
    if (registry->entries[i].user_data == kTransformPlaceholder)
      indexes[n++] = i;
    else
      registry->entries[i].user_data = nullptr;
  }
  t->entries = registry->entries;
  t->count = registry->count;
  t->placeholders = indexes;
  t->placeholder_count = n;
  qv::rt_free(registry->slots);
  qv::rt_free(registry);  // the entry array now belongs to the template
  return true;
}

XPathRegistry *from_template(QuorvelDocument *doc) {
  RegistryTemplate *t = &g_fn_templates[doc->exslt_enabled ? 1 : 0];
  {
    std::lock_guard<std::mutex> hold(g_fn_template_mutex);
    if (t->entries == nullptr && !build_template(t, doc->exslt_enabled != 0)) return nullptr;
  }
  // Read-only once built: copied without the lock.
  XPathRegistry *registry = xpath_registry_copy(t->entries, t->count);
  if (registry == nullptr) return nullptr;
  auto *state = static_cast<XsltTransformState *>(doc->transform_state);
  for (uint64_t i = 0; i < t->placeholder_count; ++i) registry->entries[t->placeholders[i]].user_data = state;
  xslt_register_ufn_handlers(registry, state);
  return registry;
}

XPathRegistry *assemble(QuorvelDocument *doc) {
  XPathRegistry *registry = copy_of_standard();
  if (registry == nullptr) return nullptr;
  if (doc->exslt_enabled) quorvel_exslt_register(registry);
  if (doc->transform_state != nullptr)
    xslt_register_bridge_handlers(registry, static_cast<XsltTransformState *>(doc->transform_state));
  if (doc->key_context != nullptr) {
    xpath_function_registry_register_ud(registry, "key", sch_fn_key, 2, 2, doc->key_context);
    xpath_function_registry_register_ud(registry, "current", sch_fn_current, 0, 0, doc->key_context);
  }
  // Newest first, each replacing by name: the earliest registration of a
  // name ends up in effect. One that finds no room is skipped.
  for (DocumentUserFunction *f = doc->user_functions; f != nullptr; f = f->next)
    xpath_function_registry_register_ud(registry, f->name, custom_xpath_thunk, 0, 32, f->record);
  return registry;
}

}  // namespace

XPathRegistry *xpath_registry_copy(const XPathFunctionEntry *entries, uint64_t count) {
  if (entries == nullptr && count > 0) return nullptr;
  auto *registry = static_cast<XPathRegistry *>(qv::rt_calloc(1, sizeof(XPathRegistry)));
  if (registry == nullptr) return nullptr;
  uint64_t capacity = 8;
  while (capacity < count) capacity *= 2;
  registry->entries = static_cast<XPathFunctionEntry *>(qv::rt_alloc(capacity * sizeof(XPathFunctionEntry)));
  if (registry->entries == nullptr) {
    qv::rt_free(registry);
    return nullptr;
  }
  if (count > 0) std::memcpy(registry->entries, entries, count * sizeof(XPathFunctionEntry));
  registry->count = count;
  registry->capacity = capacity;
  xpath_function_registry_index(registry);
  return registry;
}

XPathRegistry *quorvel_xpath_build_custom_registry(QuorvelDocument *doc) {
  if (doc == nullptr) return nullptr;
  if (doc->user_functions == nullptr && !doc->exslt_enabled && doc->transform_state == nullptr &&
      doc->key_context == nullptr)
    return nullptr;
  if (doc->function_registry != nullptr) return doc->function_registry;
  XPathRegistry *registry = nullptr;
  if (doc->transform_state != nullptr && doc->user_functions == nullptr && doc->key_context == nullptr)
    registry = from_template(doc);
  if (registry == nullptr) registry = assemble(doc);
  doc->function_registry = registry;
  return registry;
}
