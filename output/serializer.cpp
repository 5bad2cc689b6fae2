// Minimal document writer: elements with their prefixes, text, CDATA
// sections, comments, processing instructions and entity references, in
// document order without indentation. It stands in for the full serializer
// (attributes, namespaces, options, HTML) until that lands.
#include <cstring>
#include <string_view>

#include "core/alloc.h"
#include "core/compact_link.h"
#include "core/document.h"
#include "core/element.h"
#include "core/leaf.h"
#include "core/tree_walk.h"

namespace {

// Growable heap text with a sticky failure flag.
class TextBuffer {
 public:
  // After release() data_ is null, so text that was handed over is not freed here; text that never
  // was is.
  ~TextBuffer() { qv::rt_free(data_); }
  void put(std::string_view s) {
    if (failed_ || s.empty()) return;
    // The extra byte keeps room for the NUL that release() stores. In a fresh 256-byte block 255
    // bytes still fit (255 + 1 = 256), while 256 bytes make it grow to 512.
    if (length_ + s.size() + 1 > capacity_ && !grow(length_ + s.size() + 1)) return;
    std::memcpy(data_ + length_, s.data(), s.size());
    length_ += s.size();
  }
  // Copies the runs between special characters whole and puts an entity in place of each special
  // one: "a<b" becomes put("a"), put("&lt;"), put("b"). Quotes pass unchanged, which is enough for
  // element content but not for attribute values.
  void put_escaped(std::string_view s) {
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      const char *entity = s[i] == '&' ? "&amp;" : s[i] == '<' ? "&lt;" : s[i] == '>' ? "&gt;" : nullptr;
      if (!entity) continue;
      put(s.substr(start, i - start));
      put(entity);
      start = i + 1;
    }
    put(s.substr(start));
  }
  // Hands the text over; NULL when any write failed.
  char *release() {
    // When nothing was written there is no block yet, so grow(1) gets one and the result is an
    // empty string, not NULL.
    if (failed_ || (!data_ && !grow(1))) return nullptr;
    data_[length_] = '\0';
    char *out = data_;
    // Ownership passes to the caller here; without this the destructor would free the returned
    // text.
    data_ = nullptr;
    return out;
  }

 private:
  bool grow(size_t need) {
    size_t capacity = capacity_ ? capacity_ : 256;
    while (capacity < need) capacity *= 2;
    void *block = qv::rt_realloc(data_, capacity);
    if (!block) {
      // data_ and capacity_ keep their old values, so the destructor still has the block to free.
      // The flag turns later puts into no-ops and makes release() return NULL, which is why the
      // writers below check no single write.
      failed_ = true;
      return false;
    }
    data_ = static_cast<char *>(block);
    capacity_ = capacity;
    return true;
  }
  char *data_ = nullptr;
  size_t length_ = 0;
  size_t capacity_ = 0;
  bool failed_ = false;
};

void put_name(TextBuffer &out, const QuorvelElement *e) {
  const char *prefix = quorvel_element_get_prefix(e);
  if (prefix && prefix[0]) {
    out.put(prefix);
    out.put(":");
  }
  out.put(element_local_name(e));
}

void write_leaf(TextBuffer &out, QuorvelNode *n) {
  switch (n->kind) {
    case QUORVEL_NODE_TEXT: {
      auto *text = reinterpret_cast<QuorvelTextRecord *>(n);
      // Text flagged verbatim goes out as stored, so its "<" and "&" are not turned into entities.
      if (n->flags & kTextFlagVerbatim)
        out.put(quorvel_text_get_content(text));
      else
        out.put_escaped(quorvel_text_get_content(text));
      break;
    }
    case QUORVEL_NODE_CDATA:
      out.put("<![CDATA[");
      out.put(reinterpret_cast<QuorvelCdataRecord *>(n)->content);
      out.put("]]>");
      break;
    case QUORVEL_NODE_COMMENT:
      // A comment without content leaves no trace, not even empty delimiters.
      if (!reinterpret_cast<QuorvelCommentRecord *>(n)->content) break;
      out.put("<!--");
      out.put(reinterpret_cast<QuorvelCommentRecord *>(n)->content);
      out.put("-->");
      break;
    case QUORVEL_NODE_PI: {
      auto *pi = reinterpret_cast<QuorvelPiRecord *>(n);
      out.put("<?");
      out.put(pi->target);
      // The separating space depends on there being data: a bare target gives "<?target?>".
      if (pi->data && pi->data[0]) {
        out.put(" ");
        out.put(pi->data);
      }
      out.put("?>");
      break;
    }
    case QUORVEL_NODE_ENTITY_REF:
      out.put("&");
      out.put(reinterpret_cast<QuorvelEntityRefRecord *>(n)->content);
      out.put(";");
      break;
    default:
      break;
  }
}

// Writes the subtree of top iteratively: start tags on the way down, end
// tags while climbing back.
void write_subtree(TextBuffer &out, QuorvelNode *top) {
  // For <a><b/>t</a> with a as top: "<a>" is written and n moves to b, "<b/>" is written, its
  // sibling t follows, then the climb from t writes "</a>" and stops because n is top again.
  QuorvelNode *n = top;
  for (;;) {
    if (n->kind == QUORVEL_NODE_ELEMENT) {
      auto *e = reinterpret_cast<QuorvelElement *>(n);
      out.put("<");
      put_name(out, e);
      if (QuorvelNode *child = element_first_child(e)) {
        out.put(">");
        n = child;
        continue;
      }
      out.put("/>");
    } else {
      write_leaf(out, n);
    }
    // Climb until a node has a following sibling, closing elements.
    for (;;) {
      // Tested before the sibling lookup, so the siblings of top are left to the caller, which
      // walks the top-level list itself.
      if (n == top) return;
      if (QuorvelNode *next = quorvel_node_get_next_sibling(n)) {
        n = next;
        break;
      }
      // A parent reached this way was entered through its first child, so its start tag is open
      // and is due an end tag.
      n = node_get_parent(n);
      if (!n) return;
      out.put("</");
      put_name(out, reinterpret_cast<QuorvelElement *>(n));
      out.put(">");
    }
  }
}

}  // namespace

// The caller owns the returned text, a block of the qv::rt_ allocation layer. NULL means a NULL
// document or a failed allocation.
extern "C" char *quorvel_serialize_document(QuorvelDocument *doc) {
  if (!doc) return nullptr;
  TextBuffer out;
  if (doc->declaration_present && doc->version) {
    out.put("<?xml version=\"");
    out.put(doc->version);
    out.put("\"");
    if (doc->encoding) {
      out.put(" encoding=\"");
      out.put(doc->encoding);
      out.put("\"");
    }
    // A negative standalone leaves the attribute out; 0 gives "no" and positive values give "yes".
    if (doc->standalone >= 0) out.put(doc->standalone ? " standalone=\"yes\"" : " standalone=\"no\"");
    out.put("?>\n");
  }
  // The top-level list holds what stands beside the root, such as comments, in order. Without a
  // list just the root element is written, if there is one.
  if (doc->first_top) {
    for (QuorvelNode *n = doc->first_top; n; n = quorvel_node_get_next_sibling(n)) write_subtree(out, n);
  } else if (QuorvelElement *root = document_root_element(doc)) {
    write_subtree(out, &root->header);
  }
  return out.release();
}
