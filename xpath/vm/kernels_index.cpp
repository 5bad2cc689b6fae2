// Node-selection kernels that may answer from the document's element index:
// descendants by name, descendants carrying an attribute, and absolute
// paths. Below the index they walk elements only, without recursion, and
// drop duplicates through a hash set, so every kernel stays linear (index
// intervals: n log n) in the size of its input and output.
#include <algorithm>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/element_index.h"
#include "core/tree/root_registry.h"
#include "xpath/eval/tree_cursor.h"
#include "xpath/vm/vm_internal.h"

ElementIndex *vm_request_index(QuorvelDocument *doc, IndexUse use) {
  if (doc == nullptr) return nullptr;
  if (doc->element_index != nullptr) return doc->element_index;
  if (doc->index_requests < INT32_MAX) ++doc->index_requests;
  if (use == IndexUse::by_name || doc->index_requests >= 2) doc->element_index = element_index_build_lazy(doc);
  return doc->element_index;
}

QuorvelDocument *vm_document(XPathEvalContext *ctx) {
  QuorvelNode *node = ctx->context_node;
  QuorvelDocument *doc = nullptr;
  if (node != nullptr) {
    if (node->kind == QUORVEL_NODE_DOCUMENT) {
      doc = reinterpret_cast<QuorvelDocumentNodeRecord *>(node)->document;
    } else if (node->kind == QUORVEL_NODE_ELEMENT) {
      doc = quorvel_element_get_document(reinterpret_cast<QuorvelElement *>(node));
    } else if (node->kind == QUORVEL_NODE_TEXT || node->kind == QUORVEL_NODE_COMMENT ||
               node->kind == QUORVEL_NODE_CDATA || node->kind == QUORVEL_NODE_PI ||
               node->kind == QUORVEL_NODE_ENTITY_REF) {
      QuorvelNode *parent = walk_parent(node);
      if (parent != nullptr && parent->kind == QUORVEL_NODE_ELEMENT)
        doc = quorvel_element_get_document(reinterpret_cast<QuorvelElement *>(parent));
    }
  }
  return doc != nullptr ? doc : ctx->document;
}

