// Node record layouts shared by every subsystem that builds or walks trees.
//
// Every record starts with the QuorvelNode header. Links between records are
// 32-bit self-relative CompactLinks (core/records/compact_link.h); what does not fit
// an element record lives in its ElementExtension.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quorvel.h"

using CompactLink = int32_t;

struct QuorvelNode {
  uint32_t kind;              // QuorvelNodeKind
  uint32_t flags;             // see the kNodeFlag* constants
  uint32_t source_offset1;    // byte offset in the source text plus one; 0 = none
};

// Header flag bits.
inline constexpr uint32_t kNodeFlagFrozen = 0x1;        // elements (and frozen nodes)
inline constexpr uint32_t kTextFlagLengthValid = 0x1;   // text: length field is valid
inline constexpr uint32_t kTextFlagVerbatim = 0x2;      // text: write unescaped
// text: white space the parser kept between the top-level nodes of a
// document for round trips; no node of the tree XPath sees.
inline constexpr uint32_t kTextFlagOutsideRoot = 0x4;
// text: the content is XML white space only (space, tab, CR, LF). Set by
// the parser when it makes the node; every replacement of the content
// clears it, so an unset flag says nothing and the bytes must be read.
inline constexpr uint32_t kTextFlagBlank = 0x8;
inline constexpr uint32_t kElementStampStep = 4;        // child-list stamp in bits 2..31

// flags2 bits of an element.
inline constexpr uint8_t kElementRegistered = 0x80;     // holds a RootDocumentRegistry entry
inline constexpr uint8_t kElementNameBackPointer = 0x40;// 8 bytes before the name: document
inline constexpr uint8_t kElementInAttrIndex = 0x20;    // entered in the AttributeIndex
inline constexpr uint8_t kElementRawIsAttributes = 0x10;// raw attribute list = the attribute records
// The parser stored the element's source positions (two 32-bit offsets: past
// its start tag, past its end) in the 8 bytes right after the record.
inline constexpr uint8_t kElementTrailingPositions = 0x08;

struct QuorvelElement {
  QuorvelNode header;
  uint8_t flags2;
  uint8_t name_length;        // bytes of the local name; 255 means 255 or more
  uint16_t name_hash;         // 16-bit hash of the local name
  uint32_t attribute_count;   // attributes on the element
  uint32_t child_count;       // child elements (other kinds not counted)
  CompactLink extension;      // ElementExtension
  CompactLink parent;         // parent element
  CompactLink first_child;    // first child of any kind
  CompactLink next_sibling;
  CompactLink first_attribute;
  CompactLink local_name;     // NUL-terminated local name
};

struct QuorvelNamespace {
  const char *prefix;         // NULL = the default namespace
  const char *uri;
  QuorvelNamespace *next;
};

struct ElementExtension {
  const char *prefix;
  // The element's own namespace URI when namespace_cache is 0; otherwise
  // the answer resolved from the declarations in scope (NULL: none),
  // valid only while namespace_cache equals its document's namespace
  // generation.
  const char *namespace_uri;
  // Laid out so that the record itself can serve as a list head when
  // appending: its third word plays the part of a next link.
  QuorvelNamespace *namespaces;
  void *raw_attributes;
  uint32_t child_stamp;
  uint32_t cursor_stamp;
  uint32_t cursor_index;
  uint32_t namespace_cache;   // 0: namespace_uri is the element's own
  QuorvelElement *cursor_child;
};

struct QuorvelTextRecord {
  QuorvelNode header;
  CompactLink content;        // 0 = none, 0x7FFFFFFF = empty text
  uint32_t length;
  CompactLink next_sibling;
  CompactLink parent;
  CompactLink document;       // owning document, 0 when not set
};

// Comment (kind 2), CDATA section (kind 3) and entity reference (kind 10).
struct QuorvelCommentRecord {
  QuorvelNode header;
  char *content;
  CompactLink next_sibling;
  CompactLink parent;
  QuorvelDocument *document;
};
using QuorvelCdataRecord = QuorvelCommentRecord;
using QuorvelEntityRefRecord = QuorvelCommentRecord;

struct QuorvelPiRecord {
  QuorvelNode header;
  char *target;
  char *data;                 // NULL = none
  CompactLink next_sibling;
  CompactLink parent;
  QuorvelDocument *document;
};

struct QuorvelDoctypeRecord {
  QuorvelNode header;
  char *name;                 // points at the bytes stored behind the record
  char *public_id;
  char *system_id;
  char *internal_subset;
  // name bytes and NUL follow
};

struct QuorvelDocumentNodeRecord {
  QuorvelNode header;         // kind 9
  QuorvelDocument *document;
};

struct QuorvelStringView {
  const char *data;
  uint64_t length;
};

// The element record keeps its compact rounded size of 48 bytes.
static_assert(sizeof(QuorvelNode) == 12);
static_assert(sizeof(QuorvelElement) == 48);
static_assert(offsetof(QuorvelElement, extension) == 24);
static_assert(offsetof(QuorvelElement, local_name) == 44);
static_assert(sizeof(QuorvelTextRecord) == 32);
// The namespace cache stamp fills what was padding.
static_assert(sizeof(ElementExtension) == 56);
static_assert(offsetof(ElementExtension, cursor_child) == 48);
static_assert(offsetof(QuorvelCommentRecord, content) == 16);
static_assert(offsetof(QuorvelPiRecord, next_sibling) == 32);

// The two offsets stored after a record flagged kElementTrailingPositions.
struct ElementTrailingPositions {
  uint32_t first_offset;
  uint32_t second_offset;
};
inline ElementTrailingPositions *element_trailing_positions(const QuorvelElement *element) {
  return reinterpret_cast<ElementTrailingPositions *>(const_cast<QuorvelElement *>(element) + 1);
}

// The namespace URI the element holds as its own (set explicitly, parsed
// or copied), NULL when it has none or only a cached answer.
inline const char *extension_own_namespace(const ElementExtension *extension) {
  return extension && !extension->namespace_cache ? extension->namespace_uri : nullptr;
}

inline QuorvelNode *as_node(void *record) { return static_cast<QuorvelNode *>(record); }
