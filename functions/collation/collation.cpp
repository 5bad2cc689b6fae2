// Collation elements, keys, comparison and matching for the collations of
// collation.h. Each character maps to up to two collation elements with a
// primary (base letter), secondary (accent) and tertiary (case) weight; a
// weight of zero at a level makes the element ignorable there.
#include "functions/collation/collation.h"

#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "functions/support/handler_support.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"

namespace {

using std::string_view;

constexpr string_view kCodepointUri = "http://www.w3.org/2005/xpath-functions/collation/codepoint";
constexpr string_view kAsciiCaselessUri = "http://www.w3.org/2005/xpath-functions/collation/html-ascii-case-insensitive";
constexpr string_view kUcaUri = "http://www.w3.org/2013/collation/UCA";

// Base letters of U+00C0..U+017F: the letter an accented letter sorts with,
// '*' for a ligature that expands to two letters, ' ' for a letter or sign
// of its own.
constexpr string_view kLatinBase =
    "AAAAAA*CEEEEIIIIDNOOOOO OUUUUY *"
    "aaaaaa*ceeeeiiiidnooooo ouuuuy y"
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi**JjKk "
    "LlLlLlLlLlNnNnNnn  OoOoOo**RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
static_assert(kLatinBase.size() == 0x180 - 0xC0);

struct Element {
  uint32_t w[3];       // primary, secondary, tertiary
  uint32_t begin, end;  // bytes of the source character
};

constexpr uint32_t kVariableBase = 0x100, kSymbolBase = 0x400, kDigitBase = 0x1000, kLetterBase = 0x2000,
                   kOtherBase = 0x10000;

uint32_t decode_utf8(const unsigned char *p, size_t *used) {
  unsigned char c = p[0];
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0) {
    *used = 1;
    return c;
  }
  uint32_t cp = n == 1 ? c : (c & (0x7F >> n));
  for (size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) {  // a broken sequence: its lead byte alone
      *used = 1;
      return c;
    }
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  *used = n;
  return cp;
}

bool is_space_or_punct(uint32_t cp) {
  if (cp <= 0x20 || cp == 0xA0) return true;
  if (cp < 0x80) return std::strchr("!\"#%&'()*,-./:;?@[\\]_{}", static_cast<int>(cp)) != nullptr;
  return cp == 0xA1 || cp == 0xA7 || cp == 0xAB || cp == 0xB6 || cp == 0xB7 || cp == 0xBB || cp == 0xBF ||
         (cp >= 0x2000 && cp <= 0x206F);
}

bool is_symbol(uint32_t cp) {
  if (cp < 0x80) return std::strchr("$+<=>^`|~", static_cast<int>(cp)) != nullptr;
  return (cp >= 0xA2 && cp <= 0xBF && cp != 0xAA && cp != 0xBA) || cp == 0xD7 || cp == 0xF7;
}

// Upper-case Greek and Cyrillic letters fold to their lower-case partner.
uint32_t fold_greek_cyrillic(uint32_t cp, bool *upper) {
  *upper = true;
  if (cp >= 0x391 && cp <= 0x3A9) return cp + 0x20;
  if (cp >= 0x410 && cp <= 0x42F) return cp + 0x20;
  if (cp >= 0x400 && cp <= 0x40F) return cp + 0x50;
  *upper = false;
  return cp;
}

size_t letter_element(char base, uint32_t secondary, uint32_t tertiary_extra, Element *out) {
  bool upper = base >= 'A' && base <= 'Z';
  char lower = upper ? static_cast<char>(base - 'A' + 'a') : base;
  out->w[0] = kLetterBase + static_cast<uint32_t>(lower - 'a');
  out->w[1] = secondary;
  out->w[2] = (upper ? 1 : 0) + tertiary_extra;
  return 1;
}

// The letters a ligature expands to.
string_view ligature(uint32_t cp) {
  switch (cp) {
    case 0xC6: return "AE";
    case 0xE6: return "ae";
    case 0xDF: return "ss";
    case 0x132: return "IJ";
    case 0x133: return "ij";
    case 0x152: return "OE";
    default: return "oe";
  }
}

