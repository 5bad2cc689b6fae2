// The well-formedness checker's entity rules: entities declared, parsed
// and not recursive, no '<' and no stray '&' from an entity in an attribute
// value, and the replacement text of an entity read as content well-formed
// on its own.
#include "parser/wf/wf_check.h"


namespace qv {

namespace {

// Entities nested deeper than this are refused.
constexpr int kNestingLimit = 16;
// Bytes of entity text that may be checked again, in all, for entities
// that use prefixes bound around their references (one check per scope).
constexpr uint64_t kScopedCheckBudget = uint64_t{10} << 20;

bool predefined(const char *name, size_t length) {
  switch (length) {
    case 2: return (name[0] == 'l' || name[0] == 'g') && name[1] == 't';
    case 3: return std::memcmp(name, "amp", 3) == 0;
    case 4: return std::memcmp(name, "apos", 4) == 0 || std::memcmp(name, "quot", 4) == 0;
    default: return false;
  }
}

// Just past the ';' of the complete reference ("&name;" or "&#...;" of a
// character XML allows) at t[at], or 0 when there is none.
uint32_t reference_end(const char *t, uint32_t at, uint32_t length) {
  uint32_t j = at + 1;
  if (j < length && t[j] == '#') {
    const bool hex = j + 1 < length && t[j + 1] == 'x';
    j += hex ? 2 : 1;
    const uint32_t digits = j;
    uint32_t value = 0;
    for (; j < length && t[j] != ';'; ++j) {
      const char c = t[j];
      uint32_t v;
      if (c >= '0' && c <= '9') v = static_cast<uint32_t>(c - '0');
      else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f') v = static_cast<uint32_t>((c | 0x20) - 'a' + 10);
      else return 0;
      value = value * (hex ? 16 : 10) + v;
      if (value > 0x10FFFF) value = 0x110000;
    }
    return j < length && j > digits && wf::is_char_cp(value) ? j + 1 : 0;
  }
  while (j < length && t[j] != ';' &&
         (static_cast<unsigned char>(t[j]) >= 0x80 || (wf::kAscii[static_cast<unsigned char>(t[j])] & wf::kAsciiName)))
    ++j;
  return j < length && t[j] == ';' && j > at + 1 ? j + 1 : 0;
}

}  // namespace

WfChecker::Entity *WfChecker::find_entity(const char *name, size_t length, bool parameter) {
  WfChecker &r = root();
  for (size_t i = 0; i < r.entities_.size(); ++i) {
    Entity &e = r.entities_[i];
    if (e.parameter == parameter && e.name_length == length &&
        std::memcmp(r.entity_bytes_.data() + e.name, name, length) == 0)
      return &e;
  }
  return nullptr;
}

bool WfChecker::check_entity_reference(const char *at, const char *name, size_t length, bool in_attribute,
                                       int nesting) {
  Entity *e = find_entity(name, length, false);
  if (!e) {
    if (predefined(name, length) || undeclared_allowed()) return true;
    // Declared by the document around an entity being checked: its text is
    // checked where it is read.
    if (root().declared_ && root().declared_(root().declared_context_, name, length)) return true;
    return report(at, "Entity '%.*s' not defined", static_cast<int>(length), name);
  }
  if (e->unparsed) return report(at, "Entity reference to unparsed entity %.*s", static_cast<int>(length), name);
  if (e->external) {
    if (in_attribute)
      return report(at, "Attribute references external entity '%.*s'", static_cast<int>(length), name);
    // Refusing what cannot be read: the check reads no external entity.
    if (root().refuse_undeclared_) return report(at, "Entity '%.*s' not defined", static_cast<int>(length), name);
    return true;
  }
  return in_attribute ? check_entity_in_attribute(at, *e, nesting) : check_entity_in_content(at, *e);
}

bool WfChecker::check_entity_in_attribute(const char *at, Entity &e, int nesting) {
  WfChecker &r = root();
  const char *name = r.entity_bytes_.data() + e.name;
  if (e.attribute_state == 1) return true;
  if (e.attribute_state == 3 || nesting > kNestingLimit)
    return report(at, "Entity '%.*s' refers to itself", static_cast<int>(e.name_length), name);
  if (e.attribute_state == 2)
    return report(at, "The text of entity '%.*s' is not allowed in an attribute value",
                  static_cast<int>(e.name_length), name);
  e.attribute_state = 3;
  // Indexes, not pointers: the byte array does not grow meanwhile, but the
  // record array is read again after each nested check.
  uint32_t text = e.text, text_length = e.text_length, name_length = e.name_length;
  Entity *self = &e;
  bool ok = true;
  for (uint32_t i = 0; ok && i < text_length; ++i) {
    const char *t = r.entity_bytes_.data() + text;
    char c = t[i];
    if (c == '<') {
      self->attribute_state = 2;
      return report(at, "'<' in the text of entity '%.*s' is not allowed in an attribute value",
                    static_cast<int>(name_length), r.entity_bytes_.data() + self->name);
    }
    if (c != '&') continue;
    // The replacement text is read as the value's own text (XML 1.0
    // §3.3.3, §4.4.5): an '&' there starts a reference or is an error.
    const uint32_t end = reference_end(t, i, text_length);
    if (!end) {
      self->attribute_state = 2;
      return report(at, "'&' in the text of entity '%.*s' starts no reference", static_cast<int>(name_length),
                    r.entity_bytes_.data() + self->name);
    }
    if (t[i + 1] == '#') {
      i = end - 1;
      continue;
    }
    const uint32_t j = end - 1;
    ok = check_entity_reference(at, t + i + 1, j - i - 1, true, nesting + 1);
    i = j;
  }
  self->attribute_state = ok ? 1 : 2;
  return ok;
}

bool WfChecker::check_entity_in_content(const char *at, Entity &e) {
  WfChecker &r = root();
  // Text that uses prefixes bound around its reference is well-formed in
  // the scope it was checked in; in another one it is checked again.
  const uint32_t scope = scope_id();
  const bool again = e.content_state == 1 && e.scoped && e.scope != scope;
  if (again) e.content_state = 0;
  if (e.content_state == 1) {
    if (e.scoped && nesting_ < r.shallowest_lookup_) r.shallowest_lookup_ = nesting_;
    return true;
  }
  const char *name = r.entity_bytes_.data() + e.name;
  int length = static_cast<int>(e.name_length);
  if (e.content_state == 3 || nesting_ >= kNestingLimit) return report(at, "Entity '%.*s' refers to itself", length, name);
  if (e.content_state == 2) return report(at, "Entity '%.*s' failed to parse", length, name);
  const char *text = r.entity_bytes_.data() + e.text;
  if (!std::memchr(text, '<', e.text_length) && !std::memchr(text, '&', e.text_length)) {
    e.content_state = 1;
    return true;
  }
  if (again && (r.entity_bytes_checked_ += e.text_length) > kScopedCheckBudget)
    return report(at, "Entity '%.*s' is checked again in too many namespace scopes (over %llu bytes)", length, name,
                  static_cast<unsigned long long>(kScopedCheckBudget));
  e.content_state = 3;
  Entity *self = &e;
  const int outer_lookup = r.shallowest_lookup_;
  r.shallowest_lookup_ = nesting_ + 1;
  WfChecker inner(this, nesting_ + 1);
  bool ok = inner.feed(text, e.text_length, true);
  const int used = r.shallowest_lookup_;
  r.shallowest_lookup_ = used < outer_lookup ? used : outer_lookup;
  self->content_state = ok ? 1 : 2;
  self->scoped = used <= nesting_;
  self->scope = scope;
  if (ok) return true;
  if (inner.out_of_memory()) {
    self->content_state = 0;
    no_memory(at);
    return false;
  }
  return report(at, "Entity '%.*s' failed to parse: %s", length, r.entity_bytes_.data() + self->name, inner.message());
}

}  // namespace qv
