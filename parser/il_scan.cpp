// The structural scan of the tape parser: one pass over the text that
// records offsets only, declining whatever it does not handle.
#include <emmintrin.h>

#include <cstring>

#include "core/memory/alloc.h"
#include "core/memory/pool.h"
#include "parser/chartype.h"
#include "parser/dp_state.h"
#include "parser/il_tape.h"
#include "parser/text_search.h"

namespace {

// Attributes of one start tag compared pairwise for duplicates; a tag with
// more is left to the single-pass parser, whose check stays linear.
constexpr uint32_t kMaxScannedAttributes = 64;

template <typename T>
bool grow(T *&array, size_t &capacity, size_t first, bool &out_of_memory) {
  size_t grown = capacity ? capacity * 2 : first;
  auto *block = static_cast<T *>(qv::rt_realloc(array, grown * sizeof(T)));
  if (!block) {
    out_of_memory = true;
    return false;
  }
  array = block;
  capacity = grown;
  return true;
}


struct Scanner {
  const char *begin;
  const char *end;
  IlTape &tape;
  bool drop_blank;
  uint32_t limit;

  uint32_t offset(const char *p) const { return static_cast<uint32_t>(p - begin); }

  static const char *skip_space(const char *p) {
    while (is_space_byte(static_cast<unsigned char>(*p))) ++p;
    return p;
  }
  static const char *skip_name(const char *p) {
    while (is_name_byte(static_cast<unsigned char>(*p))) ++p;
    return p;
  }

  // Appends a record linked after the last one at the current depth.
  IlRecord *append(uint8_t kind) {
    if (tape.count == tape.capacity && !grow(tape.records, tape.capacity, 256, tape.out_of_memory)) return nullptr;
    auto index = static_cast<uint32_t>(tape.count++);
    IlRecord *r = &tape.records[index];
    std::memset(r, 0, sizeof *r);
    r->kind = kind;
    r->next = -1;
    r->first_attribute = kIlNone;
    r->parent = tape.depth ? tape.open[tape.depth - 1] : kIlNone;
    r->has_parent = tape.depth ? 1 : 0;
    uint32_t &last = tape.last[tape.depth];
    if (last != kIlNone) tape.records[last].next = static_cast<int32_t>(index);
    last = index;
    return r;
  }

