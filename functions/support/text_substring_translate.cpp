// fn:substring, fn:translate and fn:normalize-space on UTF-8 texts, and the
// ASCII case operations.
#include <cmath>
#include <cstring>

#include "core/memory/alloc.h"
#include "functions/support/text_algorithms.h"

double xpath_round_half_up(double value) {
  if (value == 0 || std::isinf(value) || std::isnan(value)) return value;
  double low = std::floor(value);
  // Compare the fraction rather than floor(value + 0.5), which rounds the
  // largest double below one half up to 1.
  return value - low >= 0.5 ? low + 1 : low;
}

char *xpath_substring(const char *text, double start, bool has_length, double length) {
  size_t len = std::strlen(text);
  char *out = static_cast<char *>(qv::rt_alloc(len + 1));
  if (!out) return nullptr;
  out[0] = '\0';
  if (std::isnan(start) || (has_length && std::isnan(length))) return out;
  start = xpath_round_half_up(start);
  double end = has_length ? start + xpath_round_half_up(length) : INFINITY;
  size_t n = 0;
  double position = 1;
  for (const char *p = text; *p;) {
    size_t bytes = xpath_utf8_char_bytes(p);
    if (position >= start && position < end) {
      std::memcpy(out + n, p, bytes);
      n += bytes;
    }
    p += bytes;
    position += 1;
  }
  out[n] = '\0';
  return out;
}

namespace {

struct TranslateRule {
  uint32_t code_point;
  const char *replacement;  // NULL: remove the character
  size_t replacement_bytes;
};

// The rules of one call: ASCII characters by a direct table, the others by
// an open-addressed hash of their code points, so that long `from` texts
// (the case maps of localisation data run to hundreds of characters) cost
// no search per character, in the rules' construction or in the text.
struct TranslateRules {
  TranslateRule *rules = nullptr;
  size_t count = 0;
  int32_t ascii[128];
  int32_t *slots = nullptr;  // rule index + 1; 0 = empty
  size_t mask = 0;

  TranslateRules() {
    for (int32_t &rule : ascii) rule = -1;
  }
  ~TranslateRules() {
    qv::rt_free(rules);
    qv::rt_free(slots);
  }
  TranslateRules(const TranslateRules &) = delete;
  TranslateRules &operator=(const TranslateRules &) = delete;

  static size_t hash(uint32_t cp) { return static_cast<size_t>((cp * 0x9E3779B1u) >> 7); }

  bool reserve(size_t characters) {
    rules = static_cast<TranslateRule *>(qv::rt_alloc((characters + 1) * sizeof(TranslateRule)));
    size_t slot_count = 16;
    while (slot_count < 2 * characters) slot_count *= 2;
    slots = static_cast<int32_t *>(qv::rt_calloc(slot_count, sizeof(int32_t)));
    mask = slot_count - 1;
    return rules && slots;
  }

  const TranslateRule *find(uint32_t cp) const {
    if (cp < 128) return ascii[cp] >= 0 ? &rules[ascii[cp]] : nullptr;
    for (size_t s = hash(cp) & mask; slots[s]; s = (s + 1) & mask)
      if (rules[slots[s] - 1].code_point == cp) return &rules[slots[s] - 1];
    return nullptr;
  }

  // The first rule for a character holds; later ones are passed over.
  void add(uint32_t cp, const char *replacement, size_t replacement_bytes) {
    if (find(cp)) return;
    const auto index = static_cast<int32_t>(count);
    rules[count++] = {cp, replacement, replacement_bytes};
    if (cp < 128) {
      ascii[cp] = index;
      return;
    }
    size_t s = hash(cp) & mask;
    while (slots[s]) s = (s + 1) & mask;
    slots[s] = index + 1;
  }
};

}  // namespace

char *xpath_translate(const char *text, const char *from, const char *to) {
  TranslateRules rules;
  if (!rules.reserve(xpath_utf8_length(from))) return nullptr;
  const char *t = to;
  for (const char *f = from; *f;) {
    size_t bytes = xpath_utf8_char_bytes(f);
    uint32_t cp = xpath_utf8_code_point(f, bytes);
    const char *replacement = nullptr;
    size_t replacement_bytes = 0;
    if (*t) {
      replacement = t;
      replacement_bytes = xpath_utf8_char_bytes(t);
      t += replacement_bytes;
    }
    rules.add(cp, replacement, replacement_bytes);
    f += bytes;
  }
  // Every character becomes at most one character of four bytes.
  size_t len = std::strlen(text);
  char *out = static_cast<char *>(qv::rt_alloc(4 * len + 4));
  if (!out) return nullptr;
  size_t n = 0;
  for (const char *p = text; *p;) {
    const auto byte = static_cast<unsigned char>(*p);
    size_t bytes = byte < 128 ? 1 : xpath_utf8_char_bytes(p);
    const TranslateRule *rule = rules.find(byte < 128 ? byte : xpath_utf8_code_point(p, bytes));
    if (!rule) {
      std::memcpy(out + n, p, bytes);
      n += bytes;
    } else if (rule->replacement) {
      std::memcpy(out + n, rule->replacement, rule->replacement_bytes);
      n += rule->replacement_bytes;
    }
    p += bytes;
  }
  out[n] = '\0';
  return out;
}

char *xpath_normalize_space(const char *text) {
  char *out = static_cast<char *>(qv::rt_alloc(std::strlen(text) + 1));
  if (!out) return nullptr;
  size_t n = 0;
  bool pending_space = false;
  for (const char *p = text; *p; ++p) {
    if (xpath_is_space(static_cast<unsigned char>(*p))) {
      pending_space = n > 0;
      continue;
    }
    if (pending_space) out[n++] = ' ';
    pending_space = false;
    out[n++] = *p;
  }
  out[n] = '\0';
  return out;
}

void xpath_ascii_upper(char *text) {
  for (char *p = text; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
}

void xpath_ascii_lower(char *text) {
  for (char *p = text; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
}

namespace {

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// True when t is a prefix of s ignoring ASCII case.
bool prefix_fold(const char *s, const char *t) {
  for (; *t; ++s, ++t)
    if (!*s || fold(*s) != fold(*t)) return false;
  return true;
}

}  // namespace

bool xpath_starts_with_fold(const char *s, const char *t) { return prefix_fold(s, t); }

bool xpath_ends_with_fold(const char *s, const char *t) {
  size_t ls = std::strlen(s), lt = std::strlen(t);
  return lt <= ls && prefix_fold(s + (ls - lt), t);
}

bool xpath_contains_fold(const char *s, const char *t) {
  if (!*t) return true;
  for (; *s; ++s)
    if (prefix_fold(s, t)) return true;
  return false;
}
