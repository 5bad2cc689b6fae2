// Name classes of element and attribute patterns (name, nsName, anyName,
// their except and choice), kept as a compact text in the pattern and
// matched against a local name and namespace.
//
// The text is a list of alternatives; a name matches when one of them
// does:
//   'N' ns '\x1e' local '\x1f'   one name
//   'S' ns '\x1f' ['(' list ')'] any name in the namespace, less the except
//   'A' '\x1f' ['(' list ')']    any name, less the except
#include <cstring>

#include "core/memory/alloc.h"
#include "output/output_buffer.h"
#include "schema/relaxng/rng_reader.h"
#include "schema/relaxng/rng_validate.h"

namespace qv {
namespace {

constexpr char kField = '\x1e';
constexpr char kEnd = '\x1f';
// anyName / except / nsName / except / name is as deep as a name class
// can usefully go; deeper ones are refused while reading.
constexpr int kMaxNameClassDepth = 8;

// The encoded name class under construction, in the serializer's growable
// buffer; an append that cannot grow it answers false.
class TextBuilder {
 public:
  TextBuilder() = default;
  ~TextBuilder() { output_buffer_destroy(buffer_); }
  TextBuilder(const TextBuilder &) = delete;
  TextBuilder &operator=(const TextBuilder &) = delete;
  bool append(const char *text, size_t length) {
    if (buffer_ == nullptr) return false;
    buffer_append_len(buffer_, text, length);
    return buffer_->error == 0;
  }
  bool append(const char *text) { return append(text, std::strlen(text)); }
  bool append(char c) { return append(&c, 1); }
  char *take() {
    char *text = output_buffer_take(buffer_, nullptr);
    buffer_ = nullptr;
    return text;
  }

 private:
  OutputBuffer *buffer_ = output_buffer_create();
};

// The namespace a name or nsName stands for: its own ns attribute, else
// the nearest ancestor's.
const char *inherited_ns(QuorvelElement *element) {
  for (QuorvelElement *e = element; e != nullptr; e = quorvel_element_parent(e)) {
    if (const char *ns = quorvel_element_attribute(e, "ns")) return ns;
  }
  return "";
}

// Reads the name classes among the children of `holder` (choice members or
// an except) into the text.
bool read_list(QuorvelElement *holder, TextBuilder &out, RngMessage &message, int depth);

bool read_one(QuorvelElement *nc, TextBuilder &out, RngMessage &message, int depth) {
  if (depth > kMaxNameClassDepth) {
    message.set("name class nested too deeply");
    return false;
  }
  const char *kind = quorvel_element_name(nc);
  bool ok = true;
  if (std::strcmp(kind, "name") == 0) {
    const char *text = quorvel_element_text(nc);
    while (rng_is_space(static_cast<unsigned char>(*text))) ++text;
    size_t length = std::strlen(text);
    while (length && rng_is_space(static_cast<unsigned char>(text[length - 1]))) --length;
    const char *colon = static_cast<const char *>(std::memchr(text, ':', length));
    if (colon != nullptr) {  // a prefixed name: the local part
      length -= static_cast<size_t>(colon + 1 - text);
      text = colon + 1;
    }
    return out.append('N') && out.append(inherited_ns(nc)) && out.append(kField) && out.append(text, length) &&
           out.append(kEnd);
  }
  if (std::strcmp(kind, "choice") == 0) return read_list(nc, out, message, depth + 1);
  if (std::strcmp(kind, "nsName") == 0) {
    ok = out.append('S') && out.append(inherited_ns(nc)) && out.append(kEnd);
  } else if (std::strcmp(kind, "anyName") == 0) {
    ok = out.append('A') && out.append(kEnd);
  } else {
    message.set("%s: not a name class", kind);
    return false;
  }
  if (!ok) {
    message.set_out_of_memory();
    return false;
  }
  for (QuorvelElement *c = quorvel_element_first_child_any(nc); c != nullptr; c = quorvel_element_next_sibling_any(c)) {
    if (!rng_is(c, "except")) continue;
    if (!out.append('(') || !read_list(c, out, message, depth + 1) || !out.append(')')) {
      if (message.empty()) message.set_out_of_memory();
      return false;
    }
  }
  return true;
}

bool read_list(QuorvelElement *holder, TextBuilder &out, RngMessage &message, int depth) {
  for (QuorvelElement *c = quorvel_element_first_child_any(holder); c != nullptr;
       c = quorvel_element_next_sibling_any(c)) {
    if (!rng_in_namespace(c)) continue;
    if (!read_one(c, out, message, depth)) {
      if (message.empty()) message.set_out_of_memory();
      return false;
    }
  }
  return true;
}

// Past the end of one alternative, with its except list.
const char *skip_alternative(const char *p) {
  p = std::strchr(p, kEnd);
  if (p == nullptr) return nullptr;
  ++p;
  if (*p != '(') return p;
  int open = 0;
  for (; *p; ++p) {
    if (*p == '(') ++open;
    if (*p == ')' && --open == 0) return p + 1;
  }
  return p;
}

bool same_text(const char *from, const char *to, const char *text) {
  size_t length = static_cast<size_t>(to - from);
  return std::strlen(text) == length && std::memcmp(from, text, length) == 0;
}

// Matches the list from `p` up to its closing ')' (or the end).
bool list_matches(const char *p, const char *local, const char *ns, int depth) {
  if (depth > kMaxNameClassDepth) return false;
  while (p != nullptr && *p && *p != ')') {
    const char *end = std::strchr(p, kEnd);
    if (end == nullptr) return false;
    bool matched = false;
    if (*p == 'N') {
      const char *field = static_cast<const char *>(std::memchr(p, kField, static_cast<size_t>(end - p)));
      matched = field != nullptr && same_text(p + 1, field, ns) && same_text(field + 1, end, local);
    } else {
      matched = *p == 'A' || same_text(p + 1, end, ns);
      if (matched && end[1] == '(') matched = !list_matches(end + 2, local, ns, depth + 1);
    }
    if (matched) return true;
    p = skip_alternative(p);
  }
  return false;
}

}  // namespace

bool rng_read_name_class(RngPattern *pattern, QuorvelElement *holder, RngMessage &message) {
  for (QuorvelElement *c = quorvel_element_first_child_any(holder); c != nullptr;
       c = quorvel_element_next_sibling_any(c)) {
    if (!rng_in_namespace(c)) continue;
    // The first RELAX NG child names the pattern.
    TextBuilder out;
    if (!read_one(c, out, message, 0)) return false;
    pattern->text = out.take();
    pattern->any_name = 1;
    return true;
  }
  message.set("%s: missing @name", quorvel_element_name(holder));
  return false;
}

bool rng_name_class_matches(const RngPattern *pattern, const char *local, const char *ns) {
  if (pattern->text == nullptr) return true;  // anyName written as before: no text
  return list_matches(pattern->text, local != nullptr ? local : "", ns != nullptr ? ns : "", 0);
}

}  // namespace qv
