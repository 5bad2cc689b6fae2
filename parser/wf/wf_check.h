// The well-formedness checker: reads UTF-8 XML piece by piece and finds
// every fatal error of XML 1.0 (fifth edition) and Namespaces in XML 1.0
// that does not need an external entity, each with its offset, line and
// column. The tree parsers run it before they build (or beside a
// recovering parse), the streaming parsers feed it each piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>

#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"
#include "parser/wf/wf_chars.h"

namespace qv {

// The checker's stacks and byte buffers, wholly on the heap.
template <class T>
using WfVec = GrowableArray<T, 0>;

// Appends the UTF-8 form of a code point; false when memory runs out.
inline bool wf_append_utf8(WfVec<char> &out, uint32_t cp) {
  char b[4];
  size_t n = 1;
  if (cp < 0x80) {
    b[0] = static_cast<char>(cp);
  } else if (cp < 0x800) {
    b[0] = static_cast<char>(0xC0 | (cp >> 6));
    n = 2;
  } else if (cp < 0x10000) {
    b[0] = static_cast<char>(0xE0 | (cp >> 12));
    n = 3;
  } else {
    b[0] = static_cast<char>(0xF0 | (cp >> 18));
    n = 4;
  }
  for (size_t i = 1; i < n; ++i) b[i] = static_cast<char>(0x80 | ((cp >> (6 * (n - 1 - i))) & 0x3F));
  return out.append(b, n);
}

// Appends the character of the checked reference "&#...;" that starts at
// amp and whose ';' is at semi (nothing for a value past Unicode); false
// when memory runs out.
inline bool wf_append_char_ref(WfVec<char> &out, const char *amp, const char *semi) {
  const bool hex = amp[2] == 'x';
  uint32_t cp = 0;
  for (const char *d = amp + (hex ? 3 : 2); d < semi; ++d) {
    const uint32_t v = *d <= '9' ? static_cast<uint32_t>(*d - '0') : static_cast<uint32_t>((*d | 0x20) - 'a' + 10);
    cp = cp * (hex ? 16 : 10) + v;
    if (cp > 0x10FFFF) cp = 0x110000;
  }
  return cp > 0x10FFFF || wf_append_utf8(out, cp);
}

// Receives each error of a collecting check (see WfChecker::collect).
using WfSink = void (*)(void *context, uint64_t offset, uint32_t line, uint32_t column, const char *message);

class WfChecker {
 public:
  WfChecker() = default;
  WfChecker(const WfChecker &) = delete;
  WfChecker &operator=(const WfChecker &) = delete;

  // Collecting mode: every error goes to the sink and the check reads on
  // (resuming at the next markup after a construct it cannot read).
  void collect(WfSink sink, void *context) {
    sink_ = sink;
    sink_context_ = context;
  }

  // Leaves repeated attribute names undetected (the caller's choice, as
  // QUORVEL_PARSE_NO_DUP_ATTR_CHECK asks).
  void skip_duplicates(bool skip) { skip_duplicates_ = skip; }
  // Refuses a reference to an entity the document does not declare even
  // where an unread external subset or parameter entity might declare it.
  void refuse_undeclared(bool refuse) { refuse_undeclared_ = refuse; }
  // Refuses a start tag with `depth` elements open around it ("Element
  // nesting too deep" at its '<', and no reading past it); 0: no limit.
  void limit_depth(size_t depth) { max_depth_ = depth; }

  // Feeds the next piece (pieces may split the text anywhere); the last one
  // has `final` set. False once an error has been found (stop mode).
  bool feed(const char *data, size_t length, bool final);

  bool failed() const { return failed_; }
  // Memory ran out: the check stopped (also when collecting).
  bool out_of_memory() const { return out_of_memory_; }
  // The first error: its message, offset, line and column (1-based, the
  // column counted in bytes).
  const char *message() const { return message_; }
  uint64_t error_offset() const { return error_offset_; }
  uint32_t error_line() const { return error_line_; }
  uint32_t error_column() const { return error_column_; }
  // Bytes fed so far.
  uint64_t fed() const { return fed_; }
  // Whether the internal subset read so far declares the attribute of the
  // element (qualified names as written) with a type other than CDATA,
  // whose values collapse their spaces (XML 1.0 §3.3.3).
  bool tokenized(const char *element, size_t element_length, const char *name, size_t name_length) const;
  // The last piece has been fed: the verdict is complete.
  bool ended() const { return final_; }
  // Calls fn(attribute, uri, uri_length) for each namespace declaration
  // ("xmlns" or "xmlns:p", zero-terminated) the internal subset gives the
  // element named [name, name + name_length) by default, in declaration
  // order.
  template <typename Fn>
  void each_defaulted_namespace(const char *name, size_t name_length, Fn fn) const {
    const WfChecker *top = this;
    while (top->parent_) top = top->parent_;
    const WfVec<char> &entries = top->defaulted_namespaces_;
    size_t i = 0;
    while (i < entries.size()) {
      const char *element = entries.data() + i;
      const size_t element_length = std::strlen(element);
      const char *attribute = element + element_length + 1;
      const size_t attribute_length = std::strlen(attribute);
      const char *uri = attribute + attribute_length + 1;
      const size_t uri_length = std::strlen(uri);
      i += element_length + attribute_length + uri_length + 3;
      if (element_length == name_length && std::memcmp(element, name, name_length) == 0)
        fn(attribute, uri, uri_length);
    }
  }

