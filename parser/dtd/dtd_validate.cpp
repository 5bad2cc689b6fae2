// quorvel_dtd_validate: the DTD's own declarations checked, then the root's
// name against the document type declaration's, then the document's tree
// in two iterative passes over its elements (declared element, content,
// required, declared and typed attributes; then IDREF and IDREFS), stopping
// at the first violation.
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/records/attribute.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/element_navigation.h"
#include "core/tree/namespace_declarations.h"
#include "core/records/leaf.h"
#include "core/memory/pool.h"
#include "core/tree/tree_walk.h"
#include "parser/dtd/dtd.h"
#include "parser/dtd/dtd_declaration_checks.h"
#include "parser/dtd/dtd_validate.h"
#include "parser/dtd/dtd_value_rules.h"

using qv::dtd::each_value_token;
using qv::dtd::trim_value;

// The error record crosses the interface.
static_assert(sizeof(QuorvelDtdError) == 24);
// These checks pin the layout to 8-byte pointers, with message first, element second and reserved
// last, so reordering or resizing a member stops the build instead of misleading callers built
// against the old layout.
static_assert(offsetof(QuorvelDtdError, message) == 0);
static_assert(offsetof(QuorvelDtdError, element) == 8);
static_assert(offsetof(QuorvelDtdError, reserved) == 16);

namespace {

// Bounds the failure messages and also the stack buffers that hold qualified names; longer
// messages are cut by snprintf.
constexpr size_t kMessageSize = 256;
constexpr size_t kCacheEntries = 64;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// 32-bit FNV-1a: xor first, then a multiplication that wraps modulo 2^32. The cast to unsigned
// char keeps bytes above 127 from being sign-extended into the upper bits.
uint32_t fnv1a(const char *bytes, size_t length) {
  uint32_t h = 0x811C9DC5u;
  for (size_t i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(bytes[i])) * 16777619u;
  return h;
}

// Verdicts of the matcher for (model, sequence of child names). A hit
// compares the names themselves: equal hashes alone may belong to another
// sequence.
struct MatchCache {
  struct Entry {
    // Compared by address, not by text, so two declarations with identical models get separate
    // entries, and the model string must stay in place while the cache lives.
    const char *model = nullptr;
    size_t count = 0;
    uint32_t hash = 0;
    int result = 0;
    char message[kMessageSize] = {0};
    // Owned by the entry: freed when store reuses the slot or when the cache is destroyed.
    char *names = nullptr;  // the child names, each followed by ','
    size_t names_length = 0;
    bool used = false;
  };
  // An entry takes about 300 bytes, so the table adds roughly 19 KB to the Validator, which lives
  // on the stack of quorvel_dtd_validate.
  Entry entries[kCacheEntries];
  // The slot the next store overwrites.
  size_t next = 0;

