// The declarations of one key name that an index build visits, in
// stylesheet order. A declaration whose every match alternative ends in a
// plain element name test carries those names, so the walk over the
// document turns away every other node without running the matcher.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/records/node_records.h"
#include "xslt/model/xslt_model.h"

// Whether the declaration is complete and named `name` (an expanded name).
bool xslt_key_decl_usable(const XsltKeyDecl *decl, const char *name);

class XsltKeyDeclarations {
 public:
  XsltKeyDeclarations(const XsltKeyDecl *all, const char *name);
  ~XsltKeyDeclarations();
  XsltKeyDeclarations(const XsltKeyDeclarations &) = delete;
  XsltKeyDeclarations &operator=(const XsltKeyDeclarations &) = delete;

  // False when memory ran out while listing them.
  bool ok() const { return count_ == 0 || entries_ != nullptr; }
  size_t count() const { return entries_ ? count_ : 0; }
  const XsltKeyDecl *decl(size_t i) const { return entries_[i].decl; }
  // False only where the declaration's match cannot select the node; true
  // leaves the verdict to the matcher.
  bool may_match(size_t i, const QuorvelNode *node) const {
    const Entry &entry = entries_[i];
    if (entry.name_count == 0) return true;
    if (node->kind != QUORVEL_NODE_ELEMENT) return false;
    const auto *element = reinterpret_cast<const QuorvelElement *>(node);
    for (uint32_t n = 0; n < entry.name_count; ++n)
      if (element->name_length == entry.lengths[n] && element->name_hash == entry.hashes[n]) return true;
    return false;
  }
  // True when every declaration matches only elements of listed names.
  bool names_only() const {
    for (size_t i = 0; i < count(); ++i)
      if (entries_[i].name_count == 0) return false;
    return count() > 0;
  }
  // Hands `each` the length and hash of every listed element name; false
  // as soon as it returns false.
  template <typename Each>
  bool each_name(Each each) const {
    for (size_t i = 0; i < count(); ++i)
      for (uint32_t n = 0; n < entries_[i].name_count; ++n)
        if (!each(entries_[i].lengths[n], entries_[i].hashes[n])) return false;
    return true;
  }

 private:
  static constexpr size_t kNamesMax = 4;
  struct Entry {
    const XsltKeyDecl *decl;
    uint32_t name_count;  // 0: any node may match
    uint8_t lengths[kNamesMax];
    uint16_t hashes[kNamesMax];
  };
  Entry *entries_ = nullptr;
  size_t count_ = 0;
};