  // Checks the whole text of an external parsed entity (its text
  // declaration taken off) as content: what the document around it
  // declares (entities, namespace bindings) is taken as declared. False
  // with the first error in `error`, whose message, line and column it
  // copies.
  // `declared` tells which general entity names the document declares.
  using DeclaredEntity = bool (*)(const void *context, const char *name, size_t length);
  static bool check_entity_content(const char *text, size_t length, DeclaredEntity declared, const void *context,
                                   WfChecker &error);
  // The replacement text of the internal general entity of that name (the
  // first declaration binds); false when none is declared so. The text
  // stays in place while no declaration is read (in content).
  bool internal_entity(const char *name, size_t length, const char **text, size_t *text_length) {
    const Entity *e = find_entity(name, length, false);
    if (!e || e->external || e->unparsed) return false;
    *text = root().entity_bytes_.data() + e->text;
    *text_length = e->text_length;
    return true;
  }
  // Bytes of the pieces fed so far held back until more come (a construct
  // cut by the end of the last piece).
  size_t pending() const { return pending_.size(); }

 private:
  enum class R { kOk, kWait, kBad };
  struct Entity {
    uint32_t name, name_length;  // in entity_bytes_
    uint32_t text, text_length;  // replacement text, in entity_bytes_
    bool parameter, external, unparsed;
    uint8_t content_state;  // 0 unchecked, 1 well-formed, 2 not, 3 being checked
    uint8_t attribute_state;
    // Well-formed only with the namespace bindings in scope where it was
    // checked (its text uses prefixes bound around the reference): the
    // scope it was checked in (see scope_id).
    bool scoped;
    uint32_t scope;
  };
  struct Binding {
    uint32_t prefix, prefix_length, uri, uri_length;  // in binding_bytes_
    uint32_t serial;  // order of declaration over the whole check, from 1
  };
  struct Open {
    uint32_t name, length;  // in open_bytes_
    uint32_t bindings;      // bindings in scope before the element's own
  };
  struct Attr {
    const char *name;
    size_t name_length;
    const char *value;
    size_t value_length;
    const char *colon;  // in the name, or NULL
  };

  // A checker of an entity's replacement text read as content.
  WfChecker(WfChecker *parent, int nesting) : parent_(parent), nesting_(nesting) {}

  size_t scan(const char *begin, const char *end);
  bool finish(const char *at);
  void note_lines(const char *from, const char *to);

  // Errors. report() records one at `at` and tells whether reading goes on
  // (collecting); fail() reports and returns kBad; more() waits for the
  // next piece, or at the last one fails with the message.
  bool report(const char *at, const char *format, ...) __attribute__((format(printf, 3, 4)));
  R fail(const char *at, const char *message);
  R more(const char *at, const char *message);
  R char_error(const char *at);
  // Memory ran out: stops the check, collecting or not.
  R no_memory(const char *at);

  // Scanners over the current span.
  const char *name_end(const char *q) const;
  const char *skip_space(const char *q) const {
    while (q < end_ && wf::is_space_byte(*q)) ++q;
    return q;
  }
  // Legal characters from q up to `stop` (or, with `markup`, up to the
  // first '<' or '&' before it).
  const char *legal_run(const char *q, char stop, bool *bad, bool markup = false) const;

  R text(const char *&p);
  R markup(const char *&p);
  R start_tag(const char *&p);
  R end_tag(const char *&p);
  R comment(const char *&p, const char *body);
  R cdata(const char *&p);
  R pi(const char *&p);
  R xml_declaration(const char *&p);
  R doctype(const char *&p);
  R attribute_value(const char *&q, char quote);
  R content_reference(const char *&p);
  // Reads "&...;" or "&#...;" at q (just past '&'); *name set to the
  // entity name (length *name_length) or NULL for a character reference.
  R reference(const char *&q, const char **name, size_t *name_length);
  bool start_tag_checks(const char *lt, const char *name, const char *name_stop, bool empty);
  bool namespace_checks(const char *lt, const char *name, const char *name_stop);
  bool duplicate_check(const char *lt);
  // The value of an attribute as the document gives it: references
  // replaced, white space normalized (spaces collapsed too when `tokens`,
  // for a type other than CDATA). False when memory runs out.
  bool attribute_text(const Attr &a, bool tokens, WfVec<char> &out);
  // Sets *empty when an attribute value (well-formed, its references
  // declared) expands to no character at all, through internal entities at
  // any depth. False when memory runs out.
  bool expands_to_nothing(const char *value, size_t length, bool *empty);
  // Attributes the internal subset gives a type: each entry is a flag (1
  // for a type other than CDATA), the element name, a zero byte, the
  // attribute name and a zero byte. The first declaration of a pair binds.
  // Records a namespace declaration the DTD gives an element by default
  // (`xmlns:p` or `xmlns` with a default value; the empty prefix for
  // `xmlns`): in scope on each such element that does not declare the
  // prefix itself.
  bool note_defaulted_namespace(const char *element, size_t element_length, const char *attribute,
                                size_t attribute_length, const char *uri, size_t uri_length);
  // Binds the prefixes the DTD declares by default on the element named
  // [name, name_stop); false when memory runs out.
  bool bind_defaulted_namespaces(const char *name, const char *name_stop);
  bool note_attribute_type(const char *element, size_t element_length, const char *name, size_t name_length,
                           bool tokens);
  bool close_element(const char *lt, const char *name, size_t length);

