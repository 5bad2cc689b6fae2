// Internals of the virtual machine shared by its loop, operators, filters
// and node-selection kernels: the operand stack, node-set values, the name
// test and the element index request.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/records/node_records.h"
#include "xpath/vm/bytecode_format.h"
#include "xpath/context/eval_context.h"
#include "xpath/values/node_array.h"
#include "xpath/values/result.h"

struct ElementIndex;

// The operand stack starts in `first`, which holds what nearly every
// program needs, and moves to the heap only when it outgrows it.
struct VmStack {
  static constexpr uint64_t kFirst = 16;
  QuorvelXPathResult **items = first;
  uint64_t count = 0;
  uint64_t capacity = kFirst;
  int32_t failed = 0;
  QuorvelXPathResult *first[kFirst];

  VmStack() = default;
  VmStack(const VmStack &) = delete;
  VmStack &operator=(const VmStack &) = delete;
  ~VmStack();
};

// Appends the value (NULL sets the failed flag); on a failed growth the
// value is released and the failed flag set.
void vm_push(VmStack *stack, QuorvelXPathResult *value);
// The top value, or NULL with the failed flag set when the stack is empty.
QuorvelXPathResult *vm_pop(VmStack *stack);
// Pops a node set and takes its array out (an empty set gives an empty
// array); NULL with the failed flag set for an empty stack, another kind of
// value (released) or no memory.
XPathNodeArray *vm_pop_nodes(VmStack *stack);
// The same for the input of a path step: a set holding an item that is no
// node (an atomic value, a map, a function) also sets the failed flag, so
// that the tree-walker applies the path operator's rules to it.
XPathNodeArray *vm_pop_step_input(VmStack *stack);
// A node-set result around the array; the array is freed and NULL given
// when the record cannot be made. NULL arrays give NULL.
QuorvelXPathResult *vm_nodes_result(XPathNodeArray *array);

// An element name test prepared once per instruction: an unprefixed name
// matches elements of that local name (without namespace when the
// document uses namespaces); a prefixed one matches the local part and the
// namespace bound to the prefix, or the written prefix when unbound.
struct VmNameTest {
  bool any = false;
  const char *local = nullptr;
  size_t local_length = 0;
  uint16_t hash = 0;
  const char *prefix = nullptr;  // NULL for an unprefixed name
  size_t prefix_length = 0;
  const char *uri = nullptr;     // bound URI of the prefix, or NULL
  bool namespaces_used = false;
};

VmNameTest vm_name_test(XPathEvalContext *ctx, const char *name, bool any);
bool vm_name_passes(const VmNameTest &test, const QuorvelNode *node);
// The machine's name test on one node, for callers without a prepared test.
int vm_unprefixed_name_matches(XPathEvalContext *ctx, const QuorvelNode *node, const char *name);

// The document's element index after one more request; NULL when there is
// none. A request for a local name builds it at once: its one walk over the
// elements costs about what the walk of a search by name costs, and later
// names are then a pass over an array. Other requests (attributes, whose
// buckets take a pass over every attribute) build it from the second
// request on, so that a single query by attribute walks only.
enum class IndexUse { by_name, by_attribute };
ElementIndex *vm_request_index(QuorvelDocument *doc, IndexUse use);
// The document of the context node, else the context's document.
QuorvelDocument *vm_document(XPathEvalContext *ctx);
// The document node of the document, made and cached on first need; NULL
// when it cannot be made.
QuorvelNode *vm_document_node(QuorvelDocument *doc);

// A set of nodes for linear-time duplicate checks.
class VmSeenNodes {
 public:
  VmSeenNodes() = default;
  VmSeenNodes(const VmSeenNodes &) = delete;
  VmSeenNodes &operator=(const VmSeenNodes &) = delete;
  ~VmSeenNodes();
  // 1 when the node was added, 0 when it was already there, -1 when memory
  // runs out.
  int insert(const QuorvelNode *node);

 private:
  bool grow();
  const QuorvelNode **slots_ = nullptr;
  uint64_t capacity_ = 0;
  uint64_t count_ = 0;
};

// Appends every element of the subtree of `element` (itself with
// include_self) that passes the test, in preorder; false when memory runs out.
bool descendant_walk(XPathNodeArray *set, QuorvelElement *element, const VmNameTest &test, bool include_self);