  ~MatchCache() {
    for (Entry &e : entries) qv::rt_free(e.names);
  }
  // Scans every slot, testing the cheap fields first so that the names are compared only once
  // model, count and hash agree.
  const Entry *find(const char *model, size_t count, uint32_t hash, std::string_view names) const {
    for (const Entry &e : entries)
      if (e.used && e.model == model && e.count == count && e.hash == hash &&
          std::string_view(e.names, e.names_length) == names)
        return &e;
    return nullptr;
  }
  // Keeps a verdict; nothing is kept when the names cannot be copied.
  void store(const char *model, size_t count, uint32_t hash, std::string_view names, int result,
             const char *message) {
    // The copy is made before a slot is touched, so a failed allocation leaves the older entry
    // intact. The extra byte keeps the request above zero for an element without children.
    char *copy = static_cast<char *>(qv::rt_alloc(names.size() + 1));
    if (!copy) return;
    std::memcpy(copy, names.data(), names.size());
    Entry &e = entries[next];
    // Wraps from 63 to 0, so once the table is full the oldest verdict is replaced first.
    next = (next + 1) % kCacheEntries;
    qv::rt_free(e.names);
    e.model = model;
    e.count = count;
    e.hash = hash;
    e.result = result;
    std::snprintf(e.message, sizeof e.message, "%s", message);
    e.names = copy;
    e.names_length = names.size();
    e.used = true;
  }
};

// Growable heap buffers reused from element to element.
struct Scratch {
  // Only the array is owned; the pointers in it are the elements' own names.
  const char **children = nullptr;
  size_t child_capacity = 0;
  char *names = nullptr;
  size_t names_capacity = 0;
  ~Scratch() {
    qv::rt_free(children);
    qv::rt_free(names);
  }
  // Makes room for `needed` items, counted in units of T and not in bytes. The block may move by
  // realloc, so T must be a type that can be copied bytewise.
  template <typename T>
  static bool reserve(T *&block, size_t &capacity, size_t needed) {
    if (needed <= capacity) return true;
    // Doubles from 16: a first request for 40 items tries 16 and 32 and settles on 64.
    size_t grown = capacity ? capacity : 16;
    while (grown < needed) grown *= 2;
    auto *bigger = static_cast<T *>(qv::rt_realloc(block, grown * sizeof(T)));
    if (!bigger) return false;
    // Block and capacity change only after success; on failure the old block is still valid and
    // still freed by its owner.
    block = bigger;
    capacity = grown;
    return true;
  }
};

// State of one validation call. `ids` and `required` must be set up before the walks; first_pass
// fills `ids` and second_pass only reads it. A check that fails leaves its text in `message` and
// the element's name in `failed_element`, from which the error record is built.
struct Validator {
  QuorvelDocument *doc;
  QuorvelDtd *dtd;
  // Created in the DTD's pool, so the destructor does not release it.
  PoolHashTable *ids = nullptr;
  // Tells a check that stopped for lack of memory from one that found a violation, since both
  // return false.
  bool out_of_memory = false;
  MatchCache cache;
  Scratch scratch;
  // Declarations of required attributes, gathered once per call.
  DtdAttributeDeclaration **required = nullptr;
  size_t required_count = 0;
  char message[kMessageSize] = {0};
  // Borrowed, never freed here; report copies it.
  const char *failed_element = nullptr;

  Validator(QuorvelDocument *document, QuorvelDtd *declarations) : doc(document), dtd(declarations) {}
  // Frees the array alone; the declarations it points to belong to the DTD.
  ~Validator() { qv::rt_free(required); }

  // Always returns false, so a check can record its violation and stop in one return statement.
  // The implicit `this` counts as the first argument, hence format positions 3 and 4. The
  // arguments must not point into `message`, which is being overwritten.
  __attribute__((format(printf, 3, 4))) bool fail(const QuorvelElement *e, const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    failed_element = element_name_or_empty(e);
    return false;
  }

  // Visits every bucket, every entry chained in it and every declaration linked through same_key.
  // The list therefore follows table order, which also decides which of several missing attributes
  // is reported. False means the list could not grow.
  bool gather_required() {
    PoolHashTable *table = dtd->attributes;
    if (!table) return true;
    size_t capacity = 0;
    for (uint64_t b = 0; b < table->bucket_count; ++b)
      for (PoolHashEntry *entry = table->buckets[b]; entry; entry = entry->next)
        for (auto *d = static_cast<DtdAttributeDeclaration *>(entry->value); d; d = d->same_key) {
          if (d->default_kind != kDtdDefaultRequired || !d->element_name || !d->attribute_name) continue;
          // Empty names and names over 255 bytes are left out, so check_required does not ask for
          // them.
          size_t length = std::strlen(d->attribute_name);
          if (length == 0 || length > 255) continue;
          if (!Scratch::reserve(required, capacity, required_count + 1)) return false;
          required[required_count++] = d;
        }
    return true;
  }

  // Looks at direct children only: text inside a child element counts for that child. Nodes that
  // are neither text nor CDATA leave `text` null and are passed over.
  static bool has_char_content(const QuorvelElement *e) {
    for (QuorvelNode *n = element_first_child(e); n; n = quorvel_node_get_next_sibling(n)) {
      const char *text = nullptr;
      if (n->kind == QUORVEL_NODE_TEXT)
        text = quorvel_text_node_get_content(n);
      else if (n->kind == QUORVEL_NODE_CDATA)
        text = quorvel_cdata_node_get_content(n);
      for (; text && *text; ++text)
        if (!is_space(*text)) return true;
    }
    return false;
  }

  // Element content admits white space, but not written as a CDATA section
  // (XML 1.0 section 3, Element Valid).
  static bool has_cdata_section(const QuorvelElement *e) {
    for (QuorvelNode *n = element_first_child(e); n; n = quorvel_node_get_next_sibling(n))
      if (n->kind == QUORVEL_NODE_CDATA) return true;
    return false;
  }