  // A quoted value from p (after the quote): its end, or NULL to decline
  // ('&', a zero byte, or no closing quote before the end). Reads 16 bytes
  // at a time: the copy's 65 zero bytes make that safe up to its end.
  const char *value(const char *p, char quote, uint32_t *normalise) const {
    const __m128i q = _mm_set1_epi8(quote), amp = _mm_set1_epi8('&'), zero = _mm_setzero_si128();
    const __m128i tab = _mm_set1_epi8('\t'), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (;; p += 16) {
      __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
      unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, q), _mm_cmpeq_epi8(block, amp)), _mm_cmpeq_epi8(block, zero))));
      unsigned control = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, tab), _mm_cmpeq_epi8(block, lf)), _mm_cmpeq_epi8(block, cr))));
      if (stop) {
        unsigned first = static_cast<unsigned>(__builtin_ctz(stop));
        if (control & ((1u << first) - 1)) *normalise = 1;
        const char *hit = p + first;
        return *hit == quote && hit < end ? hit : nullptr;
      }
      if (control) *normalise = 1;
    }
  }

  bool duplicate(size_t first, const char *name, size_t length) const {
    for (size_t i = first; i < tape.attribute_count; ++i) {
      const IlAttrRecord &a = tape.attributes[i];
      if (a.name_length == length && std::memcmp(begin + a.name_offset, name, length) == 0) return true;
    }
    return false;
  }

  // A start tag at p ('<' followed by a name start). Returns the byte after
  // it, or NULL to decline; *empty tells an empty-element tag.
  const char *start_tag(const char *p, bool *empty) {
    const char *name = p + 1;
    const char *name_end = skip_name(name);
    size_t name_length = static_cast<size_t>(name_end - name);
    size_t first_attribute = tape.attribute_count;
    uint32_t attributes = 0;
    const char *q = name_end;
    for (;;) {
      q = skip_space(q);
      unsigned char c = static_cast<unsigned char>(*q);
      if (c == '>') {
        *empty = false;
        ++q;
        break;
      }
      if (c == '/' && q[1] == '>') {
        *empty = true;
        q += 2;
        break;
      }
      if (!is_name_start_byte(c) || attributes == kMaxScannedAttributes) return nullptr;
      const char *attribute = q;
      const char *attribute_end = skip_name(q);
      size_t attribute_length = static_cast<size_t>(attribute_end - attribute);
      if (attribute_length >= 5 && std::memcmp(attribute, "xmlns", 5) == 0) return nullptr;
      q = skip_space(attribute_end);
      if (*q != '=') return nullptr;
      q = skip_space(q + 1);
      if (*q != '"' && *q != '\'') return nullptr;
      uint32_t normalise = 0;
      const char *close = value(q + 1, *q, &normalise);
      if (!close || duplicate(first_attribute, attribute, attribute_length)) return nullptr;
      if (tape.attribute_count == tape.attribute_capacity &&
          !grow(tape.attributes, tape.attribute_capacity, 128, tape.out_of_memory))
        return nullptr;
      tape.attributes[tape.attribute_count++] =
          IlAttrRecord{offset(attribute), static_cast<uint32_t>(attribute_length), offset(q + 1),
                       static_cast<uint32_t>(close - (q + 1)), normalise};
      ++attributes;
      q = close + 1;
    }
    if (q > end) return nullptr;
    IlRecord *r = append(kIlElement);
    if (!r) return nullptr;
    r->name_offset = offset(name);
    r->name_length = static_cast<uint32_t>(name_length);
    r->source_offset1 = offset(p) + 1;
    r->start_end = offset(q);
    r->end = *empty ? r->start_end : 0;
    if (attributes) r->first_attribute = static_cast<uint32_t>(first_attribute);
    r->attribute_count = attributes;
    r->empty = *empty ? 1 : 0;
    r->flag = name_length >= 3 && std::memchr(name, ':', name_length) ? 1 : 0;
    return q;
  }

  // An end tag at p ("</"): the byte after it, or NULL to decline. Names
  // are compared as the single-pass parser compares them: by their local
  // parts, after the last colon of a prefixed name.
  const char *end_tag(const char *p) const {
    const char *name = p + 2;
    if (!is_name_start_byte(static_cast<unsigned char>(*name)) || tape.depth == 0) return nullptr;
    const char *name_end = skip_name(name);
    const char *gt = skip_space(name_end);
    if (*gt != '>') return nullptr;
    auto local_of = [](const char *n, const char *n_end) {
      auto *colon = static_cast<const char *>(memrchr(n, ':', static_cast<size_t>(n_end - n)));
      return dp_local_part(n, n_end, colon);
    };
    const IlRecord &open = tape.records[tape.open[tape.depth - 1]];
    const char *open_name = begin + open.name_offset;
    const char *open_end = open_name + open.name_length;
    const char *a = local_of(open_name, open_end);
    const char *b = local_of(name, name_end);
    size_t length = static_cast<size_t>(open_end - a);
    if (length != static_cast<size_t>(name_end - b) || std::memcmp(a, b, length) != 0) return nullptr;
    return gt + 1;
  }

  // Character data from p up to the next '<' (returned), or NULL to decline
  // ('&', a zero byte, or the end before a '<'). Reads 16 bytes at a time,
  // noting carriage returns for the build.
  const char *text(const char *p) {
    const char *run = p;
    const __m128i lt = _mm_set1_epi8('<'), amp = _mm_set1_epi8('&'), zero = _mm_setzero_si128();
    const __m128i cr = _mm_set1_epi8('\r');
    bool has_cr = false;
    for (;; p += 16) {
      __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
      unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, lt), _mm_cmpeq_epi8(block, amp)), _mm_cmpeq_epi8(block, zero))));
      unsigned returns = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, cr)));
      if (stop) {
        unsigned first = static_cast<unsigned>(__builtin_ctz(stop));
        has_cr = has_cr || (returns & ((1u << first) - 1));
        p += first;
        break;
      }
      has_cr = has_cr || returns;
    }
    if (*p != '<' || p >= end) return nullptr;
    if (p == run) return p;
    if (drop_blank && skip_space(run) >= p) return p;
    IlRecord *r = append(kIlText);
    if (!r) return nullptr;
    r->name_offset = offset(run);
    r->name_length = static_cast<uint32_t>(p - run);
    r->source_offset1 = offset(run) + 1;
    r->flag = has_cr ? 1 : 0;
    return p;
  }

  static bool only_space(const char *p, const char *e) {
    for (; p < e; ++p)
      if (!is_space_byte(static_cast<unsigned char>(*p))) return false;
    return true;
  }

  bool run(uint32_t *root, size_t *end_offset, size_t *trailing) {
    const char *p = begin;
    if (end - begin >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
    p = skip_space(p);
    if (p >= end || *p != '<' || !is_name_start_byte(static_cast<unsigned char>(p[1]))) return false;
    for (;;) {
      // p is at a '<' that starts a start tag or an end tag.
      if (p[1] == '/') {
        p = end_tag(p);
        if (!p) return false;
        uint32_t index = tape.open[--tape.depth];
        tape.records[index].end = offset(p);
        if (tape.depth == 0) return finish(index, p, root, end_offset, trailing);
      } else {
        if (!is_name_start_byte(static_cast<unsigned char>(p[1]))) return false;
        bool empty = false;
        p = start_tag(p, &empty);
        if (!p) return false;
        auto index = static_cast<uint32_t>(tape.count - 1);
        if (empty) {
          if (tape.depth == 0) return finish(index, p, root, end_offset, trailing);
        } else {
          if (tape.depth >= limit) return false;
          tape.open[tape.depth++] = index;
          tape.last[tape.depth] = kIlNone;
          if (tape.depth > tape.max_depth) tape.max_depth = tape.depth;
        }
      }
      p = text(p);
      if (!p) return false;
    }
  }

  bool finish(uint32_t index, const char *p, uint32_t *root, size_t *end_offset, size_t *trailing) const {
    if (!only_space(p, end)) return false;
    *root = index;
    *end_offset = offset(p);
    *trailing = static_cast<size_t>(end - p);
    return true;
  }
};

}  // namespace