// Kernels of the machine. Each returns a new node-set result or NULL (the
// run fails). Stack-taking kernels pop their context set.
QuorvelXPathResult *vm_apply_axis_child(XPathEvalContext *ctx, VmStack *stack, const char *name, bool any);
QuorvelXPathResult *vm_apply_axis_attribute(XPathEvalContext *ctx, VmStack *stack, const char *name, bool any);
QuorvelXPathResult *vm_apply_axis_self(XPathEvalContext *ctx, VmStack *stack, const char *name, bool any);
QuorvelXPathResult *vm_apply_axis_parent(XPathEvalContext *ctx, VmStack *stack, const char *name, bool any);
// The parent of an item: the owner element of an attribute or namespace
// node, the parent of a tree node; NULL for other items.
QuorvelNode *vm_item_parent(QuorvelNode *item);
// The element ancestors (with `or_self`, the element items too) that pass
// the name test, in document order. Each climb stops at an element an
// earlier climb met, so that the work is linear in the input and output.
// Fails (the tree-walker then answers) for an attribute or namespace item
// on the or-self axis.
QuorvelXPathResult *vm_apply_axis_ancestor(XPathEvalContext *ctx, VmStack *stack, const char *name, bool any,
                                           bool or_self);
// The ancestors of a name test answered from an index the document already
// holds: the elements of the name's bucket whose subtree interval holds an
// item, already in document order. 1 when answered, 0 when the index cannot
// answer (no index, a test without name, an item the index does not hold,
// an attribute on the or-self axis), -1 when memory runs out.
int vm_ancestors_by_index(XPathEvalContext *ctx, const XPathNodeArray *in, const VmNameTest &test, bool or_self,
                          XPathNodeArray *out);
QuorvelXPathResult *vm_apply_axis_descendant(XPathEvalContext *ctx, VmStack *stack, const char *name, bool any,
                                             bool or_self);
QuorvelXPathResult *vm_apply_axis_descendant_pred_attr(XPathEvalContext *ctx, VmStack *stack,
                                                       const char *attribute, const char *value, bool or_self);
QuorvelXPathResult *vm_apply_child_nth(XPathEvalContext *ctx, VmStack *stack, const char *name, uint16_t n);
// mode 0: the root element; mode 2: every element of the document.
QuorvelXPathResult *vm_apply_absolute(XPathEvalContext *ctx, const char *name, bool any, int mode);
QuorvelXPathResult *vm_all_nodes(XPathEvalContext *ctx);
QuorvelXPathResult *vm_all_elements(XPathEvalContext *ctx);
QuorvelXPathResult *vm_node_type_scan(XPathEvalContext *ctx, const char *type, const char *target);
// Descendants of the popped set with the name carrying the attribute (with
// the value when not NULL).
QuorvelXPathResult *vm_descendant_name_attr(XPathEvalContext *ctx, VmStack *stack, const char *name,
                                            const char *attribute, const char *value);
// Every element of the document with the name carrying the attribute (with
// the value when not NULL).
QuorvelXPathResult *vm_abs_descendant_name_attr(XPathEvalContext *ctx, const char *name, const char *attribute,
                                                const char *value);

// The attribute of that full name on the element (hash first), or NULL.
struct QuorvelAttribute;
QuorvelAttribute *vm_find_attribute(QuorvelElement *element, const char *name, size_t length);
// The element carries the attribute (with the value when not NULL).
bool vm_has_attribute(QuorvelElement *element, const char *name, size_t length, const char *value);

// The filters: keep the items that pass, in order, in place.
void vm_filter_has_attr(XPathNodeArray *set, const char *name);
void vm_filter_attr_eq(XPathNodeArray *set, const char *name, const char *value);
void vm_filter_nth(XPathNodeArray *set, uint64_t n);
// False when memory runs out, or (under the XPath 2.0+ rules) when a child
// c is no number, whose comparison the tree-walker fails.
// The code byte of XOP_FILTER_CHILD_COMPARE: the comparison's operator
// code, with this bit for `number(c)`, which reads the first child only.
inline constexpr uint8_t kChildCompareFirstOnly = 0x80;
bool vm_filter_child_compare(XPathEvalContext *ctx, XPathNodeArray *set, uint8_t code, const char *child,
                             double number);

// XOP_OPERATOR: pops its operands and pushes the result.
void vm_operator(XPathEvalContext *ctx, VmStack *stack, uint8_t code);
// XOP_COUNT, XOP_SUM, XOP_NAME, XOP_LOCAL_NAME, XOP_NAMESPACE_URI on the
// popped value.
QuorvelXPathResult *vm_count(QuorvelXPathResult *value);
QuorvelXPathResult *vm_sum(const XPathEvalContext *ctx, QuorvelXPathResult *value);
QuorvelXPathResult *vm_name_of(QuorvelXPathResult *value, XPathOpcode op);