  // Settles EMPTY and ANY directly; the other kinds end in the content model matcher, whose
  // verdicts are cached because the same sequence of children often recurs under one declaration.
  bool check_content(QuorvelElement *e, const DtdElementDeclaration *decl) {
    const char *name = element_name_or_empty(e);
    switch (decl->content_kind) {
      case kDtdContentEmpty:
        if (element_first_child_element(e)) return fail(e, "Element declared EMPTY has element children");
        if (has_char_content(e)) return fail(e, "Element declared EMPTY has character content");
        return true;
      case kDtdContentAny:
        return true;
      case kDtdContentElements:
        // Two tests are needed: a CDATA section holding only blanks passes this one and is caught
        // by the next.
        if (has_char_content(e)) return fail(e, "Element content model does not allow character data");
        if (has_cdata_section(e))
          return fail(e, "Element Valid: element '%s' has element content and holds a CDATA section", name);
        break;
      // For the remaining kinds text is no violation here, and only the child elements are
      // matched.
      default:
        break;
    }
    // Without a model to match against, any children are accepted.
    if (!decl->content_model || !decl->content_model[0]) return true;
    // The child names and their key: each name followed by ','. Memory
    // running out here skips the check of this element.
    size_t count = 0, key_length = 0;
    for (QuorvelElement *c = element_first_child_element(e); c; c = element_next_element(c)) {
      const char *child = element_name_or_empty(c);
      size_t length = std::strlen(child);
      if (!Scratch::reserve(scratch.children, scratch.child_capacity, count + 1) ||
          !Scratch::reserve(scratch.names, scratch.names_capacity, key_length + length + 1))
        return true;
      // Children a, b, a give count 3 and the 6-byte key "a,b,a,". The comma after each name keeps
      // the sequence "ab", "c" apart from "a", "bc", which would otherwise share the key "abc".
      scratch.children[count++] = child;
      std::memcpy(scratch.names + key_length, child, length);
      scratch.names[key_length + length] = ',';
      key_length += length + 1;
    }
    // The buffer is still null when no element so far had children; the literal gives the view a
    // valid pointer in that case.
    std::string_view key(scratch.names ? scratch.names : "", key_length);
    uint32_t hash = fnv1a(key.data(), key.size());
    int result;
    if (const MatchCache::Entry *hit = cache.find(decl->content_model, count, hash, key)) {
      result = hit->result;
      // A failure is reported from `message`, so a cached verdict has to bring its text back with
      // it.
      std::snprintf(message, sizeof message, "%s", hit->message);
    } else {
      result = quorvel_content_model_match(decl->content_model, name, scratch.children, count, message,
                                           sizeof message);
      cache.store(decl->content_model, count, hash, key, result, message);
    }
    if (result) return true;
    // Set by hand because the text is already in `message`; calling fail would overwrite it.
    failed_element = name;
    return false;
  }

  // The declaration of an attribute of the element: listed for the
  // element's qualified name, else for its local name.
  const DtdAttributeDeclaration *attribute_declaration(const QuorvelElement *e, const char *attribute) const {
    char buffer[kMessageSize];
    const char *local = element_name_or_empty(e);
    // For an element written p:item the lookup tries "p:item" and then "item".
    const char *qualified = qualified_name(e, buffer);
    if (const DtdAttributeDeclaration *d = ttdtd_lookup_attribute(dtd, qualified, attribute)) return d;
    // qualified_name returns the local name's own pointer when it builds no prefixed form, so
    // equal pointers mean the second lookup would repeat the first.
    return qualified == local ? nullptr : ttdtd_lookup_attribute(dtd, local, attribute);
  }

  bool check_required(QuorvelElement *e) {
    const char *name = element_name_or_empty(e);
    char buffer[kMessageSize];
    const char *qualified = qualified_name(e, buffer);
    // Goes through the whole list for each element, accepting a declaration under either form of
    // the element's name.
    for (size_t i = 0; i < required_count; ++i) {
      const DtdAttributeDeclaration *d = required[i];
      if (std::strcmp(d->element_name, name) != 0 && std::strcmp(d->element_name, qualified) != 0) continue;
      // Presence alone is tested here; the value is judged later by check_attribute.
      if (!quorvel_element_attribute(e, d->attribute_name))
        return fail(e, "Element '%s' missing #REQUIRED attribute '%s'", name, d->attribute_name);
    }
    return true;
  }

