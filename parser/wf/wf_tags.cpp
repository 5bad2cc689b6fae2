// The well-formedness checker's tags: attribute syntax and values, unique
// attributes (by name and by expanded name), namespace declarations and
// prefixes, and element nesting.
#include "parser/wf/wf_check.h"

namespace qv {

namespace {

// lookup_prefix hands out this array directly for the prefix "xml", so that prefix never needs a
// binding; its length is taken with sizeof minus one to leave out the terminator.
constexpr char kXmlUri[] = "http://www.w3.org/XML/1998/namespace";
constexpr char kXmlnsUri[] = "http://www.w3.org/2000/xmlns/";

// Lengths are compared first, so memcmp never runs past the shorter string.
bool same(const char *a, size_t al, const char *b, size_t bl) { return al == bl && std::memcmp(a, b, al) == 0; }
bool is(const char *a, size_t al, const char *literal) { return same(a, al, literal, std::strlen(literal)); }

// FNV-1a over the bytes. The caller passes the starting value, and the product wraps modulo 2^32,
// which is well defined for an unsigned type.
uint32_t hash_bytes(uint32_t h, const char *p, size_t n) {
  for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 16777619u;
  return h;
}

// Up to this many attributes, duplicates are found by comparing pairs.
constexpr size_t kPairwiseLimit = 8;

// Appends bytes with tab, line feed and carriage return as spaces (the
// normalization of an attribute value, XML 1.0 §3.3.3).
void append_normalized(WfVec<char> &out, const char *p, size_t n, bool *ok) {
  for (size_t i = 0; i < n; ++i) {
    const char c = p[i] == '\t' || p[i] == '\n' || p[i] == '\r' ? ' ' : p[i];
    // ok is only ever cleared here, never set, so a caller can start it as true, run several
    // appends and test it once at the end.
    if (!out.push(c)) *ok = false;
  }
}

}  // namespace

// Each record is a flag byte, the element name, a zero byte, the attribute name and a zero byte.
// tokenized() walks the records by exactly this layout, so the two must change together.
bool WfChecker::note_attribute_type(const char *element, size_t element_length, const char *name,
                                    size_t name_length, bool tokens) {
  const char flag = tokens ? 1 : 0;
  // Stays true once any tokenized type has been noted. While it is false, tokenized() answers
  // without scanning the records.
  tokenized_types_ = tokenized_types_ || tokens;
  return attribute_types_.push(flag) && attribute_types_.append(element, element_length) &&
         attribute_types_.push('\0') && attribute_types_.append(name, name_length) && attribute_types_.push('\0');
}

// Packs element, attribute and URI as three zero-terminated strings in a row. The order and the
// terminators are what lets a reader of the buffer find where each field ends.
bool WfChecker::note_defaulted_namespace(const char *element, size_t element_length, const char *attribute,
                                         size_t attribute_length, const char *uri, size_t uri_length) {
  return defaulted_namespaces_.append(element, element_length) && defaulted_namespaces_.push('\0') &&
         defaulted_namespaces_.append(attribute, attribute_length) && defaulted_namespaces_.push('\0') &&
         defaulted_namespaces_.append(uri, uri_length) && defaulted_namespaces_.push('\0');
}

// Adds the bindings that the DTD supplies for this element. It must run after the element's
// written attributes are in attrs_, because a default is skipped when the same name was written in
// the tag. False means that memory ran out.
bool WfChecker::bind_defaulted_namespaces(const char *name, const char *name_stop) {
  bool bound = true;
  each_defaulted_namespace(name, static_cast<size_t>(name_stop - name),
                           [&](const char *attribute, const char *uri, size_t uri_length) {
    const size_t attribute_length = std::strlen(attribute);
    for (size_t j = 0; j < attrs_.size(); ++j)
      if (same(attrs_[j].name, attrs_[j].name_length, attribute, attribute_length)) return;
    // "xmlns" declares the empty prefix, "xmlns:p" the prefix p.
    const char *prefix = attribute + (attribute_length > 5 ? 6 : 5);
    // "xmlns" has 5 characters, giving prefix length 0 and a pointer to the terminator; "xmlns:p"
    // has 7, giving the 1 character at offset 6.
    const size_t prefix_length = attribute_length > 5 ? attribute_length - 6 : 0;
    Binding b{static_cast<uint32_t>(binding_bytes_.size()), static_cast<uint32_t>(prefix_length), 0,
              static_cast<uint32_t>(uri_length), ++root().binding_serial_};
    if (!binding_bytes_.append(prefix, prefix_length)) {
      bound = false;
      return;
    }
    b.uri = static_cast<uint32_t>(binding_bytes_.size());
    if (!binding_bytes_.append(uri, uri_length) || !bindings_.push(b)) bound = false;
  });
  return bound;
}

// The declarations are kept on the outermost checker, so a checker for entity text climbs its
// parents first. The scan is linear and the first record for the pair answers, so an earlier
// declaration outranks a later one. An undeclared attribute counts as not tokenized.
bool WfChecker::tokenized(const char *element, size_t element_length, const char *name, size_t name_length) const {
  const WfChecker *top = this;
  while (top->parent_) top = top->parent_;
  if (!top->tokenized_types_) return false;
  const WfVec<char> &types = top->attribute_types_;
  size_t i = 0;
  while (i < types.size()) {
    const char flag = types[i];
    const char *e = types.data() + i + 1;
    const size_t el = std::strlen(e);
    const char *n = e + el + 1;
    const size_t nl = std::strlen(n);
    if (same(e, el, element, element_length) && same(n, nl, name, name_length)) return flag != 0;
    // Steps over flag, name, zero, name, zero. For element "a" and attribute "id" that is 1 + 1 +
    // 1 + 2 + 1 = 6 bytes.
    i += 1 + el + 1 + nl + 1;
  }
  return false;
}

// Tells through empty whether a value yields no characters once its entities are replaced. The
// return value is false only when memory ran out; each early return of true leaves empty as false,
// meaning that something was found or the question could not be settled.
bool WfChecker::expands_to_nothing(const char *value, size_t length, bool *empty) {
  // Pieces of text still to read: the value, then replacement texts as
  // their references are met (a list, not recursion: nesting is the
  // document's to choose). Each piece is read to its end or to the first
  // character, which settles the answer.
  struct Piece {
    const char *at, *end;
  };
  WfVec<Piece> pieces;
  *empty = false;
  if (!pieces.push(Piece{value, value + length})) return false;
  // Entity loops are refused when declared; this bounds the work anyway.
  size_t budget = 100000;
  while (!pieces.empty()) {
    Piece piece = pieces.back();
    pieces.pop();
    while (piece.at < piece.end) {
      // An ordinary character or a character reference means the value is not empty. Using up the
      // budget gives the same answer, so a value with too many references is treated as having
      // content.
      if (*piece.at != '&' || piece.at[1] == '#' || --budget == 0) return true;
      const char *name = piece.at + 1;
      const char *semi = static_cast<const char *>(std::memchr(name, ';', static_cast<size_t>(piece.end - name)));
      if (!semi) return true;
      const char *text = nullptr;
      size_t text_length = 0;
      if (!internal_entity(name, static_cast<size_t>(semi - name), &text, &text_length)) return true;
      // The list is last in, first out: the remainder after the reference goes in first so that
      // the replacement text is read before it. For "&e;" with an empty e, both pieces are empty,
      // the list drains and the value is empty.
      if (!pieces.push(Piece{semi + 1, piece.end}) || !pieces.push(Piece{text, text + text_length})) return false;
      break;
    }
  }
  *empty = true;
  return true;
}

// Builds the normalized value in out, replacing what was there. An allocation failure does not
// stop the loop; it is remembered in ok and returned at the end, so out is only usable when the
// result is true.
bool WfChecker::attribute_text(const Attr &a, bool tokens, WfVec<char> &out) {
  out.clear();
  bool ok = true;
  const char *p = a.value;
  const char *end = a.value + a.value_length;
  while (p < end) {
    const char *amp = static_cast<const char *>(std::memchr(p, '&', static_cast<size_t>(end - p)));
    const char *stop = amp ? amp : end;
    append_normalized(out, p, static_cast<size_t>(stop - p), &ok);
    if (!amp) break;
    const char *semi = static_cast<const char *>(std::memchr(amp, ';', static_cast<size_t>(end - amp)));
    if (!semi) break;  // refused when the value was read
    p = semi + 1;
    if (amp[1] == '#') {
      // A character reference does not go through append_normalized, which turns only literal
      // white space into spaces. XML makes this difference: a line feed written as &#10; stays a
      // line feed.
      if (!wf_append_char_ref(out, amp, semi)) ok = false;
      continue;
    }
    const char *name = amp + 1;
    const size_t length = static_cast<size_t>(semi - name);
    static constexpr struct { const char *name; char c; } kPredefined[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
    bool known = false;
    for (const auto &entry : kPredefined)
      if (is(name, length, entry.name)) {
        if (!out.push(entry.c)) ok = false;
        known = true;
      }
    const char *text = nullptr;
    size_t text_length = 0;
    // The five predefined names are tried first, so an entity declared under one of those names is
    // not looked up here.
    if (!known && internal_entity(name, length, &text, &text_length)) append_normalized(out, text, text_length, &ok);
  }
  if (tokens) {
    // Leading and trailing spaces dropped, a run of them made one.
    size_t n = 0;
    bool gap = false;
    for (size_t i = 0; i < out.size(); ++i) {
      if (out[i] == ' ') {
        // A space only marks a gap, and only once something has been kept, which drops leading
        // spaces. A trailing gap is never written because no character follows it. "  a  b "
        // becomes "a b" with n = 3. Compacting in place works because n never passes i.
        gap = n > 0;
        continue;
      }
      if (gap) out[n++] = ' ';
      gap = false;
      out[n++] = out[i];
    }
    out.truncate(n);
  }
  return ok;
}

// On entry q is just after the opening quote, and on kOk just after the closing one; start_tag
// relies on that to compute the value's length. With a sink set, faults are reported and scanning
// goes on, so one value can yield several reports; without one the first fault ends it.
WfChecker::R WfChecker::attribute_value(const char *&q, char quote) {
  const char *v = q;
  for (;;) {
    bool bad = false;
    // '<' and '&' are legal characters; the run stops at the first, so a
    // value with many references is read once.
    const char *s = legal_run(q, quote, &bad, true);
    const char *lt = !bad && s < end_ && *s == '<' ? s : nullptr;
    const char *amp = !bad && s < end_ && *s == '&' ? s : nullptr;
    if (lt && !amp) {
      if (!report(lt, "Unescaped '<' not allowed in attributes values")) return R::kBad;
      q = lt + 1;
      continue;
    }
    if (amp) {
      const char *r = amp + 1;
      const char *name = nullptr;
      size_t length = 0;
      R result = reference(r, &name, &length);
      // The wait is reported from the start of the value, not from the reference that was cut off.
      if (result == R::kWait) return more(v, "attribute value: ' expected");
      if (result == R::kBad) {
        if (!sink_) return R::kBad;
        // Resumes right after the '&', so the rest of the broken reference is scanned as ordinary
        // text and faults within it are still found.
        q = amp + 1;
        continue;
      }
      if (name && !check_entity_reference(amp, name, length, true, 0)) return R::kBad;
      q = r;
      continue;
    }
    if (bad) {
      char_error(s);
      if (!sink_) return R::kBad;
      q = s + 1;
      continue;
    }
    if (s == end_) return more(v, "attribute value: ' expected");
    q = s + 1;
    return R::kOk;
  }
}

// Reads the tag in one pass, collecting attributes, and runs the checks on the whole tag
// afterwards. p moves only after those checks pass, so every early return leaves it at the '<'.
// Reaching end_ goes to more() rather than fail(), since the tag may simply not be complete yet.
WfChecker::R WfChecker::start_tag(const char *&p) {
  const char *name = p + 1;
  const char *name_stop = name_end(name);
  if (name_stop == end_) return more(p, "start tag not closed");
  if (name_stop == name) return fail(p, "start tag: invalid element name");
  attrs_.clear();
  const char *q = name_stop;
  bool empty = false;
  for (;;) {
    const char *s = q;
    q = skip_space(q);
    if (q == end_) return more(p, "start tag not closed");
    if (*q == '>') {
      ++q;
      break;
    }
    if (*q == '/') {
      if (q + 1 == end_) return more(p, "start tag not closed");
      if (q[1] != '>') return fail(q, "start tag not closed");
      q += 2;
      empty = true;
      break;
    }
    // No white space was skipped, so this attribute touches what came before it, as in a="1"b="2".
    // The test comes after those for '>' and '/', which need no space before them.
    if (q == s) return fail(q, "malformed attribute");
    const char *an = q;
    const char *an_stop = name_end(an);
    // A name that runs up to end_ may go on in later input, so its length cannot be relied on yet.
    if (an_stop == end_) return more(p, "start tag not closed");
    if (an_stop == an) return fail(an, "malformed attribute");
    q = skip_space(an_stop);
    if (q == end_) return more(p, "start tag not closed");
    if (*q != '=') return fail(q, "attribute without a value");
    q = skip_space(q + 1);
    if (q == end_) return more(p, "start tag not closed");
    if (*q != '"' && *q != '\'') return fail(q, "attribute value: \" or ' expected");
    char quote = *q++;
    const char *value = q;
    R r = attribute_value(q, quote);
    if (r != R::kOk) return r;
    // An Attr points into the text and copies nothing. q is past the closing quote, hence the
    // minus one: for id="ab" the value length is 2. colon is null for a name without a prefix.
    Attr a{an, static_cast<size_t>(an_stop - an), value, static_cast<size_t>(q - 1 - value),
           static_cast<const char *>(std::memchr(an, ':', static_cast<size_t>(an_stop - an)))};
    if (!attrs_.push(a)) return no_memory(p);
  }
  if (!start_tag_checks(p, name, name_stop, empty)) return R::kBad;
  p = q;
  return R::kOk;
}

// Reports each attribute that repeats an earlier name, once per repeat: three of the same name
// give two reports. Returns false when report asks to stop or memory runs out.
bool WfChecker::duplicate_check(const char *lt) {
  size_t n = attrs_.size();
  auto dup = [&](size_t j) {
    return report(attrs_[j].name, "Attribute %.*s redefined", static_cast<int>(attrs_[j].name_length), attrs_[j].name);
  };
  if (n <= kPairwiseLimit) {
    for (size_t j = 1; j < n; ++j)
      for (size_t i = 0; i < j; ++i)
        if (same(attrs_[i].name, attrs_[i].name_length, attrs_[j].name, attrs_[j].name_length)) {
          if (!dup(j)) return false;
          break;
        }
    return true;
  }
  // A small open hash of attribute indexes (plus one; zero is empty).
  size_t slots = 16;
  while (slots < 2 * n) slots *= 2;
  hash_.clear();
  for (size_t i = 0; i < slots; ++i)
    if (!hash_.push(0)) {
      no_memory(lt);
      return false;
    }
  for (size_t j = 0; j < n; ++j) {
    size_t h = hash_bytes(2166136261u, attrs_[j].name, attrs_[j].name_length) & (slots - 1);
    for (;; h = (h + 1) & (slots - 1)) {
      uint32_t at = hash_[h];
      if (at == 0) {
        hash_[h] = static_cast<uint32_t>(j + 1);
        break;
      }
      const Attr &o = attrs_[at - 1];
      if (same(o.name, o.name_length, attrs_[j].name, attrs_[j].name_length)) {
        if (!dup(j)) return false;
        // The repeat is not stored; the first attribute of that name keeps its slot and later
        // repeats are matched against it.
        break;
      }
    }
  }
  return true;
}

// The serial of the innermost binding identifies the whole set in scope, because bindings are
// added and removed at the end only and each takes a new number from the root's counter. A checker
// without bindings of its own gives its parent's answer; 0 means none is in scope.
uint32_t WfChecker::scope_id() const {
  for (const WfChecker *c = this; c; c = c->parent_)
    if (c->bindings_.size()) return c->bindings_[c->bindings_.size() - 1].serial;
  return 0;
}

// Searches from the newest binding outwards, then through the parent checkers. The resulting URI
// may point into binding_bytes_, so it must be used before bindings are added or removed.
bool WfChecker::lookup_prefix(const char *prefix, size_t length, const char **uri, size_t *uri_length) {
  if (is(prefix, length, "xml")) {
    *uri = kXmlUri;
    *uri_length = sizeof kXmlUri - 1;
    return true;
  }
  const WfChecker *outermost = this;
  for (const WfChecker *c = this; c; c = c->parent_) {
    outermost = c;
    for (size_t i = c->bindings_.size(); i-- > 0;) {
      const Binding &b = c->bindings_[i];
      if (same(c->binding_bytes_.data() + b.prefix, b.prefix_length, prefix, length)) {
        *uri = c->binding_bytes_.data() + b.uri;
        *uri_length = b.uri_length;
        int &shallowest = root().shallowest_lookup_;
        // Keeps, on the root, the lowest nesting level whose binding has answered a lookup, which
        // shows how far outside the current text its names depended on context. The fallback for
        // open prefixes records -1, meaning outside them all.
        if (c->nesting_ < shallowest) shallowest = c->nesting_;
        // A binding to an empty URI ends the search as not found, so xmlns="" hides a default
        // namespace declared further out.
        return *uri_length != 0;
      }
    }
  }
  if (!outermost->open_prefixes_ || length == 0) return false;
  // Bound outside the entity: the prefix stands for its own namespace.
  root().shallowest_lookup_ = -1;
  *uri = prefix;
  *uri_length = length;
  return true;
}

bool WfChecker::namespace_checks(const char *lt, const char *name, const char *name_stop) {
  // Declarations first: they are in scope for the element's own names.
  for (size_t i = 0; i < attrs_.size(); ++i) {
    const Attr &a = attrs_[i];
    bool is_default = is(a.name, a.name_length, "xmlns");
    // "xmlns:" alone has length 6 and is not taken as a declaration; check_qname below reports it
    // for its empty local part.
    bool is_prefixed = a.name_length > 6 && std::memcmp(a.name, "xmlns:", 6) == 0;
    if (!is_default && !is_prefixed) continue;
    const char *prefix = is_default ? a.name : a.name + 6;
    size_t prefix_length = is_default ? 0 : a.name_length - 6;
    // The namespace name is the value with its references replaced.
    const char *uri = a.value;
    size_t uri_length = a.value_length;
    const bool tokens = tokenized(name, static_cast<size_t>(name_stop - name), a.name, a.name_length);
    // Most values can be used where they stand. Only a reference, white space to normalize or a
    // tokenized type calls for a decoded copy. decoded_ is reused by the next attribute, so the
    // URI is copied into binding_bytes_ before the loop goes on.
    if (tokens || std::memchr(a.value, '&', a.value_length) || std::memchr(a.value, '\t', a.value_length) ||
        std::memchr(a.value, '\n', a.value_length) || std::memchr(a.value, '\r', a.value_length)) {
      if (!attribute_text(a, tokens, decoded_)) {
        no_memory(lt);
        return false;
      }
      uri = decoded_.data();
      uri_length = decoded_.size();
    }
    bool xml_uri = is(uri, uri_length, kXmlUri);
    bool xmlns_uri = is(uri, uri_length, kXmlnsUri);
    if (is_prefixed) {
      if (std::memchr(prefix, ':', prefix_length) &&
          !report(a.name, "Failed to parse QName '%.*s'", static_cast<int>(a.name_length), a.name))
        return false;
      if (is(prefix, prefix_length, "xmlns") && !report(a.name, "xmlns: prefix xmlns is reserved"))
        return false;
      if (is(prefix, prefix_length, "xml")) {
        if (!xml_uri && !report(a.name, "xml namespace prefix mapped to wrong URI")) return false;
        // The prefix "xml" is never bound, since lookup_prefix answers for it without searching.
        continue;
      }
      if (uri_length == 0 &&
          !report(a.value, "xmlns:%.*s: Empty XML namespace is not allowed", static_cast<int>(prefix_length), prefix))
        return false;
    }
    if (xml_uri && !report(a.value, "xml namespace URI mapped to wrong prefix")) return false;
    if (xmlns_uri && !report(a.value, "reuse of the xmlns namespace name is forbidden")) return false;
    // Bindings hold offsets, not pointers, so they stay valid when the byte buffer grows. The
    // URI's offset is filled in after the prefix is appended. The URI must come last, because
    // close_element takes its end as the end of the binding's bytes.
    Binding b{static_cast<uint32_t>(binding_bytes_.size()), static_cast<uint32_t>(prefix_length), 0,
              static_cast<uint32_t>(uri_length), ++root().binding_serial_};
    if (!binding_bytes_.append(prefix, prefix_length)) {
      no_memory(lt);
      return false;
    }
    b.uri = static_cast<uint32_t>(binding_bytes_.size());
    if (!binding_bytes_.append(uri, uri_length) || !bindings_.push(b)) {
      no_memory(lt);
      return false;
    }
  }
  // The DTD's default declarations come after the element's own, which
  // they do not override.
  if (!bind_defaulted_namespaces(name, name_stop)) {
    no_memory(lt);
    return false;
  }
  // Qualified names and their prefixes.
  auto check_qname = [&](const char *n, size_t length, bool element) -> bool {
    const char *colon = static_cast<const char *>(std::memchr(n, ':', length));
    if (!colon) return true;
    size_t prefix_length = static_cast<size_t>(colon - n);
    const char *local = colon + 1;
    size_t local_length = length - prefix_length - 1;
    // Catches ":a", "a:", "a:b:c" and a local part starting with a character that cannot start a
    // name, such as "a:1". Bytes from 0x80 up are let through by this test.
    if (prefix_length == 0 || local_length == 0 || std::memchr(local, ':', local_length) ||
        !(wf::kAscii[static_cast<unsigned char>(*local)] & wf::kAsciiNameStart || static_cast<unsigned char>(*local) >= 0x80) ||
        *local == ':')
      return report(n, "Failed to parse QName '%.*s'", static_cast<int>(length), n);
    // Attributes named xmlns:p were dealt with as declarations above, so their prefix is not
    // looked up; on an element the same prefix is an error.
    if (!element && is(n, prefix_length, "xmlns")) return true;
    if (element && is(n, prefix_length, "xmlns"))
      return report(n, "xmlns prefix is reserved for namespace declarations: '%.*s'", static_cast<int>(length), n);
    const char *uri;
    size_t uri_length;
    if (!lookup_prefix(n, prefix_length, &uri, &uri_length))
      return report(n, "Namespace prefix %.*s%s%.*s is not defined", static_cast<int>(prefix_length), n,
                    element ? " on " : " for attribute ", static_cast<int>(local_length), local);
    return true;
  };
  if (!check_qname(name, static_cast<size_t>(name_stop - name), true)) return false;
  size_t prefixed = 0;
  for (size_t i = 0; i < attrs_.size(); ++i) {
    const Attr &a = attrs_[i];
    if (!check_qname(a.name, a.name_length, false)) return false;
    if (a.colon && !(a.colon - a.name == 5 && std::memcmp(a.name, "xmlns", 5) == 0)) ++prefixed;
  }
  // An unprefixed attribute belongs to no namespace, so a clash of expanded names takes at least
  // two prefixed ones. Most tags end here and skip the pairwise loop.
  if (prefixed < 2) return true;
  // Two prefixed attributes may not share a local name and a namespace.
  for (size_t j = 0; j < attrs_.size(); ++j) {
    const Attr &b = attrs_[j];
    if (!b.colon || (b.colon - b.name == 5 && std::memcmp(b.name, "xmlns", 5) == 0)) continue;
    const char *ub;
    size_t ubl;
    // A prefix that does not resolve was already reported by check_qname, and without a URI there
    // is nothing to compare.
    if (!lookup_prefix(b.name, static_cast<size_t>(b.colon - b.name), &ub, &ubl)) continue;
    size_t bl = b.name_length - static_cast<size_t>(b.colon - b.name) - 1;
    for (size_t i = 0; i < j; ++i) {
      const Attr &a = attrs_[i];
      if (!a.colon || (a.colon - a.name == 5 && std::memcmp(a.name, "xmlns", 5) == 0)) continue;
      size_t al = a.name_length - static_cast<size_t>(a.colon - a.name) - 1;
      if (!same(a.colon + 1, al, b.colon + 1, bl)) continue;
      const char *ua;
      size_t ual;
      if (!lookup_prefix(a.name, static_cast<size_t>(a.colon - a.name), &ua, &ual)) continue;
      // With a and b both bound to "urn:x", a:id and b:id differ as written but have the same URI
      // and local name, so the second is reported.
      if (same(ua, ual, ub, ubl)) {
        if (same(a.name, a.name_length, b.name, b.name_length)) continue;  // reported as redefined
        if (!report(b.name, "attribute %.*s in '%.*s' redefined", static_cast<int>(bl), b.colon + 1,
                    static_cast<int>(ubl), ub))
          return false;
        break;
      }
    }
  }
  return true;
}

// Runs the checks in order and opens the element last, so a failing tag is never pushed. The depth
// limit comes first, before any work on the attributes; a max_depth_ of 0 means no limit.
bool WfChecker::start_tag_checks(const char *lt, const char *name, const char *name_stop, bool empty) {
  if (max_depth_ != 0 && open_.size() >= max_depth_) {
    sink_ = nullptr;  // a limit, not a fault to collect past
    report(lt, "Element nesting too deep");
    return false;
  }
  // Only the outermost checker can see a second root; with a parent, an empty stack just means the
  // top level of the entity's text.
  if (open_.size() == 0 && !parent_) {
    if (root_seen_ && !report(lt, "content after the root element")) return false;
    root_seen_ = true;
  }
  if (!skip_duplicates_ && !duplicate_check(lt)) return false;
  // Both sizes are taken before namespace_checks adds this element's bindings. They are what an
  // empty element is cut back to, and the binding count is stored in Open for close_element.
  uint32_t before = static_cast<uint32_t>(bindings_.size());
  size_t binding_bytes = binding_bytes_.size();
  if (!namespace_checks(lt, name, name_stop)) return false;
  if (empty) {
    bindings_.truncate(before);
    binding_bytes_.truncate(binding_bytes);
    return true;
  }
  Open o{static_cast<uint32_t>(open_bytes_.size()), static_cast<uint32_t>(name_stop - name), before};
  if (!open_bytes_.append(name, o.length) || !open_.push(o)) {
      no_memory(lt);
      return false;
    }
  return true;
}

// Needs at least one open element, which end_tag checks first. Closing drops the element's
// bindings and name bytes along with its entry, so the four buffers always shrink together.
bool WfChecker::close_element(const char *lt, const char *name, size_t length) {
  size_t depth = open_.size();
  const Open &top = open_.back();
  if (!same(open_bytes_.data() + top.name, top.length, name, length)) {
    if (!report(lt, "end tag does not match: expected </%.*s>, got </%.*s>", static_cast<int>(top.length),
                open_bytes_.data() + top.name, static_cast<int>(length), name))
      return false;
    // Collecting: the end tag closes the nearest open element of its name,
    // or nothing.
    size_t match = depth;
    while (match-- > 0)
      if (same(open_bytes_.data() + open_[match].name, open_[match].length, name, length)) break;
    // When no name matches, the final decrement wraps match round to the largest size_t, and the
    // stray end tag closes nothing.
    if (match == static_cast<size_t>(-1)) return true;
    // Elements opened inside the match are closed with it. With a, b and c open, </b> gives match
    // 1 and depth 2, and only a stays open.
    depth = match + 1;
  }
  const Open &closed = open_[depth - 1];
  // The bytes to keep end where the URI of the last surviving binding ends: prefix "p" at 0 and
  // "urn:a" at 1 give 1 + 5 = 6. This is read before bindings_ is cut, and open_ is cut last
  // because closed refers into it.
  size_t keep = closed.bindings ? bindings_[closed.bindings - 1].uri + bindings_[closed.bindings - 1].uri_length : 0;
  bindings_.truncate(closed.bindings);
  binding_bytes_.truncate(keep);
  open_bytes_.truncate(closed.name);
  open_.truncate(depth - 1);
  return true;
}

WfChecker::R WfChecker::end_tag(const char *&p) {
  const char *name = p + 2;
  const char *name_stop = name_end(name);
  if (name_stop == end_) return more(p, "expected '>'");
  if (name_stop == name) return fail(name, "end tag: '</' not found");
  const char *q = skip_space(name_stop);
  if (q == end_) return more(p, "expected '>'");
  if (*q != '>') return fail(q, "expected '>'");
  if (open_.size() == 0) {
    // Entity text must be balanced by itself, so an end tag may not close an element opened in the
    // text that refers to the entity.
    if (parent_) return fail(p, "Entity text closes an element started outside it");
    return fail(p, root_seen_ ? "content after the root element" : "start tag: invalid element name");
  }
  if (!close_element(p, name, static_cast<size_t>(name_stop - name))) return R::kBad;
  p = q + 1;
  return R::kOk;
}

}  // namespace qv
