#include "xslt/compile/key_declarations.h"

#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/element.h"

namespace {

// The local name every node the alternative matches must have: its last
// step is an unprefixed element name test, or it has no steps and names
// the element it selects. NULL when the alternative may match other nodes.
const char *element_name_of(const XsltMatchPattern *pattern) {
  if (pattern->steps_usable) {
    if (pattern->step_count < 1) return nullptr;
    const XsltPatternStep &last = pattern->steps[pattern->step_count - 1];
    bool plain = last.kind == kXsltStepName && !last.is_attribute && !last.prefix;
    return plain ? last.name : nullptr;
  }
  return pattern->has_element_name ? pattern->element_name : nullptr;
}

}  // namespace

bool xslt_key_decl_usable(const XsltKeyDecl *decl, const char *name) {
  return decl->name && decl->pattern.expression && (decl->use || decl->body) && std::strcmp(decl->name, name) == 0;
}

XsltKeyDeclarations::XsltKeyDeclarations(const XsltKeyDecl *all, const char *name) {
  for (const XsltKeyDecl *decl = all; decl; decl = decl->next) count_ += xslt_key_decl_usable(decl, name) ? 1 : 0;
  if (count_ == 0) return;
  entries_ = static_cast<Entry *>(qv::rt_calloc(count_, sizeof(Entry)));
  if (!entries_) return;
  size_t filled = 0;
  for (const XsltKeyDecl *decl = all; decl; decl = decl->next) {
    if (!xslt_key_decl_usable(decl, name)) continue;
    Entry &entry = entries_[filled++];
    entry.decl = decl;
    uint32_t names = 0;
    bool bounded = true;
    for (const XsltMatchPattern *p = decl->alternatives ? decl->alternatives : &decl->pattern; p && bounded;
         p = p->next) {
      const char *local = element_name_of(p);
      bounded = local && names < kNamesMax;
      if (!bounded) break;
      size_t length = std::strlen(local);
      entry.lengths[names] = static_cast<uint8_t>(length > 255 ? 255 : length);
      entry.hashes[names] = element_name_hash(local, length);
      ++names;
    }
    entry.name_count = bounded ? names : 0;
  }
}

XsltKeyDeclarations::~XsltKeyDeclarations() { qv::rt_free(entries_); }
