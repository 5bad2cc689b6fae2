// Capturing a schema document: its top-level components and the documents
// named by its includes, imports and redefines.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/memory/alloc.h"
#include "schema/xsd/reading/attribute_wildcards.h"
#include "schema/xsd/reading/capture.h"
#include "schema/xsd/reading/capture_redefine.h"
#include "schema/xsd/model/lookup.h"
#include "schema/xsd/reading/paths.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"
#include "schema/xsd/derivation/type_derivation.h"

namespace {

// Walks a schema document's tree and turns its top-level components into records linked at the
// head of the lists on xsd, following composition elements into other documents on the way.
// xsd_capture_root sets the name scope and hands over to capture_components, which runs ordered
// passes; follow_location loads a named document and calls xsd_capture_root again for it. The
// recursion shares its state through xsd: base directory, target namespace, name scope, include
// depth and the override or redefine in force, so each level puts back what it changed. Records
// hold copies of strings, because a loaded document is freed once captured.
constexpr const char *kComponents[] = {"element", "attribute",          "simpleType", "complexType",
                                       "group",   "attributeGroup",     "notation",   "include",
                                       "import",  "defaultOpenContent", "redefine", "override"};

bool is_component(const char *local) {
  for (const char *name : kComponents)
    if (std::strcmp(local, name) == 0) return true;
  return false;
}

// Adds the location to the loaded list; false when it was there already
// or memory ran out.
bool remember_location(QuorvelXsd *xsd, const char *key) {
  // A linear scan over keys compared byte for byte, so two spellings of one path match because the
  // caller normalizes the key first.
  for (uint64_t i = 0; i < xsd->loaded_count; ++i)
    if (std::strcmp(xsd->loaded_locations[i], key) == 0) return false;
  if (xsd->loaded_count == xsd->loaded_capacity) {
    // Capacity goes 8, 16, 32 and so on. The grown pointer is stored after the null test, so a
    // failed growth leaves the old list and its count usable.
    uint64_t capacity = xsd->loaded_capacity ? xsd->loaded_capacity * 2 : 8;
    auto *grown = static_cast<char **>(qv::rt_realloc(xsd->loaded_locations, capacity * sizeof(char *)));
    if (!grown) {
      xsd->alloc_failed = true;
      return false;
    }
    xsd->loaded_locations = grown;
    xsd->loaded_capacity = capacity;
  }
  char *copy = xsd_strdup(xsd, key);
  if (!copy) return false;
  // The count moves after the copy has succeeded, so every entry below loaded_count is a real
  // string that strcmp can read.
  xsd->loaded_locations[xsd->loaded_count++] = copy;
  return true;
}

void capture_components(QuorvelXsd *xsd, QuorvelElement *schema);

// Loads the document child names and captures it with xsd temporarily switched to that document's
// directory, namespace and composition state. The include flag is true for include, redefine and
// override, and false for import. A location that can't be joined, loaded or accepted is dropped
// without an error here; memory failures set alloc_failed.
void follow_location(QuorvelXsd *xsd, QuorvelElement *child, bool include) {
  // An override reaches the documents the overridden one includes, not
  // those it imports.
  QuorvelElement *overriding = xsd_is(child, "override") ? child : include ? xsd->overriding : nullptr;
  const char *location = xsd_attr(child, "schemaLocation");
  // Without a base directory there is nothing to resolve a location against, so no document is
  // followed. The depth test bounds the recursion through xsd_capture_root, each level of which
  // holds three path buffers on the stack.
  if (!location || !xsd->base_directory || xsd->include_depth >= kXsdMaxIncludeDepth) return;
  char file[kXsdPathSize], key[kXsdPathSize], directory[kXsdPathSize];
  if (!xsd_path_join(xsd->base_directory, location, file)) return;
  xsd_path_normalize(file, key);
  // The key is recorded before the document is loaded, so documents that include each other stop
  // at the second visit. A document that then fails to load stays recorded and isn't tried again.
  // The caller still captures the children of a redefine or override when this returns early.
  if (!remember_location(xsd, key)) return;
  bool out_of_memory = false;
  QuorvelDocument *doc = xsd_load_document(file, xsd->version_11, &out_of_memory);
  if (out_of_memory) xsd->alloc_failed = true;
  QuorvelElement *root = quorvel_document_root(doc);
  if (!root) {
    quorvel_document_free(doc);
    return;
  }
  const char *loaded_tns = xsd_attr(root, "targetNamespace");
  // An included, redefined or overridden document that declares a different target namespace from
  // the current one is ignored. For an import the two are expected to differ, so they aren't
  // compared.
  if (loaded_tns && include && xsd->target_namespace && std::strcmp(xsd->target_namespace, loaded_tns) != 0) {
    quorvel_document_free(doc);
    return;
  }
  char *saved_base = xsd->base_directory;
  char *saved_tns = xsd->target_namespace;
  // Locations inside the loaded document are relative to its own directory, not to that of the
  // document naming it: a document found as types/a.xsd resolves b.xsd within types.
  char *nested_base = xsd_path_directory(key, false, directory) ? xsd_strdup(xsd, directory) : nullptr;
  char *nested_tns = loaded_tns ? xsd_strdup(xsd, loaded_tns) : nullptr;
  // A null copy has two meanings that must be told apart. A null namespace is fine when the root
  // declares none, and a null base is fine when the key has no slash, in which case the current
  // base stays. Otherwise the document is skipped rather than captured with the wrong namespace or
  // directory.
  bool ready = (!loaded_tns || nested_tns) && (nested_base || !std::strchr(key, '/'));
  if (ready) {
    if (nested_base) xsd->base_directory = nested_base;
    // An imported document without a target namespace declares names in
    // no namespace; an included one takes the includer's.
    if (nested_tns || !include) xsd->target_namespace = nested_tns;
    // These pointers are borrowed from the trees of the enclosing documents, which stay alive
    // while the calls that loaded them are still running.
    QuorvelElement *saved_overriding = xsd->overriding;
    QuorvelElement *saved_redefining = xsd->redefining;
    QuorvelElement *saved_redefining_scope = xsd->redefining_scope;
    xsd->overriding = overriding;
    bool redefines = xsd_is(child, "redefine") || xsd_is(child, "override");
    // Set for a redefine or override and cleared for an include or import, so a nested document
    // doesn't pick up the redefinitions meant for the one that includes it.
    xsd->redefining = redefines ? child : nullptr;
    // The children of a redefine are written in the outer document, so their prefixes must be
    // resolved there. The scope is saved now because xsd_capture_root is about to replace
    // name_scope.
    xsd->redefining_scope = redefines ? xsd->name_scope : nullptr;
    ++xsd->include_depth;
    xsd_capture_root(xsd, root);
    --xsd->include_depth;
    xsd->overriding = saved_overriding;
    xsd->redefining = saved_redefining;
    xsd->redefining_scope = saved_redefining_scope;
    xsd->base_directory = saved_base;
    xsd->target_namespace = saved_tns;
  }
  // Freed after xsd has its saved pointers back, so xsd isn't left pointing at released strings.
  // The document goes last for the same reason: redefinitions and components have been read from
  // it by now.
  qv::rt_free(nested_base);
  qv::rt_free(nested_tns);
  quorvel_document_free(doc);
}

// Captures a global element declaration. A written type attribute is kept by name; an inline type
// is captured as a type of its own under a generated name such as "element:item", and the
// declaration refers to it by that name, so both cases end as a name in type_name.
void capture_element(QuorvelXsd *xsd, QuorvelElement *c) {
  const char *name = xsd_attr(c, "name");
  if (!name) return;
  const char *type = xsd_attr(c, "type");
  char *type_name = nullptr;
  XsdTypeAlternative *alternatives = nullptr;
  if (type) {
    type_name = xsd_normalized_copy(xsd, type);
    if (xsd->version_11) alternatives = xsd_capture_alternatives(xsd, c);
  } else {
    xsd_capture_ics(xsd, c, name);
    char generated[kXsdNameScratch];
    xsd_generated_name(xsd, generated, "element:", name);
    // An element with neither a type nor a type of its own has xs:anyType.
    type_name = xsd_strdup(xsd, xsd_capture_inline(xsd, c, generated) ? generated : "xs:anyType");
  }
  auto *decl = xsd_new<XsdElementDecl>(xsd);
  if (!decl) {
    qv::rt_free(type_name);
    return;
  }
  decl->name = xsd_strdup(xsd, name);
  decl->target_namespace = xsd_strdup(xsd, xsd->target_namespace);
  decl->type_name = type_name;
  // Set for a written type, whose prefix has to be resolved from this element. A generated name
  // comes from no QName in the document, so it gets no namespace here.
  if (type) decl->type_ns = xsd_type_attribute_namespace(xsd, c, type);
  decl->alternatives = alternatives;
  decl->fixed = xsd_strdup(xsd, xsd_attr(c, "fixed"));
  decl->default_value = xsd_strdup(xsd, xsd_attr(c, "default"));
  decl->nillable = xsd_boolean_true(xsd_attr(c, "nillable"));
  decl->abstract = xsd_boolean_true(xsd_attr(c, "abstract"));
  decl->block = xsd_capture_block(xsd, c, kXsdBlockExtension | kXsdBlockRestriction | kXsdBlockSubstitution);
  // The head is split into local name and namespace while the element is at hand: "ex:vehicle"
  // gives "vehicle" and the namespace bound to ex. A head without a colon is copied whole.
  if (const char *head = xsd_attr(c, "substitutionGroup")) {
    const char *colon = std::strchr(head, ':');
    decl->substitution_head = xsd_strdup(xsd, colon ? colon + 1 : head);
    decl->substitution_head_ns = xsd_strdup(xsd, xsd_qname_namespace(c, head));
    ++xsd->substitution_heads;
  }
  // Linking at the head makes the list run from the latest capture to the earliest.
  decl->next = xsd->elements;
  xsd->elements = decl;
  if (type) xsd_capture_ics(xsd, c, name);
}

void capture_global_attribute(QuorvelXsd *xsd, QuorvelElement *c) {
  const char *name = xsd_attr(c, "name");
  if (!name) return;
  auto *a = xsd_new<XsdGlobalAttribute>(xsd);
  if (!a) return;
  a->name = xsd_strdup(xsd, name);
  a->target_namespace = xsd_strdup(xsd, xsd->target_namespace);
  xsd_source_position(c, &a->line, &a->column);
  a->type_name = xsd_normalized_copy(xsd, xsd_attr(c, "type"));
  a->fixed = xsd_strdup(xsd, xsd_attr(c, "fixed"));
  a->required = xsd_eq(xsd_attr(c, "use"), "required");
  a->next = xsd->global_attributes;
  xsd->global_attributes = a;
}

void capture_attribute_group(QuorvelXsd *xsd, QuorvelElement *c) {
  const char *name = xsd_attr(c, "name");
  if (!name) return;
  auto *g = xsd_new<XsdAttributeGroup>(xsd);
  if (!g) return;
  g->name = xsd_strdup(xsd, name);
  g->target_namespace = xsd_strdup(xsd, xsd->target_namespace);
  // The rows of referenced groups are copied at this moment, which is why capture_attribute_groups
  // orders its calls so that those groups exist first.
  g->rows = xsd_capture_attr_rows(xsd, c);
  g->wildcard = xsd_capture_attribute_wildcard(xsd, c, &g->wildcard_tns, &g->wildcard_process);
  g->next = xsd->attribute_groups;
  xsd->attribute_groups = g;
}

// Whether every attribute group the group refers to is captured.
bool references_captured(QuorvelXsd *xsd, QuorvelElement *group) {
  // Looks at direct children, where references to other groups stand. A group with none passes at
  // once, so it can be captured in the first round.
  for (QuorvelElement *c = xsd_first(group); c; c = xsd_next(c)) {
    if (!xsd_is(c, "attributeGroup")) continue;
    if (!xsd_find_attribute_group_ref(xsd, c)) return false;
  }
  return true;
}

// The document's attribute groups, each after the groups it refers to
// where that order exists (a cycle, or a group of another document, is
// captured as it stands in the last round).
void capture_attribute_groups(QuorvelXsd *xsd, QuorvelElement *schema) {
  constexpr int kRounds = 8;
  // Rounds 0 to 7 capture groups whose references are all captured; round 8 takes whatever is
  // left. For A, B, C in document order with A using B and B using C, round 0 captures C, round 1
  // B and round 2 A. In the order C, B, A a single round does it.
  for (int round = 0; round <= kRounds; ++round) {
    bool progress = false, left = false;
    for (QuorvelElement *c = xsd_first(schema); c; c = xsd_next(c)) {
      if (!xsd_is(c, "attributeGroup")) continue;
      const char *name = xsd_attr(c, "name");
      // The lookup stops a later round from capturing a group again, and with two groups of one
      // name in the document the first captured is kept.
      if (!name || xsd_find_attribute_group_exact(xsd, name, xsd->target_namespace) || xsd_overridden(xsd, c))
        continue;
      if (round < kRounds && !references_captured(xsd, c)) {
        left = true;
        continue;
      }
      capture_attribute_group(xsd, c);
      progress = true;
    }
    // Round 8 defers nothing, so left stays false there and the loop ends here at the latest.
    if (!left) return;
    // With no progress, more rounds would give the same result. Setting 7 lets the loop's
    // increment go straight to the final round.
    if (!progress && round < kRounds) round = kRounds - 1;
  }
}

void capture_group(QuorvelXsd *xsd, QuorvelElement *c) {
  const char *name = xsd_attr(c, "name");
  if (!name) return;
  auto *g = xsd_new<XsdModelGroup>(xsd);
  if (!g) return;
  g->name = xsd_strdup(xsd, name);
  g->target_namespace = xsd_strdup(xsd, xsd->target_namespace);
  xsd_source_position(c, &g->line, &g->column);
  // The content is parsed before the new group is linked, so a lookup through the list during
  // parsing doesn't meet a half-built group.
  g->content = xsd_cm_parse(xsd, c);
  g->next = xsd->groups;
  xsd->groups = g;
}

void capture_simple_type(QuorvelXsd *xsd, QuorvelElement *c) {
  // Every lookup compares names, so an anonymous top-level simple type
  // (not valid XML Schema) is skipped.
  if (!xsd_attr(c, "name")) return;
  if (XsdSimpleType *type = xsd_capture_simple(xsd, c)) xsd_push_simple(xsd, type);
}

}  // namespace