  // The order matters: the entity must exist before its notation can be read, and it must have a
  // notation before that notation can be looked up.
  bool check_entity_token(QuorvelElement *e, const char *attribute, std::string_view token) {
    if (token.size() > 255) return fail(e, "ENTITY name too long in attribute '%s'", attribute);
    // A token is a view into the value without a terminator, so messages print it by length; the
    // 255-byte limit above keeps that length well within int.
    int shown = static_cast<int>(token.size());
    DtdEntityDeclaration *entity = dtd_lookup_entity_declaration(dtd, token);
    if (!entity)
      return fail(e, "Attribute '%s' references undeclared entity '%.*s'", attribute, shown, token.data());
    if (!entity->notation)
      return fail(e, "Attribute '%s' references parsed entity '%.*s' (must be unparsed / have NDATA)", attribute,
                  shown, token.data());
    if (!dtd_lookup_notation(dtd, entity->notation))
      return fail(e, "Entity '%.*s' references undeclared notation '%s'", shown, token.data(), entity->notation);
    return true;
  }

  // Goes from declaration to fixed value to lexical form, and only then to the checks that depend
  // on the rest of the DTD or document. Registering an ID comes late so that only well-formed
  // values enter the table.
  bool check_attribute(QuorvelElement *e, QuorvelAttribute *a) {
    const char *value = attribute_value(a, doc);
    if (!value) value = "";
    const char *attribute = attribute_name(a);
    const char *name = element_name_or_empty(e);
    const DtdAttributeDeclaration *d = attribute_declaration(e, attribute);
    // XML 1.0 3.3.1, Attribute Value Type: every attribute, namespace
    // declarations and xml: attributes included, must be declared.
    if (!d) return fail(e, "Attribute '%s' of element '%s' is not declared", attribute, name);
    // A declaration without a type asks nothing more of the value, not even its fixed default.
    if (!d->type) return true;
    const char *type = d->type;
    // The comparison is exact and untrimmed: "a " does not equal a fixed "a".
    if (d->default_kind == kDtdDefaultFixed && d->default_value && std::strcmp(value, d->default_value) != 0)
      return fail(e, "Attribute '%s' has #FIXED value '%s' but document has '%s'", attribute, d->default_value,
                  value);
    if (!qv::dtd::value_fits_type(d, value)) {
      // value_fits_type answers only yes or no, so the message is chosen here. NOTATION is tested
      // before `allowed` because its failures also come with a list of names.
      if (std::strcmp(type, "NOTATION") == 0)
        return fail(e, "Notation Attributes: attribute '%s' value '%s' is not one of (%s)", attribute, value,
                    d->allowed);
      if (d->allowed)
        return fail(e, "Attribute '%s' value '%s' is not in enumerated type %s", attribute, value, type);
      if (std::strcmp(type, "NMTOKEN") == 0) return fail(e, "Attribute '%s' is not a valid NMTOKEN", attribute);
      if (std::strcmp(type, "NMTOKENS") == 0)
        return fail(e, "Attribute '%s' contains an invalid NMTOKENS token", attribute);
      // Reached for the name types: ID, IDREF, IDREFS, ENTITY and ENTITIES.
      return fail(e, "Attribute '%s' of element '%s': value '%s' is not a valid %s", attribute, name, value, type);
    }
    if (std::strcmp(type, "ID") == 0) {
      // Stored trimmed so that the lookups of second_pass find it: the value " x1 " is registered
      // as "x1".
      const std::string_view id = trim_value(value);
      if (quorvel_hash_table_get(ids, id.data(), id.size())) return fail(e, "Duplicate ID value '%s'", value);
      // The table serves as a set; the stored 1 is merely a non-null mark that the get above can
      // recognize.
      if (!quorvel_hash_table_set(ids, id.data(), id.size(), reinterpret_cast<void *>(1), dtd->pool)) {
        // No message is written on this path; quorvel_dtd_validate looks at the flag before it
        // uses the result.
        out_of_memory = true;
        return false;
      }
      return true;
    }
    // An ENTITY value has already been found to be a single name, so the token loop runs once for
    // it and serves both types.
    if (std::strcmp(type, "ENTITY") == 0 || std::strcmp(type, "ENTITIES") == 0)
      return each_value_token(value, [&](std::string_view token) { return check_entity_token(e, attribute, token); });
    return true;
  }

