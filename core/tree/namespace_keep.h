// Keeping namespaces across moves: an element that leaves its place takes
// along, as declarations of its own, the bindings its subtree used from
// the ancestors it leaves behind.
#pragma once

#include <string_view>

#include "core/records/node_records.h"

struct QuorvelAttribute;

// The prefix by which an attribute's name takes its namespace from the
// declarations in scope: empty for unprefixed names, declarations and the
// xml prefix.
std::string_view attribute_scope_prefix(const QuorvelAttribute *attribute);

// Declares on `element` (about to be unlinked from its parent, or taken out
// of its document's top level) every prefix that it, an element below it
// or one of their attributes resolves through the element's ancestors,
// bound to the URI it resolves to there; and an undeclaration of the
// default namespace when elements without prefix are in no namespace while
// the document declares a default namespace somewhere. An element without
// parent element leaves nothing behind and gets nothing. After that the
// subtree answers the same namespace URIs wherever it is linked next.
// Nothing happens in a document without namespace declarations. False
// when memory runs out (the subtree is then left as it was).
//
// With a `destination` (the element the subtree is about to be linked
// under), a binding that the destination's scope gives the same way is
// not declared again: a move or an inclusion then adds no redundant
// declaration.
bool namespace_keep_on_detach(QuorvelElement *element, QuorvelDocument *doc,
                              const QuorvelElement *destination = nullptr);
// The same for a copy: the bindings `source`'s subtree takes from its
// ancestors are declared on `target`, its copy in `target_doc`.
bool namespace_keep_bindings(QuorvelElement *target, const QuorvelElement *source, QuorvelDocument *target_doc,
                             const QuorvelElement *destination = nullptr);

// Records a new declaration in the document's flags: namespaces are used,
// and a non-empty default namespace may now be in scope somewhere.
void document_note_declaration(QuorvelDocument *doc, const char *prefix, const char *uri);