namespace {

bool add(XPathNodeArray *set, QuorvelElement *element) {
  return xpath_nodeset_add_fast(set, &element->header) == QUORVEL_OK;
}

struct Interval {
  uint64_t start;
  uint64_t end;
  bool self;  // the element at the start belongs to the answer (a document node's root)
};

// The element a context item starts a descendant search from: the element
// itself, or the root element of a document node (which then counts as a
// descendant); NULL for other items.
QuorvelElement *search_start(QuorvelNode *item, bool *self) {
  *self = false;
  if (item->kind == QUORVEL_NODE_ELEMENT) return reinterpret_cast<QuorvelElement *>(item);
  if (item->kind != QUORVEL_NODE_DOCUMENT) return nullptr;
  QuorvelDocument *doc = reinterpret_cast<QuorvelDocumentNodeRecord *>(item)->document;
  *self = true;
  return doc != nullptr ? document_root_element(doc) : nullptr;
}

// The preorder intervals of the element items, sorted, with nested ones
// dropped. False when an element item is unknown to the index (the caller
// walks instead) or memory runs out (*failed set).
bool context_intervals(ElementIndex *index, const XPathNodeArray *set, Interval **out, uint64_t *count,
                       bool *failed) {
  *out = nullptr;
  *count = 0;
  auto *intervals = static_cast<Interval *>(qv::rt_alloc((set->count + 1) * sizeof(Interval)));
  if (intervals == nullptr) {
    *failed = true;
    return false;
  }
  uint64_t n = 0;
  for (uint64_t i = 0; i < set->count; ++i) {
    Interval interval;
    QuorvelElement *start = search_start(set->items[i], &interval.self);
    if (start == nullptr) continue;
    if (!quorvel_element_index_subtree_interval(index, start, &interval.start, &interval.end)) {
      qv::rt_free(intervals);
      return false;
    }
    intervals[n++] = interval;
  }
  // Equal starts: the one that includes its start element first.
  std::sort(intervals, intervals + n, [](const Interval &a, const Interval &b) {
    return a.start < b.start || (a.start == b.start && a.self && !b.self);
  });
  uint64_t kept = 0;
  for (uint64_t i = 0; i < n; ++i) {
    if (kept > 0 && intervals[i].start <= intervals[kept - 1].end) continue;
    intervals[kept++] = intervals[i];
  }
  *out = intervals;
  *count = kept;
  return true;
}

// Appends the bucket's elements inside the intervals that pass the test:
// positions after each start (at the start too with `or_self`) up to its end.
bool take_in_intervals(XPathNodeArray *out, QuorvelElement **elements, const uint64_t *positions, uint64_t size,
                       const Interval *intervals, uint64_t count, const VmNameTest &test, bool or_self) {
  for (uint64_t k = 0; k < count; ++k) {
    uint64_t from = intervals[k].start + (or_self || intervals[k].self ? 0 : 1);
    const uint64_t *first = std::lower_bound(positions, positions + size, from);
    for (uint64_t i = static_cast<uint64_t>(first - positions); i < size && positions[i] <= intervals[k].end; ++i)
      if (vm_name_passes(test, &elements[i]->header) && !add(out, elements[i])) return false;
  }
  return true;
}

// Keeps the nodes appended from `from` on that carry the attribute (with
// the value) and were not kept before.
bool keep_carriers(XPathNodeArray *set, uint64_t from, const char *attribute, size_t length, const char *value,
                   VmSeenNodes *seen) {
  uint64_t kept = from;
  for (uint64_t i = from; i < set->count; ++i) {
    auto *element = reinterpret_cast<QuorvelElement *>(set->items[i]);
    if (!vm_has_attribute(element, attribute, length, value)) continue;
    if (seen != nullptr) {
      int fresh = seen->insert(set->items[i]);
      if (fresh < 0) return false;
      if (fresh == 0) continue;
    }
    set->items[kept++] = set->items[i];
  }
  set->count = kept;
  return true;
}

// Appends the elements of a bucket that pass the test; with `skip`, that
// element is left out.
bool copy_bucket(XPathNodeArray *out, QuorvelElement **elements, uint64_t count, const VmNameTest &test,
                 const QuorvelElement *skip, bool filter) {
  if (xpath_nodeset_reserve(out, count) != QUORVEL_OK) return false;
  for (uint64_t i = 0; i < count; ++i) {
    if (elements[i] == skip || (filter && !vm_name_passes(test, &elements[i]->header))) continue;
    if (!add(out, elements[i])) return false;
  }
  return true;
}

// Whether the test needs checking on the elements of a local-name bucket.
bool bucket_needs_test(const VmNameTest &test) { return !test.any && (test.prefix != nullptr || test.uri != nullptr || test.namespaces_used); }

QuorvelXPathResult *wrap(XPathNodeArray *set, bool ok) {
  if (!ok) {
    xpath_nodeset_free(set);
    return nullptr;
  }
  return vm_nodes_result(set);
}

bool single_root_item(QuorvelDocument *doc, const XPathNodeArray *set) {
  QuorvelElement *root = doc != nullptr ? document_root_element(doc) : nullptr;
  return root != nullptr && set->count == 1 && set->items[0] == &root->header;
}

// Every item is an element the index holds (so an absent bucket means an
// empty answer).
bool all_known(ElementIndex *index, const XPathNodeArray *set) {
  for (uint64_t i = 0; i < set->count; ++i) {
    uint64_t start, end;
    bool self;
    QuorvelElement *element = search_start(set->items[i], &self);
    if (element != nullptr && !quorvel_element_index_subtree_interval(index, element, &start, &end)) return false;
  }
  return true;
}

// The walk path of the descendant kernel; false when memory runs out.
bool descendants_by_walk(XPathNodeArray *out, const XPathNodeArray *in, const VmNameTest &test, bool or_self) {
  VmSeenNodes seen;
  bool several = in->count > 1;
  for (uint64_t i = 0; i < in->count; ++i) {
    bool self;
    QuorvelElement *start = search_start(in->items[i], &self);
    if (start == nullptr) continue;
    uint64_t from = out->count;
    if (!descendant_walk(out, start, test, self || or_self)) return false;
    if (!several) continue;
    uint64_t kept = from;
    for (uint64_t j = from; j < out->count; ++j) {
      int fresh = seen.insert(out->items[j]);
      if (fresh < 0) return false;
      if (fresh == 1) out->items[kept++] = out->items[j];
    }
    out->count = kept;
  }
  return true;
}

}  // namespace