namespace {

// A tape array of at least `count` entries: a block kept from an earlier
// scan when one fits (a large fresh block costs a page fault for every page
// the scan writes), else a new one. *capacity is set to the entries it holds.
template <typename T>
T *tape_array(size_t count, size_t *capacity) {
  size_t bytes = count * sizeof(T), real = 0;
  void *block = retain_take(bytes, &real);
  if (!block) {
    block = qv::rt_alloc(bytes);
    real = bytes;
  }
  *capacity = block ? real / sizeof(T) : 0;
  return static_cast<T *>(block);
}

}  // namespace

bool il_tape_reserve(IlTape *tape, const TextCensus &census) {
  il_tape_release(tape);
  tape->records = tape_array<IlRecord>(2 * census.lt - census.close + 64, &tape->capacity);
  tape->attributes = tape_array<IlAttrRecord>(census.assign + 32, &tape->attribute_capacity);
  if (!tape->records || !tape->attributes) {
    il_tape_release(tape);
    return false;
  }
  return true;
}

void il_tape_release(IlTape *tape) {
  // Both arrays are runtime blocks (kept ones included), kept for the next
  // scan where there is room.
  if (tape->records) retain_give(tape->records, tape->capacity * sizeof(IlRecord), nullptr);
  if (tape->attributes) retain_give(tape->attributes, tape->attribute_capacity * sizeof(IlAttrRecord), nullptr);
  qv::rt_free(tape->heap_stacks);
  tape->records = nullptr;
  tape->attributes = nullptr;
  tape->heap_stacks = nullptr;
  tape->count = tape->capacity = tape->attribute_count = tape->attribute_capacity = 0;
  tape->depth = 0;
}

int quorvel_il_scan(const char *copy, size_t len, int drop_blank, IlTape *tape, uint32_t *root, size_t *end_offset,
                    size_t *trailing_whitespace) {
  if (!copy || !tape || len == 0 || len > 0x7FFFFFFE) return 0;
  tape->out_of_memory = false;
  int limit = quorvel_get_max_depth();
  if (limit <= 0) limit = kIlInlineDepth;
  qv::rt_free(tape->heap_stacks);
  tape->heap_stacks = nullptr;
  if (limit <= kIlInlineDepth) {
    tape->open = tape->inline_open;
    tape->last = tape->inline_last;
  } else {
    size_t n = static_cast<size_t>(limit) + 1;
    auto *block = static_cast<uint32_t *>(qv::rt_alloc(2 * n * sizeof(uint32_t)));
    if (!block) {
      tape->out_of_memory = true;
      return 0;
    }
    tape->heap_stacks = block;
    tape->open = block;
    tape->last = block + n;
  }
  tape->count = tape->attribute_count = 0;
  tape->depth = tape->max_depth = 0;
  tape->last[0] = kIlNone;
  Scanner scanner{copy, copy + len, *tape, drop_blank != 0, static_cast<uint32_t>(limit)};
  uint32_t root_index = kIlNone;
  size_t end = 0, trailing = 0;
  bool ok = scanner.run(&root_index, &end, &trailing);
  qv::rt_free(tape->heap_stacks);
  tape->heap_stacks = nullptr;
  tape->open = tape->last = nullptr;
  if (!ok) return 0;
  if (root) *root = root_index;
  if (end_offset) *end_offset = end;
  if (trailing_whitespace) *trailing_whitespace = trailing;
  return 1;
}

int quorvel_il_run(const char *text, size_t len, int drop_blank, IlTape *tape, char **copy_out, uint32_t *root) {
  *copy_out = nullptr;
  tape->out_of_memory = false;
  if (!text || len == 0 || len > 0x7FFFFFFE) return 0;
  auto *copy = static_cast<char *>(qv::rt_alloc(len + 65));
  if (!copy) {
    tape->out_of_memory = true;
    return 0;
  }
  std::memcpy(copy, text, len);
  std::memset(copy + len, 0, 65);
  TextCensus census;
  quorvel_text_census(copy, len, &census);
  bool reserved = il_tape_reserve(tape, census);
  if (!reserved) tape->out_of_memory = true;
  if (!reserved || !quorvel_il_scan(copy, len, drop_blank, tape, root, nullptr, nullptr)) {
    il_tape_release(tape);
    qv::rt_free(copy);
    return 0;
  }
  *copy_out = copy;
  return 1;
}
