// State of one run of the single-pass parser and the helpers its steps share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/node.h"
#include "core/memory/pool.h"
#include "parser/chartype.h"

struct DtdAttributeDeclaration;

// The local name of an open element as end tags compare it: its first
// eight bytes (zero beyond its end), its full length and the name itself.
struct DpOpenName {
  uint64_t head;
  const char *name;
  size_t length;
};

// The working copy's padding makes eight bytes readable from any name.
inline uint64_t dp_load8(const char *p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
// Of eight bytes, the first n (all for n >= 8).
inline uint64_t dp_first_bytes(uint64_t v, size_t n) { return n >= 8 ? v : v & ((uint64_t{1} << (8 * n)) - 1); }
inline DpOpenName dp_open_name(const char *name, size_t length) {
  return DpOpenName{dp_first_bytes(dp_load8(name), length), name, length};
}

// The hashes of element names of sixteen bytes or fewer met lately, keyed
// by their first eight bytes as DpOpenName::head holds them and the next
// eight (zero beyond the name): the names of a document repeat, and a hash
// costs a multiply per byte. An empty slot's head is zero, which no name's
// first byte is.
struct DpNameHashes {
  static constexpr int kSlots = 64;
  uint64_t head[kSlots] = {};
  uint64_t tail[kSlots] = {};
  uint16_t hash[kSlots] = {};
};

// Raw-attribute entries have the same three-word layout as namespace
// declarations: {name, value, next}.
using DpRawAttribute = QuorvelNamespace;

// Entities read as content may nest this deep.
inline constexpr int kDpEntityNestingLimit = 10;

// An entity reference whose replacement text is being read as content.
struct DpEntityFrame {
  const char *name;      // not NUL-terminated
  size_t name_length;
  char *reference;       // the reference's '&' in the enclosing input
  char *resume;          // where the enclosing input goes on
  char *resume_end;      // and where it ends
  int depth;             // open elements when the entity began
  bool offsets;          // the settings in force before the first entity:
  bool positions;        // text read from an entity has no source offsets
  bool note_newlines;
  const char *base = nullptr;  // an external entity's URI: its references resolve against it
};

struct DpState {
  const char *input = nullptr;  // the caller's text, unmodified (diagnostic positions)
  char *begin = nullptr;  // working copy: the input followed by 65 zero bytes
  char *end = nullptr;    // end of the input inside the working copy
  char *cur = nullptr;
  QuorvelPool *pool = nullptr;
  QuorvelArena *arena = nullptr;
  QuorvelDocument *doc = nullptr;

  bool dup_check = true;
  bool positions = true;       // element position records
  bool offsets = true;         // source offsets on nodes
  bool drop_blank = false;
  bool dtd_defaults = false;
  bool keep_entity_refs = false;
  bool recover = false;
  // The parse met text it cannot read as XML (not a lack of memory): a
  // recovering parse keeps the tree read before it (see dp_stop).
  bool stopped = false;
  // The checking parse: the parser vouches for well-formedness of what it
  // reads in its fast lane (and of the prolog and a plain root start tag);
  // anything else sets `unverified`, and the well-formedness checker then
  // reads the whole text after the parse.
  bool verify = false;
  bool unverified = false;
  // An attempt that returns NULL without a message once `unverified` is set.
  bool quiet = false;
  // The census found a ']': text runs are looked at for "]]>".
  bool watch_brackets = false;
  // The census found no '&' and no carriage return: no text run needs a
  // rewritten copy.
  bool plain_text = false;
  // Copy mode: the working copy is also the source text, so line feeds that
  // name terminators overwrite are noted for the line index.
  bool note_newlines = false;
  size_t newline_capacity = 0;

  // Depth stacks: open elements, their last child, their local name.
  int depth = 0;
  int limit = 256;
  int capacity = 0;
  QuorvelElement **open = nullptr;
  QuorvelNode **last_child = nullptr;
  DpOpenName *open_name = nullptr;
  void *stack_block = nullptr;
  DpNameHashes name_hashes;  // the fast lane's

  QuorvelElement *root = nullptr;
  bool root_linked = false;
  QuorvelNode *top_head = nullptr;
  QuorvelNode *top_tail = nullptr;

  QuorvelDtd *dtd = nullptr;
  // The DTD's defaulted namespace declarations ("xmlns", "xmlns:p"), in
  // declaration order: each start tag of their element binds them, as if
  // written, unless it declares the prefix itself. Most documents have none.
  const DtdAttributeDeclaration **namespace_defaults = nullptr;
  uint32_t namespace_default_count = 0;
  // Reader of external parameter entities for the internal subset, or NULL.
  QuorvelDtdPeLoader pe_loader = nullptr;
  void *pe_loader_data = nullptr;
  // External parsed general entities are read from local files, their
  // system identifiers resolved against `entity_base` (or the working
  // directory when it is NULL).
  bool external_entities = false;
  // A reference to an entity no declaration was read for fails the parse
  // (instead of staying the text it is).
  bool refuse_undeclared = false;
  const char *entity_base = nullptr;
  const char *version = nullptr;
  const char *encoding = nullptr;
  int standalone = -1;
  bool declaration_seen = false;
  bool namespaces_seen = false;
  bool default_namespace_seen = false;  // a non-empty default namespace declared

  // Duplicate-attribute table: 32-bit hashes, open addressing.
  uint32_t *dup_slots = nullptr;
  uint32_t dup_mask = 0;
  uint32_t dup_entries = 0;

  // Region carved once from the arena for the records the census predicts;
  // records come from here by bumping, and from the pool once it is used up.
  char *region = nullptr;
  char *region_end = nullptr;

  // Work that entity expansions of the whole document may still do; a
  // document that runs out fails ("billion laughs").
  uint64_t entity_budget = 0;
  bool entity_over_budget = false;
  // Set when a decoding failed for want of memory: unlike a malformed
  // reference, whose raw text is kept, that fails the parse.
  bool decode_out_of_memory = false;
  // Set when an attribute value's entities were refused (a '<' in their
  // text, or an entity referring to itself); the message is in `message`.
  bool decode_refused = false;

  // Entities whose replacement text is being read as content, innermost
  // last: the parser reads from a copy of that text and returns to the
  // enclosing input at its end.
  DpEntityFrame entity_frames[kDpEntityNestingLimit];
  int entity_count = 0;
  // Set once an entity's content has been read: a text run may then follow
  // a text node and is joined to it.
  bool join_text = false;
  // The last joined text's pool buffer and its room: joins append there,
  // so that a run of many references does not copy its text again and again.
  char *join_buffer = nullptr;
  size_t join_capacity = 0;

  // Node records in the order they are wired into the tree (document
  // order): the first and the last, and whether every one lay above the
  // one before it.
  const QuorvelNode *first_node = nullptr;
  const QuorvelNode *last_node = nullptr;
  bool nodes_ascending = true;

  size_t elements = 0;
  size_t attributes = 0;
  char message[192] = {0};
};

inline size_t dp_offset(const DpState &s, const char *p) { return static_cast<size_t>(p - s.begin); }
inline uint32_t dp_source_offset1(const DpState &s, const char *p) {
  return s.offsets ? static_cast<uint32_t>(p - s.begin) + 1 : 0;
}

inline char *dp_skip_space(char *p) {
  while (is_space_byte(static_cast<unsigned char>(*p))) ++p;
  return p;
}
inline char *dp_skip_name(char *p) {
  while (is_name_byte(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// The '>' of the end tag at lt ("</") when it names the open element whose
// name is `open`, with nothing but white space before '>'; NULL otherwise.
// Compares eight bytes at a time against the name kept on the depth stack,
// so that neither the element record nor (for short names) its name is read.
inline char *dp_end_tag_of(const DpOpenName &open, char *lt, const char *end) {
  const char *name = lt + 2;
  size_t n = open.length;
  if (n == 0 || n > static_cast<size_t>(end - name)) return nullptr;
  if (dp_first_bytes(dp_load8(name) ^ open.head, n) != 0) return nullptr;
  if (n > 8 && std::memcmp(name + 8, open.name + 8, n - 8) != 0) return nullptr;
  if (is_name_byte(static_cast<unsigned char>(name[n]))) return nullptr;
  char *gt = dp_skip_space(lt + 2 + n);
  return *gt == '>' ? gt : nullptr;
}

// The local part of an element name as written in a start or an end tag:
// after its last colon when the name has at least three bytes and the colon
// is not its first byte, else the whole name. Start and end tags use the
// same rule, so every element the parser accepts closes with its own name
// and reads back as it is written.
inline const char *dp_local_part(const char *name, const char *name_end, const char *last_colon) {
  return (name_end - name >= 3 && last_colon && last_colon > name) ? last_colon + 1 : name;
}

// Notes the offset of the line feed at p, which a name terminator is about
// to overwrite, in the document's list; false when memory runs out.
bool dp_note_newline(DpState &s, const char *p);
// Keeps the line data of the byte at p before it is overwritten.
inline bool dp_keep_newline(DpState &s, const char *p) {
  return *p != '\n' || !s.note_newlines || dp_note_newline(s, p);
}

// Gives the region a fresh chunk of at least `size` bytes from the pool.
bool dp_region_refill(DpState &s, size_t size);
// The first region: exactly the `size` bytes the arena was sized for (a
// chunk of the refill size would not fit the arena of a small document).
bool dp_region_start(DpState &s, size_t size);

// Zeroed record memory (size a multiple of 8); NULL when memory runs out.
inline void *dp_carve(DpState &s, size_t size) {
  if (static_cast<size_t>(s.region_end - s.region) < size && !dp_region_refill(s, size)) return nullptr;
  void *block = s.region;
  s.region += size;
  std::memset(block, 0, size);
  return block;
}

// Diagnostic code of the warning that an external DTD subset or parameter
// entity could not be read (any parse reading external entities).
inline constexpr int kDpWarningUnreadDtdText = 14;

// Diagnostic code of the place where a recovering parse stopped reading:
// the text from there on is dropped, the tree read before it kept.
inline constexpr int kDpRepairRestDropped = 15;
// Diagnostic code of a start tag a recovering parse could not read to its
// end: the element is kept, empty, and the rest is read as content.
inline constexpr int kDpRepairBrokenStartTag = 16;
// Diagnostic code of the warning that a predefined entity is declared other
// than XML 1.0 §4.6 asks (its built-in meaning stands).
inline constexpr int kDpWarningPredefinedDeclaration = 17;

// Records a repair of the recovering parse in the document's diagnostics,
// with the line and column of p; false when memory runs out.
bool dp_diag(DpState &s, const char *p, int code, const char *format, ...) __attribute__((format(printf, 4, 5)));

// Fails the parse at p: records the message and moves the cursor there.
// Always returns false so that steps can `return dp_fail(...)`.
bool dp_fail(DpState &s, const char *p, const char *message = nullptr);

// As dp_fail, for text that cannot be read as XML at p (the parse is not
// short of memory): a recovering parse stops there and keeps what it read.
bool dp_stop(DpState &s, const char *p, const char *message = nullptr);

// Decodes references (with the DTD's entities when one has been read);
// NULL when decoding fails, which keeps the raw text, or when the document's
// expansion budget runs out or memory does (dp_decode_fatal then holds and
// the caller fails the parse with dp_fail_expansion).
// An attribute value's entities may not bring a '<' (see decode_refused).
char *dp_decode(DpState &s, const char *bytes, size_t length, bool attribute_value = false);
inline bool dp_decode_fatal(const DpState &s) {
  return s.entity_over_budget || s.decode_out_of_memory || s.decode_refused;
}
bool dp_fail_expansion(DpState &s, const char *p);

// Bytes of an element record as the parser carves it: with positions on,
// the two offsets follow the record.
inline size_t dp_element_size(const DpState &s) {
  return sizeof(QuorvelElement) + (s.positions ? sizeof(ElementTrailingPositions) : 0);
}

// Stores the end offset (just past the end tag) in the positions of the open
// element at `level`, when it has them.
inline void dp_close_position(DpState &s, int level, const char *past_end) {
  QuorvelElement *e = s.open[level];
  if (e->flags2 & kElementTrailingPositions)
    element_trailing_positions(e)->second_offset = static_cast<uint32_t>(dp_offset(s, past_end));
}

// Stores a link to a non-NULL target; false when the link needed an entry
// in the overflow table and none could be made, which fails the parse: a
// record is never left with a link that lost its target.
inline bool dp_link(DpState &s, void *holder, CompactLink *field, const void *target) {
  link_store_doc(holder, field, target, s.doc);
  return *field != 0;
}

// Notes the next node of the tree in document order.
inline void dp_note_node(DpState &s, const QuorvelNode *node) {
  if (!s.first_node) s.first_node = node;
  else if (node <= s.last_node) s.nodes_ascending = false;
  s.last_node = node;
}
// Tells the document that its nodes lie in document order by address, when
// they do (all of them in the parse's own arena).
void dp_publish_node_order(DpState &s);

// Appends a node to the open element on top of the stack; false when a link
// cannot be stored.
inline bool dp_wire_child(DpState &s, QuorvelNode *node) {
  dp_note_node(s, node);
  QuorvelElement *parent = s.open[s.depth - 1];
  if (!dp_link(s, node, node_parent_field(node), parent)) return false;
  QuorvelNode *&last = s.last_child[s.depth - 1];
  bool linked = last ? dp_link(s, last, node_next_field(last), node) : dp_link(s, parent, &parent->first_child, node);
  if (!linked) return false;
  last = node;
  if (node->kind == QUORVEL_NODE_ELEMENT) ++parent->child_count;
  return true;
}
// Appends a node to the top-level list, linking the root first when it
// exists and is not listed yet; false when a link cannot be stored.
bool dp_append_toplevel(DpState &s, QuorvelNode *node);

// Whether the bytes are XML white space only.
inline bool dp_all_space(const char *p, const char *end) {
  for (; p < end; ++p)
    if (!is_space_byte(static_cast<unsigned char>(*p))) return false;
  return true;
}
// The header flags of a new text node over the bytes: the length is valid,
// and white space only is noted so that readers need not look again.
inline uint32_t dp_text_flags(const char *bytes, size_t length) {
  return kTextFlagLengthValid | (dp_all_space(bytes, bytes + length) ? kTextFlagBlank : 0);
}

// Text records over the working copy (borrowed) or over a pool copy with
// carriage returns normalised.
inline QuorvelTextRecord *dp_text_create(DpState &s, const char *bytes, size_t length, const char *source) {
  auto *text = static_cast<QuorvelTextRecord *>(dp_carve(s, sizeof(QuorvelTextRecord)));
  if (!text) return nullptr;
  text->header = {QUORVEL_NODE_TEXT, dp_text_flags(bytes, length), dp_source_offset1(s, source)};
  if (length == 0)
    text->content = kLinkEmptyText;
  else if (!dp_link(s, text, &text->content, bytes))
    return nullptr;
  text->length = length > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length);
  return text;
}
QuorvelTextRecord *dp_text_create_norm(DpState &s, const char *bytes, size_t length, const char *source);
// Copies the bytes into the pool with each CR LF pair and lone CR made one
// line feed; with `as_space` every line feed and tab then becomes a space
// (attribute-value normalisation).
char *dp_normalise_copy(DpState &s, const char *bytes, size_t length, bool as_space, size_t *out_length);
// Line-end normalisation of text: dp_normalise_copy without spaces.
char *dp_eol_collapse(DpState &s, const char *bytes, size_t length, size_t *out_length);

// Entity references in content whose replacement text holds markup (or
// references) are read as content: a text run holding one is cut before
// it, its replacement text becomes the input and dp_leave_entity returns
// to the enclosing input at its end. True when the run at s.cur..end holds
// such a reference (then the text before it is placed and the entity
// entered, or the parse failed: see s.message); false when it holds none.
bool dp_enter_markup_entity(DpState &s, char *run, char *run_end, bool *ok);
// In a parse that refuses undeclared entities (refuse_undeclared), true with
// s.message set when the raw value references an entity no declaration was
// read for (a character reference or predefined name is no such entity).
bool dp_refuse_undeclared_reference(DpState &s, const char *bytes, size_t length);
// The text of an external parsed entity, ready to be read as content: a
// pool copy with zero padding, and the URI it was read from.
struct DpExternalText {
  char *text;
  size_t length;
  const char *uri;
};
struct DtdEntityDeclaration;
// Reads the file an external entity names; false after dp_fail (at `amp`)
// when it names no local file, cannot be read or converted, or memory runs
// out.
bool dp_read_external_entity(DpState &s, const DtdEntityDeclaration *declaration, char *amp, DpExternalText *out);
// At the end of an entity's text: checks that it closed every element it
// opened and resumes the enclosing input. False after dp_fail.
bool dp_leave_entity(DpState &s);
// An end tag met in an entity's text: dp_end_tag, failing the parse when
// it would close an element started outside the entity.
bool dp_entity_end_tag(DpState &s);
// Wires a text record, joined to a text node just before it.
bool dp_wire_text(DpState &s, QuorvelTextRecord *text);

// Steps of the main loop; each returns false after dp_fail.
bool dp_start_tag(DpState &s);
bool dp_end_tag(DpState &s);
bool dp_char_data(DpState &s);
bool dp_bang(DpState &s);
bool dp_processing_instruction(DpState &s);

// The DOCTYPE and other declarations ("<!" not followed by a comment or a
// CDATA section). Malformed declarations are skipped; false, which fails the
// parse, when memory ran out (a DTD read in part would change what the
// document's references mean) or when a DOCTYPE runs to the end of the
// input without its closing '>'.
bool dp_parse_doctype(DpState &s, char **cursor);
// Reads the pseudo-attributes of an XML declaration's data.
void dp_read_xml_declaration(DpState &s, char *data);