QuorvelXPathResult *vm_apply_axis_descendant(XPathEvalContext *ctx, VmStack *stack, const char *name, bool any,
                                             bool or_self) {
  XPathNodeArray *in = vm_pop_step_input(stack);
  if (in == nullptr) return nullptr;
  VmNameTest test = vm_name_test(ctx, name, any);
  XPathNodeArray *out = xpath_nodeset_new();
  bool ok = out != nullptr;
  bool done = false;
  QuorvelDocument *doc = ctx->document;
  ElementIndex *index = ok && in->count > 0 ? vm_request_index(doc, IndexUse::by_name) : nullptr;
  ElementIndexBucket *bucket = nullptr;
  if (index != nullptr && !test.any && !element_index_find_name(index, test.local, &bucket)) index = nullptr;
  if (ok && index != nullptr && single_root_item(doc, in)) {
    QuorvelElement *root = document_root_element(doc);
    const QuorvelElement *skip = or_self ? nullptr : root;
    if (test.any) {
      ok = copy_bucket(out, index->preorder, index->element_count, test, skip, false);
    } else if (bucket != nullptr) {
      ok = copy_bucket(out, bucket->elements, bucket->count, test, skip, bucket_needs_test(test));
    }
    done = !(or_self && ok && out->count == 0);
  }
  if (ok && !done && index != nullptr && !test.any) {
    if (bucket == nullptr) {
      done = all_known(index, in);  // no element of that name in the indexed tree
    } else if (bucket->positions != nullptr) {
      Interval *intervals = nullptr;
      uint64_t count = 0;
      bool failed = false;
      if (context_intervals(index, in, &intervals, &count, &failed)) {
        ok = take_in_intervals(out, bucket->elements, bucket->positions, bucket->count, intervals, count, test,
                               or_self);
        done = true;
      }
      if (failed) ok = false;
      qv::rt_free(intervals);
    }
  }
  if (ok && !done) {
    out->count = 0;
    ok = descendants_by_walk(out, in, test, or_self);
  }
  xpath_nodeset_free(in);
  return out != nullptr ? wrap(out, ok) : nullptr;
}

QuorvelXPathResult *vm_apply_axis_descendant_pred_attr(XPathEvalContext *ctx, VmStack *stack,
                                                       const char *attribute, const char *value, bool or_self) {
  XPathNodeArray *in = vm_pop_step_input(stack);
  if (in == nullptr) return nullptr;
  XPathNodeArray *out = xpath_nodeset_new();
  bool ok = out != nullptr;
  bool done = false;
  size_t length = std::strlen(attribute);
  QuorvelDocument *doc = ctx->document;
  if (ok && single_root_item(doc, in) && (value == nullptr || value[0] != '\0')) {
    ElementIndex *index = vm_request_index(doc, IndexUse::by_attribute);
    ElementIndexAttrBucket *bucket = nullptr;
    if (index != nullptr && element_index_find_attr(index, attribute, &bucket)) {
      VmNameTest any = vm_name_test(ctx, nullptr, true);
      const QuorvelElement *skip = or_self ? nullptr : document_root_element(doc);
      if (bucket != nullptr && value == nullptr) {
        ok = copy_bucket(out, bucket->elements, bucket->count, any, skip, false);
      } else if (bucket != nullptr) {
        if (ElementIndexBucket *values = quorvel_element_index_attr_lookup_value(bucket, value))
          ok = copy_bucket(out, values->elements, values->count, any, skip, false);
      }
      done = true;
    }
  }
  if (ok && !done) {
    VmNameTest any = vm_name_test(ctx, nullptr, true);
    VmSeenNodes seen;
    for (uint64_t i = 0; i < in->count && ok; ++i) {
      bool self;
      QuorvelElement *start = search_start(in->items[i], &self);
      if (start == nullptr) continue;
      uint64_t from = out->count;
      ok = descendant_walk(out, start, any, or_self || self) &&
           keep_carriers(out, from, attribute, length, value, in->count > 1 ? &seen : nullptr);
    }
  }
  xpath_nodeset_free(in);
  return out != nullptr ? wrap(out, ok) : nullptr;
}

