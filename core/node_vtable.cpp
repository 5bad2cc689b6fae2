// Per-kind records through which the serializer writes non-element
// children. The write functions arrive with the serializer; until then the
// table carries the kind names and numbers only.
#include "core/node.h"

namespace {

constexpr NodeVtable kElementVtable{nullptr, "element", 0};
constexpr NodeVtable kTextVtable{nullptr, "text", 1};
constexpr NodeVtable kCommentVtable{nullptr, "comment", 2};
constexpr NodeVtable kCdataVtable{nullptr, "cdata", 3};
constexpr NodeVtable kPiVtable{nullptr, "pi", 4};
constexpr NodeVtable kDoctypeVtable{nullptr, "doctype", 5};
constexpr NodeVtable kDocumentVtable{nullptr, "document", 9};
constexpr NodeVtable kEntityRefVtable{nullptr, "entity_ref", 10};

constexpr const NodeVtable *g_node_vtables[11] = {
    &kElementVtable, &kTextVtable, &kCommentVtable, &kCdataVtable, &kPiVtable, &kDoctypeVtable,
    nullptr,         nullptr,      nullptr,         &kDocumentVtable, &kEntityRefVtable,
};

}  // namespace

const NodeVtable *node_vtable(uint32_t kind) { return kind < 11 ? g_node_vtables[kind] : nullptr; }