size_t uca_elements(const Collation &c, uint32_t cp, Element *out) {
  out[0].w[0] = out[0].w[1] = out[0].w[2] = 0;
  if (cp < 0x80 && ((cp | 0x20) >= 'a' && (cp | 0x20) <= 'z')) return letter_element(static_cast<char>(cp), 0, 0, out);
  if (cp >= '0' && cp <= '9') {
    out->w[0] = kDigitBase + (cp - '0');
    return 1;
  }
  if (cp >= 0x300 && cp <= 0x36F) {  // combining marks weigh only as accents
    out->w[1] = 0x200 + (cp - 0x300);
    return 1;
  }
  if (is_space_or_punct(cp)) {
    if (c.blanked || (cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r')) return 1;
    out->w[0] = kVariableBase + cp;
    return 1;
  }
  if (is_symbol(cp)) {
    out->w[0] = kSymbolBase + cp;
    return 1;
  }
  if (cp >= 0xC0 && cp < 0x180) {
    char base = kLatinBase[cp - 0xC0];
    if (base == '*') {
      string_view letters = ligature(cp);
      letter_element(letters[0], 0, 2, out);
      letter_element(letters[1], 0, 2, out + 1);
      return 2;
    }
    if (base != ' ') {
      bool upper = base >= 'A' && base <= 'Z';
      uint32_t lower = !upper ? cp : cp == 0x178 ? 0xFF : cp < 0x100 ? cp + 0x20 : cp + 1;
      return letter_element(base, lower - 0xBF, 0, out);
    }
  }
  bool upper = false;
  uint32_t folded = fold_greek_cyrillic(cp, &upper);
  out->w[0] = kOtherBase + folded;
  out->w[2] = upper ? 1 : 0;
  return 1;
}

size_t elements_of(const Collation &c, uint32_t cp, Element *out) {
  switch (c.kind) {
    case Collation::Kind::Codepoint: out->w[0] = cp + 1; break;
    case Collation::Kind::AsciiCaseless:
      out->w[0] = (cp >= 'A' && cp <= 'Z' ? cp + 0x20 : cp) + 1;
      break;
    case Collation::Kind::Uca: return uca_elements(c, cp, out);
  }
  out->w[1] = out->w[2] = 0;
  return 1;
}

int levels_of(const Collation &c) { return c.kind == Collation::Kind::Uca ? (c.strength < 3 ? c.strength : 3) : 1; }

// The collation elements of a text (qv::rt_free); NULL when memory runs out.
Element *text_elements(const Collation &c, const char *text, size_t *count) {
  size_t bytes = std::strlen(text);
  auto *out = static_cast<Element *>(qv::rt_alloc((2 * bytes + 1) * sizeof(Element)));
  if (out == nullptr) return nullptr;
  size_t n = 0;
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  for (size_t at = 0; at < bytes;) {
    size_t used = 1;
    uint32_t cp = decode_utf8(p + at, &used);
    size_t made = elements_of(c, cp, out + n);
    for (size_t k = 0; k < made; ++k) {
      out[n + k].begin = static_cast<uint32_t>(at);
      out[n + k].end = static_cast<uint32_t>(at + used);
    }
    n += made;
    at += used;
  }
  *count = n;
  return out;
}

// True when the element weighs something at one of the levels up to `level`.
bool counts_at(const Element &e, int level) {
  for (int l = 0; l < level; ++l)
    if (e.w[l] != 0) return true;
  return false;
}

bool same_at(const Element &a, const Element &b, int levels) {
  for (int l = 0; l < levels; ++l)
    if (a.w[l] != b.w[l]) return false;
  return true;
}

// Keeps the elements that count at every level compared.
size_t keep_counting(Element *e, size_t n, int levels) {
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i)
    if (counts_at(e[i], levels)) e[kept++] = e[i];
  return kept;
}

// The sort key in 32-bit units: the weights of each level (plus one, so a
// present element outweighs the end of a level), levels parted by 0.
uint32_t *key_units(const Collation &c, const char *text, size_t *count) {
  size_t n = 0;
  Element *e = text_elements(c, text, &n);
  if (e == nullptr) return nullptr;
  int levels = levels_of(c);
  auto *units = static_cast<uint32_t *>(qv::rt_alloc((n * 3 + 4) * sizeof(uint32_t)));
  size_t u = 0;
  for (int l = 0; units != nullptr && l < levels; ++l) {
    if (l > 0) units[u++] = 0;
    for (size_t i = 0; i < n; ++i)
      if (counts_at(e[i], l + 1)) units[u++] = e[i].w[l] + 1;
  }
  qv::rt_free(e);
  *count = u;
  return units;
}

// The base64 form of bytes (qv::rt_free); NULL when memory runs out.
char *base64_text(const uint8_t *bytes, size_t length) {
  constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  auto *out = static_cast<char *>(qv::rt_alloc((length + 2) / 3 * 4 + 1));
  if (out == nullptr) return nullptr;
  size_t o = 0;
  for (size_t i = 0; i < length; i += 3) {
    uint32_t group = static_cast<uint32_t>(bytes[i]) << 16;
    if (i + 1 < length) group |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (i + 2 < length) group |= bytes[i + 2];
    out[o++] = kDigits[(group >> 18) & 63];
    out[o++] = kDigits[(group >> 12) & 63];
    out[o++] = i + 1 < length ? kDigits[(group >> 6) & 63] : '=';
    out[o++] = i + 2 < length ? kDigits[group & 63] : '=';
  }
  out[o] = '\0';
  return out;
}

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Whether the parameter's value is one this collation follows exactly
// (F&O 3.1 §5.3.3); the strength and alternate values are recorded. A value
// it does not follow is passed over, unless the URI says fallback=no.
bool parameter_honoured(string_view key, string_view value, Collation *out) {
  auto yes_no = [&] { return value == "yes" || value == "no"; };
  if (key == "fallback") return yes_no();
  if (key == "strength") {
    constexpr string_view names[] = {"primary", "secondary", "tertiary", "quaternary", "identical"};
    for (uint8_t i = 0; i < 5; ++i)
      if (value == names[i] || (value.size() == 1 && value[0] == '1' + i)) {
        out->strength = static_cast<uint8_t>(i + 1);
        return true;
      }
    return false;
  }
  if (key == "alternate") {
    out->blanked = value == "blanked" || value == "shifted";
    return out->blanked || value == "non-ignorable";
  }
  // The built-in table is the root order, which English keeps.
  if (key == "lang") return value.empty() || value.substr(0, 2) == "en" || value == "und";
  if (key == "version") return true;
  // No script is moved, no case put first and no variable class but
  // punctuation ignored: only the values that ask for none of that.
  if (key == "reorder") return value.empty();
  if (key == "caseFirst") return value == "off";
  if (key == "maxVariable") return value == "punct";
  if (key == "backwards" || key == "normalization" || key == "caseLevel" || key == "numeric")
    return value == "no";
  return false;
}

// Each key=value parameter of the query (separated by ';' or '&'); false
// as soon as `visit` returns false or a parameter has no '='.
template <typename Visit>
bool each_parameter(string_view query, Visit visit) {
  while (!query.empty()) {
    size_t end = query.find_first_of(";&");
    string_view part = query.substr(0, end);
    query = end == string_view::npos ? string_view() : query.substr(end + 1);
    if (part.empty()) continue;
    size_t eq = part.find('=');
    if (eq == string_view::npos || !visit(part.substr(0, eq), part.substr(eq + 1))) return false;
  }
  return true;
}

bool fallback_refused(string_view query) {
  bool refused = false;
  each_parameter(query, [&](string_view key, string_view value) {
    if (key == "fallback") refused = value == "no";
    return true;
  });
  return refused;
}

bool uca_parameters(string_view query, Collation *out) {
  const bool strict = fallback_refused(query);
  return each_parameter(
      query, [&](string_view key, string_view value) { return parameter_honoured(key, value, out) || !strict; });
}

}  // namespace