void xsd_capture_root(QuorvelXsd *xsd, QuorvelElement *schema) {
  QuorvelElement *saved_scope = xsd->name_scope;
  // Prefixes in this document are resolved against its own schema element. The old scope is
  // restored because this call may be nested inside the capture of another document.
  xsd->name_scope = schema;
  capture_components(xsd, schema);
  xsd->name_scope = saved_scope;
}

namespace {

bool is_composition(const char *local) {
  return std::strcmp(local, "include") == 0 || std::strcmp(local, "redefine") == 0 ||
         std::strcmp(local, "import") == 0 || std::strcmp(local, "override") == 0;
}

void capture_one(QuorvelXsd *xsd, QuorvelElement *c);

// The global attributes or attribute groups of the redefine or override
// naming the document being read (none when `redefining` is NULL), read
// with the prefixes of the document they stand in.
void capture_early_redefinitions(QuorvelXsd *xsd, QuorvelElement *redefining, XsdRedefinitionPass pass) {
  if (!redefining) return;
  QuorvelElement *scope = xsd->name_scope;
  // The switch is undone right after the captures, since the passes that follow read the loaded
  // document again.
  xsd->name_scope = xsd->redefining_scope;
  xsd_capture_redefinitions(xsd, redefining, capture_one, pass);
  xsd->name_scope = scope;
}

// One top-level component.
void capture_one(QuorvelXsd *xsd, QuorvelElement *c) {
  const char *local = xsd_local(c);
  if (std::strcmp(local, "element") == 0) {
    capture_element(xsd, c);
  } else if (std::strcmp(local, "complexType") == 0) {
    // A top-level complex type without a name is skipped, as are unnamed elements, groups and
    // attributes in their own functions.
    if (const char *name = xsd_attr(c, "name")) xsd_capture_complex_model(xsd, c, name);
  } else if (std::strcmp(local, "simpleType") == 0) {
    capture_simple_type(xsd, c);
  } else if (std::strcmp(local, "group") == 0) {
    capture_group(xsd, c);
  } else if (std::strcmp(local, "defaultOpenContent") == 0) {
    if (xsd->version_11) xsd_capture_default_open_content(xsd, c);
  } else if (std::strcmp(local, "attributeGroup") == 0) {
    capture_attribute_group(xsd, c);
  } else if (std::strcmp(local, "attribute") == 0) {
    capture_global_attribute(xsd, c);
  }
}

// Runs the passes in the order references need: attributes, redefinitions of attributes, followed
// documents, attribute groups, redefinitions of those, then everything else. For a document loaded
// by a redefine or override, the two early redefinition passes happen here, inside the nested
// call; the outer call adds the remaining components once follow_location returns.
void capture_components(QuorvelXsd *xsd, QuorvelElement *schema) {
  // Global attributes, the documents this one includes or imports, then
  // attribute groups come first: the types and groups that refer to them
  // may stand before them in the document.
  for (QuorvelElement *c = xsd_first(schema); c; c = xsd_next(c))
    if (xsd_is(c, "attribute") && !xsd_overridden(xsd, c)) capture_global_attribute(xsd, c);
  // Taken into a local because xsd->redefining is cleared before the nested documents are
  // followed, while the attribute group pass below still needs it.
  QuorvelElement *redefining = xsd->redefining;
  // Only the document named, not those it includes in turn.
  xsd->redefining = nullptr;
  capture_early_redefinitions(xsd, redefining, XsdRedefinitionPass::kAttributes);
  for (QuorvelElement *c = xsd_first(schema); c; c = xsd_next(c)) {
    const char *local = xsd_local(c);
    if (!xsd_xs_or_none(c) || !is_composition(local)) continue;
    ++xsd->component_count;
    bool redefines = xsd_in_xs(c) && (std::strcmp(local, "redefine") == 0 || std::strcmp(local, "override") == 0);
    // A flag from the nested call to this one. It is reset for each composition so that an earlier
    // document's result can't be mistaken for this one's.
    xsd->redefined_groups_done = false;
    follow_location(xsd, c, std::strcmp(local, "import") != 0);
    // The flag is still false when no document was captured, for example because it was loaded
    // before or couldn't be read. The two attribute passes are then run here; otherwise the nested
    // call has done them, and running them again would capture the same components twice.
    if (redefines && !xsd->redefined_groups_done) {
      xsd_capture_redefinitions(xsd, c, capture_one, XsdRedefinitionPass::kAttributes);
      xsd_capture_redefinitions(xsd, c, capture_one, XsdRedefinitionPass::kAttributeGroups);
    }
    // These may refer to the loaded document's types and groups, so they wait until it has been
    // captured in full.
    if (redefines) xsd_capture_redefinitions(xsd, c, capture_one, XsdRedefinitionPass::kOthers);
  }
  capture_attribute_groups(xsd, schema);
  capture_early_redefinitions(xsd, redefining, XsdRedefinitionPass::kAttributeGroups);
  // Set after the nested compositions above, which reset the flag for their own use, so the value
  // the outer call reads belongs to this document.
  if (redefining) xsd->redefined_groups_done = true;
  for (QuorvelElement *c = xsd_first(schema); c; c = xsd_next(c)) {
    if (!xsd_xs_or_none(c)) continue;
    const char *local = xsd_local(c);
    // Compositions were counted and handled in the earlier loop; leaving them out here keeps them
    // from being counted twice.
    if (!is_component(local) || is_composition(local)) continue;
    // Counts the component whether or not it is captured below, so overridden components and those
    // with passes of their own are included.
    ++xsd->component_count;
    // Attribute groups and global attributes have passes of their own.
    bool own_pass = std::strcmp(local, "attributeGroup") == 0 || std::strcmp(local, "attribute") == 0;
    if (xsd_in_xs(c) && !own_pass && !xsd_overridden(xsd, c)) capture_one(xsd, c);
  }
}

}  // namespace

// Writes prefix and owner into out, which must hold kXsdNameScratch bytes, and adds a number when
// the plain name can't be used. A null owner counts as empty text.
void xsd_generated_name(QuorvelXsd *xsd, char *out, const char *prefix, const char *owner) {
  int length = std::snprintf(out, kXsdNameScratch, "%s%s", prefix, owner ? owner : "");
  // The plain name serves outside inline types when neither a complex nor a simple type has it.
  // Within an inline type a number is added without a lookup: "element:item" becomes
  // "element:item#1" if it is the first one numbered.
  if (xsd->inline_depth == 0 && !xsd_find_complex(xsd, out) && !xsd_find_simple(xsd, out)) return;
  // The number is kept whole: the name before it is cut to make room.
  constexpr size_t kNumberRoom = 12;
  size_t at = static_cast<size_t>(length);
  // snprintf returns the full length even when it had to cut the text, so the position may lie
  // past the buffer. Twelve bytes hold '#', the ten digits of the largest 32-bit number and the
  // terminator.
  if (at > kXsdNameScratch - kNumberRoom) at = kXsdNameScratch - kNumberRoom;
  std::snprintf(out + at, kNumberRoom, "#%u", ++xsd->numbered_names);
}