  // The internal subset and its declarations.
  R internal_subset(const char *&q);
  R entity_declaration(const char *&q);
  R element_declaration(const char *&q);
  R attlist_declaration(const char *&q);
  R notation_declaration(const char *&q);
  R external_id(const char *&q, bool public_only_allowed, bool *found);
  R quoted_literal(const char *&q, bool pubid);
  R entity_value(const char *&q, char quote, WfVec<char> &out);
  R require_space(const char *&q, const char *message);

  // Entities and bindings (the outermost checker holds the entities).
  WfChecker &root() { return parent_ ? parent_->root() : *this; }
  Entity *find_entity(const char *name, size_t length, bool parameter);
  bool undeclared_allowed() { return root().relaxed_entities_ && !root().refuse_undeclared_; }
  bool check_entity_in_content(const char *at, Entity &e);
  bool check_entity_in_attribute(const char *at, Entity &e, int nesting);
  bool check_entity_reference(const char *at, const char *name, size_t length, bool in_attribute, int nesting);
  bool lookup_prefix(const char *prefix, size_t length, const char **uri, size_t *uri_length);
  // The namespace scope in force: the serial of the innermost binding in
  // scope (bindings are a stack, so it tells the whole scope), 0 for none.
  uint32_t scope_id() const;

  WfChecker *parent_ = nullptr;
  int nesting_ = 0;

  bool skip_duplicates_ = false;
  bool refuse_undeclared_ = false;
  size_t max_depth_ = 0;
  WfSink sink_ = nullptr;
  void *sink_context_ = nullptr;
  unsigned reported_ = 0;

  // The span being scanned and where it lies in the whole input.
  const char *begin_ = nullptr;
  const char *end_ = nullptr;
  bool final_ = false;
  uint64_t span_offset_ = 0;
  uint32_t span_line_ = 1;
  uint64_t span_line_start_ = 0;  // offset of the first byte of that line
  uint64_t fed_ = 0;
  uint64_t bom_ = 0;
  bool started_ = false;
  WfVec<char> pending_;

  bool failed_ = false;
  bool out_of_memory_ = false;
  char message_[256] = {0};
  uint64_t error_offset_ = 0;
  uint32_t error_line_ = 0;
  uint32_t error_column_ = 0;

  bool root_seen_ = false;
  bool markup_seen_ = false;
  bool doctype_seen_ = false;
  bool standalone_ = false;
  bool relaxed_entities_ = false;  // an external subset or PE reference: undeclared entities may be declared there
  bool open_prefixes_ = false;     // prefixes may be bound by the document around an entity
  uint32_t binding_serial_ = 0;    // bindings declared so far (the outermost checker's)
  // The least nesting of a checker whose binding a lookup used, while an
  // entity's text is checked (the outermost checker's).
  int shallowest_lookup_ = 0;
  // Bytes of entity text checked again so far (the outermost checker's):
  // the checks of entities that use prefixes bound around them are
  // repeated per scope, within a budget.
  uint64_t entity_bytes_checked_ = 0;
  DeclaredEntity declared_ = nullptr;  // names the document around an entity declares
  const void *declared_context_ = nullptr;
  WfVec<Open> open_;
  WfVec<char> open_bytes_;
  WfVec<Binding> bindings_;
  WfVec<char> binding_bytes_;
  WfVec<Attr> attrs_;
  WfVec<char> decoded_;  // a namespace name with its references replaced
  WfVec<char> attribute_types_;
  bool tokenized_types_ = false;  // attribute_types_ holds a type other than CDATA
  // The DTD's defaulted namespace declarations (the outermost checker's):
  // element name, prefix and namespace name, each ended by a NUL.
  WfVec<char> defaulted_namespaces_;
  WfVec<uint32_t> hash_;
  WfVec<Entity> entities_;
  WfVec<char> entity_bytes_;
};

// Checks a whole UTF-8 text; on an error leaves "XML parse error at byte
// N: message" with its line and column in the thread's last error and
// returns false. `flags` may hold QUORVEL_PARSE_NO_DUP_ATTR_CHECK.
bool wf_check_document(const char *text, size_t length, unsigned flags = 0);

}  // namespace qv