bool collation_from_uri(const char *uri, Collation *out) {
  *out = Collation{};
  string_view u(uri);
  if (u.empty() || u == kCodepointUri) return true;
  if (u == kAsciiCaselessUri) {
    out->kind = Collation::Kind::AsciiCaseless;
    return true;
  }
  if (u.substr(0, kUcaUri.size()) != kUcaUri) return false;
  string_view rest = u.substr(kUcaUri.size());
  out->kind = Collation::Kind::Uca;
  if (rest.empty()) return true;
  if (rest[0] != '?') return false;
  return uca_parameters(rest.substr(1), out);
}

bool collation_refuses_fallback(const char *uri) {
  string_view u(uri != nullptr ? uri : "");
  if (u.substr(0, kUcaUri.size()) != kUcaUri || u.size() == kUcaUri.size() || u[kUcaUri.size()] != '?') return false;
  return fallback_refused(u.substr(kUcaUri.size() + 1));
}

bool collation_from_arg(XPathEvalContext *ctx, XPathAstNode *node, Collation *out) {
  QuorvelXPathResult *r = evaluate_expr(ctx, node);
  if (r == nullptr) return false;
  // $collation as xs:string
  if (fn_string_argument_refused(ctx, r, true)) {
    xpath_result_free(r);
    return false;
  }
  char *uri = result_to_string(r);
  xpath_result_free(r);
  if (uri == nullptr) return false;
  bool known = collation_from_uri(uri, out);
  if (!known) {
    xpath_context_error(ctx, "FOCH0002: unknown collation %s", uri);
    std::memcpy(ctx->error_code, "FOCH0002", 9);
  }
  qv::rt_free(uri);
  return known;
}