  // The namespace declarations the element's list holds are attributes
  // "xmlns" and "xmlns:p" to a DTD (those kept as attributes are checked
  // with the others).
  bool check_namespace_declarations(QuorvelElement *e) {
    const char *name = element_name_or_empty(e);
    NamespaceDeclarationCursor cursor(e);
    NamespaceDeclaration declaration{};
    while (cursor.next(&declaration)) {
      // Declarations not from the list are kept as attributes and meet check_attribute in
      // first_pass.
      if (!declaration.from_list) continue;
      char attribute[kMessageSize];
      const bool prefixed = declaration.prefix && *declaration.prefix;
      // Prefix p gives "xmlns:p"; the default declaration gives plain "xmlns".
      int length = std::snprintf(attribute, sizeof attribute, prefixed ? "xmlns:%s" : "xmlns",
                                 prefixed ? declaration.prefix : "");
      if (length < 0 || static_cast<size_t>(length) >= sizeof attribute) continue;
      const DtdAttributeDeclaration *d = attribute_declaration(e, attribute);
      if (!d) return fail(e, "Attribute '%s' of element '%s' is not declared", attribute, name);
      // An absent URI is compared as an empty string.
      const char *uri = declaration.uri ? declaration.uri : "";
      if (d->default_kind == kDtdDefaultFixed && d->default_value && std::strcmp(uri, d->default_value) != 0)
        return fail(e, "Attribute '%s' has #FIXED value '%s' but document has '%s'", attribute, d->default_value,
                    uri);
    }
    return true;
  }

  // The element's name as written, "prefix:local" or "local" (the local
  // name alone when the other does not fit the buffer).
  static const char *qualified_name(const QuorvelElement *e, char (&buffer)[kMessageSize]) {
    // The result points either into the caller's buffer or at the element's own name, so it must
    // not be used after the buffer is gone.
    const char *local = element_name_or_empty(e);
    const char *prefix = quorvel_element_get_prefix(e);
    if (!prefix || !*prefix) return local;
    const int length = std::snprintf(buffer, sizeof buffer, "%s:%s", prefix, local);
    // snprintf returns the length it wanted to write: 255 bytes fit with the terminator, 256 do
    // not.
    return length > 0 && static_cast<size_t>(length) < sizeof buffer ? buffer : local;
  }

  // The declaration of the element's type: under its qualified name, else
  // under its local name (as content models and attribute lists match).
  const DtdElementDeclaration *declaration_of(const QuorvelElement *e) const {
    char buffer[kMessageSize];
    if (const DtdElementDeclaration *decl = dtd_lookup_element(dtd, qualified_name(e, buffer))) return decl;
    return dtd_lookup_element(dtd, element_name_or_empty(e));
  }

  // Checks everything that can be judged without knowing later elements, and collects the IDs on
  // the way.
  bool first_pass(QuorvelElement *e) {
    const char *name = element_name_or_empty(e);
    const DtdElementDeclaration *decl = declaration_of(e);
    if (!decl) return fail(e, "Element Valid: no declaration for element '%s'", name);
    if (!check_content(e, decl)) return false;
    if (!check_required(e) || !check_namespace_declarations(e)) return false;
    for (QuorvelAttribute *a = attribute_first(e); a; a = attribute_next(a))
      if (!check_attribute(e, a)) return false;
    return true;
  }

  // Runs only after first_pass has accepted the whole tree, so every ID is known and a reference
  // may point forward to an element that comes later.
  bool second_pass(QuorvelElement *e) {
    for (QuorvelAttribute *a = attribute_first(e); a; a = attribute_next(a)) {
      const char *value = attribute_value(a, doc);
      if (!value) value = "";
      const DtdAttributeDeclaration *d = attribute_declaration(e, attribute_name(a));
      // Attributes without a typed declaration cannot be references.
      if (!d || !d->type) continue;
      if (std::strcmp(d->type, "IDREF") == 0) {
        const std::string_view id = trim_value(value);
        if (id.empty() || !quorvel_hash_table_get(ids, id.data(), id.size()))
          return fail(e, "IDREF '%s' does not resolve to any ID", value);
      } else if (std::strcmp(d->type, "IDREFS") == 0) {
        bool resolved = each_value_token(value, [&](std::string_view token) {
          if (quorvel_hash_table_get(ids, token.data(), token.size())) return true;
          // Only the printed token is cut to 127 bytes; the lookup above used all of it.
          int shown = static_cast<int>(token.size() > 127 ? 127 : token.size());
          return fail(e, "IDREFS token '%.*s' does not resolve to any ID", shown, token.data());
        });
        if (!resolved) return false;
      }
    }
    return true;
  }

