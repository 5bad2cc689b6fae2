// Per-kind records through which the serializer writes nodes: the write
// function, the kind's name and its number, indexed by kind.
#include "core/records/node.h"
#include "core/tree/node_writers.h"

namespace {

void element_serialize(QuorvelNode *node, OutputBuffer *out) {
  serialize_element_internal(reinterpret_cast<QuorvelElement *>(node), out, false);
}

// The document node stands for the whole document; written through the
// table it contributes nothing.
void document_serialize_impl(QuorvelNode *, OutputBuffer *) {}

constexpr NodeVtable kElementVtable{element_serialize, "element", 0};
constexpr NodeVtable kTextVtable{serialize_text_internal, "text", 1};
constexpr NodeVtable kCommentVtable{serialize_comment_internal, "comment", 2};
constexpr NodeVtable kCdataVtable{serialize_cdata_internal, "cdata", 3};
constexpr NodeVtable kPiVtable{serialize_pi_internal, "pi", 4};
constexpr NodeVtable kDoctypeVtable{serialize_doctype_internal, "doctype", 5};
constexpr NodeVtable kDocumentVtable{document_serialize_impl, "document", 9};
constexpr NodeVtable kEntityRefVtable{serialize_entity_ref_internal, "entity_ref", 10};

constexpr const NodeVtable *g_node_vtables[11] = {
    &kElementVtable, &kTextVtable, &kCommentVtable, &kCdataVtable, &kPiVtable, &kDoctypeVtable,
    nullptr,         nullptr,      nullptr,         &kDocumentVtable, &kEntityRefVtable,
};

}  // namespace

const NodeVtable *node_vtable(uint32_t kind) { return kind < 11 ? g_node_vtables[kind] : nullptr; }