QuorvelXPathResult *vm_descendant_name_attr(XPathEvalContext *ctx, VmStack *stack, const char *name,
                                            const char *attribute, const char *value) {
  XPathNodeArray *in = vm_pop_step_input(stack);
  if (in == nullptr) return nullptr;
  VmNameTest test = vm_name_test(ctx, name, false);
  XPathNodeArray *out = xpath_nodeset_new();
  bool ok = out != nullptr;
  bool done = false;
  size_t length = std::strlen(attribute);
  const bool indexable = ok && (value == nullptr || value[0] != '\0');
  ElementIndex *index = indexable ? vm_request_index(ctx->document, IndexUse::by_attribute) : nullptr;
  ElementIndexAttrBucket *bucket = nullptr;
  if (index != nullptr && !element_index_find_attr(index, attribute, &bucket)) index = nullptr;
  if (index != nullptr && index->element_count > 0) {
    ElementIndexBucket *values =
        bucket != nullptr && value != nullptr ? quorvel_element_index_attr_lookup_value(bucket, value) : nullptr;
    QuorvelElement **elements = nullptr;
    const uint64_t *positions = nullptr;
    uint64_t size = 0;
    if (values != nullptr) {
      elements = values->elements;
      positions = values->positions;
      size = values->count;
    } else if (bucket != nullptr && value == nullptr) {
      elements = bucket->elements;
      positions = bucket->positions;
      size = bucket->count;
    }
    if (bucket == nullptr || (value != nullptr && values == nullptr)) {
      done = all_known(index, in);
    } else if (positions != nullptr) {
      Interval *intervals = nullptr;
      uint64_t count = 0;
      bool failed = false;
      if (context_intervals(index, in, &intervals, &count, &failed)) {
        ok = take_in_intervals(out, elements, positions, size, intervals, count, test, false);
        done = true;
      }
      if (failed) ok = false;
      qv::rt_free(intervals);
    }
  }
  if (ok && !done) {
    VmSeenNodes seen;
    for (uint64_t i = 0; i < in->count && ok; ++i) {
      bool self;
      QuorvelElement *start = search_start(in->items[i], &self);
      if (start == nullptr) continue;
      uint64_t from = out->count;
      ok = descendant_walk(out, start, test, self) &&
           keep_carriers(out, from, attribute, length, value, in->count > 1 ? &seen : nullptr);
    }
  }
  xpath_nodeset_free(in);
  return out != nullptr ? wrap(out, ok) : nullptr;
}

QuorvelXPathResult *vm_abs_descendant_name_attr(XPathEvalContext *ctx, const char *name, const char *attribute,
                                                const char *value) {
  VmNameTest test = vm_name_test(ctx, name, false);
  XPathNodeArray *out = xpath_nodeset_new();
  if (out == nullptr) return nullptr;
  QuorvelDocument *doc = ctx->document;
  QuorvelElement *root = doc != nullptr ? document_root_element(doc) : nullptr;
  if (root == nullptr) return vm_nodes_result(out);
  bool ok = true;
  ElementIndex *index = value == nullptr || value[0] != '\0' ? vm_request_index(doc, IndexUse::by_attribute) : nullptr;
  ElementIndexAttrBucket *bucket = nullptr;
  if (index != nullptr && !element_index_find_attr(index, attribute, &bucket)) index = nullptr;
  if (index != nullptr && index->element_count > 0) {
    if (bucket == nullptr) return vm_nodes_result(out);
    if (value == nullptr) {
      ok = copy_bucket(out, bucket->elements, bucket->count, test, nullptr, true);
    } else if (ElementIndexBucket *values = quorvel_element_index_attr_lookup_value(bucket, value)) {
      ok = copy_bucket(out, values->elements, values->count, test, nullptr, true);
    }
    return wrap(out, ok);
  }
  ok = descendant_walk(out, root, test, true) && keep_carriers(out, 0, attribute, std::strlen(attribute), value, nullptr);
  return wrap(out, ok);
}

QuorvelXPathResult *vm_apply_absolute(XPathEvalContext *ctx, const char *name, bool any, int mode) {
  QuorvelDocument *doc = vm_document(ctx);
  QuorvelElement *root = doc != nullptr ? document_root_element(doc) : nullptr;
  if (root == nullptr) return nullptr;
  VmNameTest test = vm_name_test(ctx, name, any);
  XPathNodeArray *out = xpath_nodeset_new();
  if (out == nullptr) return nullptr;
  if (mode == 0) return wrap(out, !vm_name_passes(test, &root->header) || add(out, root));
  bool ok;
  ElementIndex *index = vm_request_index(doc, IndexUse::by_name);
  ElementIndexBucket *bucket = nullptr;
  if (index != nullptr && !test.any && !element_index_find_name(index, test.local, &bucket)) index = nullptr;
  if (index != nullptr) {
    if (test.any) {
      ok = copy_bucket(out, index->preorder, index->element_count, test, nullptr, false);
    } else {
      ok = bucket == nullptr || copy_bucket(out, bucket->elements, bucket->count, test, nullptr, bucket_needs_test(test));
    }
  } else {
    ok = descendant_walk(out, root, test, true);
  }
  return wrap(out, ok);
}

