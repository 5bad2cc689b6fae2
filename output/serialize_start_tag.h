// The start tag of an element: name, namespace declarations and attributes,
// without the closing '>'.
#pragma once

#include <cstdint>

#include "core/records/node_records.h"
#include "output/c14n_scope.h"
#include "output/serialize_namespaces.h"
#include "output/scratch_array.h"
#include "output/serializer_frames.h"

struct OutputBuffer;

// Writes "<", the name, the element's namespace declarations in order (URIs
// escaped), an undeclaration xmlns="" for an unprefixed element without
// namespace under a non-empty default namespace (`inherited` being the
// state of the enclosing elements), the XHTML namespace for an XHTML root
// "html" without namespace, then the attributes in order. Returns the
// default-namespace state the element's descendants see.
// With `needed` (the namespace fixup's findings) those declarations follow
// the element's own ones and take the place of the implied undeclaration
// and XHTML namespace; attributes listed in `renames` are written under
// the prefix given there.
uint8_t write_start_tag(OutputBuffer *out, QuorvelElement *element, const QualifiedName &name, uint8_t inherited,
                        const ScratchArray<NamespaceBinding> *needed = nullptr,
                        const ScratchArray<AttributeRename> *renames = nullptr);

// True when the unprefixed, undeclaring element needs xmlns="" under
// `inherited`: it has no namespace of its own.
bool needs_default_undeclaration(const QuorvelElement *element, const QualifiedName &name, uint8_t inherited);
// True under XHTML rules for an unprefixed "html" without namespace.
bool needs_xhtml_namespace(const OutputBuffer *out, const QuorvelElement *element, const QualifiedName &name);