  // Root Element Type: the name the document type declaration gives is
  // that of the root element (the document's own DTD only; a DTD given
  // from elsewhere names no root).
  bool check_root(QuorvelElement *root) {
    if (dtd != doc->dtd || !doc->doctype || !doc->doctype->name || !*doc->doctype->name) return true;
    char buffer[kMessageSize];
    const char *name = qualified_name(root, buffer);
    // The prefix takes part in the comparison: a root written p:doc matches the document type name
    // "p:doc", not "doc".
    if (std::strcmp(name, doc->doctype->name) == 0) return true;
    return fail(root, "Root Element Type: the root element '%s' is not '%s', the document type's name", name,
                doc->doctype->name);
  }

  // Both passes walk the elements in document order, iteratively.
  template <bool (Validator::*Check)(QuorvelElement *)>
  bool walk(QuorvelElement *root) {
    // Passing the root as the limit keeps the walk inside its subtree. The cast relies on the node
    // header standing at the start of an element and is made only after the kind has been tested.
    for (QuorvelNode *n = &root->header; n; n = tree_next_preorder(n, &root->header))
      if (n->kind == QUORVEL_NODE_ELEMENT && !(this->*Check)(reinterpret_cast<QuorvelElement *>(n))) return false;
    return true;
  }
};

// Copies both strings, because the originals sit in the Validator or the document. Whatever the
// record held before is overwritten without being freed, and the copies are released by
// quorvel_dtd_error_free.
void report(QuorvelDtdError *error, const char *message, const char *element) {
  if (!error) return;
  error->message = qv::rt_strdup(message);
  error->element = element ? qv::rt_strdup(element) : nullptr;
  error->reserved = 0;
}

}  // namespace

extern "C" {

// Returns 1 when valid, 0 on a violation and -1 for a null argument or an allocation failure. The
// error record, which may be null, is written only for 0 and -1.
int quorvel_dtd_validate(QuorvelDocument *doc, QuorvelDtd *dtd, QuorvelDtdError *error) {
  if (!doc || !dtd) {
    report(error, "NULL document or DTD passed to quorvel_dtd_validate", nullptr);
    return -1;
  }
  QuorvelElement *root = quorvel_document_root(doc);
  // A document without a root counts as valid, before the DTD's own declarations are looked at.
  if (!root) return 1;
  Validator v(doc, dtd);
  // A DTD without a pool gets no table and so ends in the -1 below.
  v.ids = dtd->pool ? quorvel_hash_table_create(16, dtd->pool) : nullptr;
  if (!v.ids || !v.gather_required()) {
    report(error, "Failed to allocate ID table", nullptr);
    return -1;
  }
  // Short-circuiting enforces the order: a later stage runs only when the earlier ones passed,
  // which second_pass needs because it relies on a complete ID table.
  bool valid = dtd_check_declarations(dtd, v.message, sizeof v.message, &v.failed_element, &v.out_of_memory) &&
               v.check_root(root) &&
               v.walk<&Validator::first_pass>(root) && v.walk<&Validator::second_pass>(root);
  // Tested before `valid`, since running out of memory also makes the chain false and must not be
  // reported as an invalid document.
  if (v.out_of_memory) {
    report(error, "Failed to allocate ID table", nullptr);
    return -1;
  }
  if (valid) return 1;
  // A constraint of the DTD alone (a notation an entity names) is the
  // document's failure as a whole: it names the root.
  report(error, v.message, v.failed_element ? v.failed_element : element_name_or_empty(root));
  return 0;
}

void quorvel_dtd_error_free(QuorvelDtdError *error) {
  if (!error) return;
  qv::rt_free(error->message);
  qv::rt_free(error->element);
  // Clearing the pointers keeps a second call from freeing the same strings again. The record
  // itself stays with the caller.
  error->message = nullptr;
  error->element = nullptr;
  error->reserved = 0;
}

}  // extern "C"