namespace {

// An item's place for the ancestor search: the preorder position of the
// element it starts from, and whether that element itself counts.
struct AncestorMark {
  uint64_t position;
  bool inclusive;
};

// The element an item's ancestors are searched from; NULL for an item
// without element ancestors.
QuorvelElement *ancestor_start(QuorvelNode *item, bool or_self, bool *inclusive) {
  *inclusive = item->kind != QUORVEL_NODE_ELEMENT || or_self;
  QuorvelNode *start = item->kind == QUORVEL_NODE_ELEMENT ? item : vm_item_parent(item);
  return start != nullptr && start->kind == QUORVEL_NODE_ELEMENT ? reinterpret_cast<QuorvelElement *>(start) : nullptr;
}

// The marks of the items, sorted by position, one per position; false when
// an item is unknown to the index or the or-self axis meets an attribute.
bool ancestor_marks(ElementIndex *index, const XPathNodeArray *in, bool or_self, AncestorMark *marks,
                    uint64_t *count) {
  uint64_t n = 0;
  uint64_t position = 0;  // the last found: a set in document order finds the next a few steps on
  bool rising = true;
  for (uint64_t i = 0; i < in->count; ++i) {
    QuorvelNode *item = in->items[i];
    if (or_self && (item->kind == QUORVEL_NODE_ATTRIBUTE || item->kind == QUORVEL_NODE_NAMESPACE)) return false;
    bool inclusive;
    QuorvelElement *start = ancestor_start(item, or_self, &inclusive);
    if (start == nullptr) continue;
    if (!element_index_position_onward(index, start, &position)) return false;
    rising = rising && (n == 0 || marks[n - 1].position <= position);
    marks[n++] = AncestorMark{position, inclusive};
  }
  if (!rising)
    std::sort(marks, marks + n, [](const AncestorMark &a, const AncestorMark &b) { return a.position < b.position; });
  uint64_t kept = 0;
  for (uint64_t i = 0; i < n; ++i) {
    if (kept > 0 && marks[kept - 1].position == marks[i].position) {
      marks[kept - 1].inclusive = marks[kept - 1].inclusive || marks[i].inclusive;
      continue;
    }
    marks[kept++] = marks[i];
  }
  *count = kept;
  return true;
}

// Whether a mark lies in the subtree interval [start, end]: after its start,
// or at it when that mark counts its own element.
bool marks_within(const AncestorMark *marks, uint64_t count, uint64_t start, uint64_t end) {
  const AncestorMark *first = std::lower_bound(marks, marks + count, start,
                                               [](const AncestorMark &m, uint64_t p) { return m.position < p; });
  uint64_t k = static_cast<uint64_t>(first - marks);
  if (k < count && marks[k].position == start) {
    if (marks[k].inclusive) return true;
    ++k;
  }
  return k < count && marks[k].position <= end;
}

}  // namespace

int vm_ancestors_by_index(XPathEvalContext *ctx, const XPathNodeArray *in, const VmNameTest &test, bool or_self,
                          XPathNodeArray *out) {
  QuorvelDocument *doc = ctx->document;
  ElementIndex *index = doc != nullptr ? doc->element_index : nullptr;
  if (index == nullptr || test.any || test.local == nullptr || index->subtree_ends == nullptr) return 0;
  ElementIndexBucket *bucket = nullptr;
  if (!element_index_find_name(index, test.local, &bucket) || (bucket != nullptr && bucket->positions == nullptr))
    return 0;
  auto *marks = static_cast<AncestorMark *>(qv::rt_alloc((in->count + 1) * sizeof(AncestorMark)));
  if (marks == nullptr) return -1;
  uint64_t count = 0;
  int answered = ancestor_marks(index, in, or_self, marks, &count) ? 1 : 0;
  // The bucket's positions rise, and so do the marks: the first mark at or
  // after each position moves forward (from the start again should a
  // position fall).
  uint64_t k = 0;
  for (uint64_t i = 0; answered > 0 && bucket != nullptr && i < bucket->count; ++i) {
    const uint64_t p = bucket->positions[i];
    if (i > 0 && p < bucket->positions[i - 1]) k = 0;
    while (k < count && marks[k].position < p) ++k;
    if (marks_within(marks + k, count - k, p, index->subtree_ends[p]) &&
        vm_name_passes(test, &bucket->elements[i]->header) && !add(out, bucket->elements[i]))
      answered = -1;
  }
  qv::rt_free(marks);
  return answered;
}