int collation_compare(const Collation &c, const char *a, const char *b) {
  if (c.kind == Collation::Kind::Codepoint) return sign(std::strcmp(a, b));
  size_t na = 0, nb = 0;
  uint32_t *ka = key_units(c, a, &na);
  uint32_t *kb = key_units(c, b, &nb);
  int verdict = 0;
  if (ka == nullptr || kb == nullptr) {
    verdict = sign(std::strcmp(a, b));
  } else {
    for (size_t i = 0; verdict == 0 && i < na && i < nb; ++i)
      verdict = ka[i] < kb[i] ? -1 : (ka[i] > kb[i] ? 1 : 0);
    if (verdict == 0) verdict = na < nb ? -1 : (na > nb ? 1 : 0);
    if (verdict == 0 && c.kind == Collation::Kind::Uca && c.strength >= 4) verdict = sign(std::strcmp(a, b));
  }
  qv::rt_free(ka);
  qv::rt_free(kb);
  return verdict;
}

namespace {

// Under the code point collation a match is a match of bytes: UTF-8 keeps
// the order of code points and a valid sequence found inside another starts
// and ends on character boundaries.
bool codepoint_find(string_view s, string_view t, CollationMatch where, size_t *begin, size_t *end) {
  if (t.size() > s.size()) return false;
  size_t at = where == CollationMatch::Prefix   ? (s.substr(0, t.size()) == t ? 0 : string_view::npos)
              : where == CollationMatch::Suffix ? (s.substr(s.size() - t.size()) == t ? s.size() - t.size()
                                                                                      : string_view::npos)
                                                : s.find(t);
  if (at == string_view::npos) return false;
  *begin = at;
  *end = at + t.size();
  return true;
}

}  // namespace

bool collation_find(const Collation &c, const char *s, const char *t, CollationMatch where, size_t *begin,
                    size_t *end, bool *failed) {
  *failed = false;
  if (c.kind == Collation::Kind::Codepoint) return codepoint_find(s, t, where, begin, end);
  size_t ns = 0, nt = 0;
  Element *es = text_elements(c, s, &ns);
  Element *et = text_elements(c, t, &nt);
  bool found = false;
  if (es == nullptr || et == nullptr) {
    *failed = true;
  } else {
    int levels = levels_of(c);
    ns = keep_counting(es, ns, levels);
    nt = keep_counting(et, nt, levels);
    auto match_at = [&](size_t i) {
      for (size_t k = 0; k < nt; ++k)
        if (!same_at(es[i + k], et[k], levels)) return false;
      return true;
    };
    size_t hit = 0;
    if (nt <= ns) {
      if (where == CollationMatch::Prefix) {
        found = match_at(0);
      } else if (where == CollationMatch::Suffix) {
        found = match_at(ns - nt);
        hit = ns - nt;
      } else {
        for (size_t i = 0; !found && i + nt <= ns; ++i) {
          found = match_at(i);
          hit = i;
        }
      }
    }
    if (found && nt == 0) {
      *begin = *end = where == CollationMatch::Suffix ? std::strlen(s) : 0;
    } else if (found) {
      *begin = es[hit].begin;
      *end = es[hit + nt - 1].end;
    }
  }
  qv::rt_free(es);
  qv::rt_free(et);
  return found;
}

char *collation_key(const Collation &c, const char *s) {
  size_t n = 0;
  uint32_t *units = key_units(c, s, &n);
  if (units == nullptr) return nullptr;
  size_t tail = c.kind == Collation::Kind::Uca && c.strength >= 4 ? std::strlen(s) + 1 : 0;
  size_t length = n * 4 + tail;
  auto *bytes = static_cast<uint8_t *>(qv::rt_alloc(length + 1));
  char *text = nullptr;
  if (bytes != nullptr) {
    for (size_t i = 0; i < n; ++i)
      for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<uint8_t>(units[i] >> (24 - 8 * b));
    if (tail != 0) {  // the identical level: the code points themselves
      bytes[n * 4] = 0;
      std::memcpy(bytes + n * 4 + 1, s, tail - 1);
    }
    text = base64_text(bytes, length);
  }
  qv::rt_free(units);
  qv::rt_free(bytes);
  return text;
}

bool collation_items_equal(const Collation &c, const char *a, const char *b, bool *applies) {
  auto textual = [](const char *item) {
    char letter = carrier_letter(item);
    return carrier_letter_is_string(letter) || letter == kCarrierUntypedAtomic;
  };
  *applies = c.kind != Collation::Kind::Codepoint && a != nullptr && b != nullptr && textual(a) && textual(b);
  return *applies && collation_compare(c, carrier_text_value(a), carrier_text_value(b)) == 0;
}
