// Escaping of text, attribute values and namespace URIs into reserved room,
// and CDATA sections with "]]>" split.
//
// Every escaper copies runs of plain bytes 16 at a time (32 at a time
// through the AVX2 kernel of escape_blocks_avx2.cpp for runs of 32 bytes
// and more): a block is stored whole and the output advances only up to
// its first special byte. The room reserved by the caller (worst case plus
// 16 bytes) covers the block stores and the fixed 8-byte stores of a
// replacement.
#include <array>
#include <cstring>

#include "output/escape_blocks.h"
#include "output/escape_table.h"
#include "output/serialize_write.h"
#include "output/text_mapping.h"

namespace {

using Replacement = EscapeReplacement;
using EscapeTable = std::array<Replacement, 256>;

constexpr Replacement replacement(std::string_view text) {
  Replacement r{};
  for (size_t i = 0; i < text.size(); ++i) r.text[i] = text[i];
  r.length = static_cast<uint8_t>(text.size());
  return r;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

constexpr EscapeTable make_table(Escape kind) {
  EscapeTable table{};
  table['&'] = replacement("&amp;");
  table['<'] = replacement("&lt;");
  if (kind == Escape::kCanonicalAttribute) {
    table['"'] = replacement("&quot;");
    table['\t'] = replacement("&#x9;");
    table['\n'] = replacement("&#xA;");
    table['\r'] = replacement("&#xD;");
    return table;
  }
  if (kind == Escape::kCanonicalText) {
    table['>'] = replacement("&gt;");
    table['\r'] = replacement("&#xD;");
    return table;
  }
  table['>'] = replacement("&gt;");
  if (kind == Escape::kText) {
    table['\r'] = replacement("&#13;");
    return table;
  }
  table['"'] = replacement("&quot;");
  // A link escapes a space too; a URI attribute of Serialization 3.0's
  // html and xhtml methods keeps every printable ASCII character, a space
  // included (§7.3, fn:escape-html-uri).
  if (kind == Escape::kLink || kind == Escape::kUriAttribute) {
    const int first_kept = kind == Escape::kLink ? 0x21 : 0x20;
    for (int c = 0; c < 256; ++c) {
      if (c >= first_kept && c < 0x7F) continue;
      const char hex[3] = {'%', kHexDigits[c >> 4], kHexDigits[c & 15]};
      table[static_cast<size_t>(c)] = replacement(std::string_view(hex, 3));
    }
    return table;
  }
  table['\r'] = replacement("&#13;");
  if (kind == Escape::kAttribute) {
    table['\t'] = replacement("&#9;");
    table['\n'] = replacement("&#10;");
  }
  return table;
}

constexpr EscapeTable kTextTable = make_table(Escape::kText);
constexpr EscapeTable kAttributeTable = make_table(Escape::kAttribute);
constexpr EscapeTable kHtmlAttributeTable = make_table(Escape::kHtmlAttribute);
constexpr EscapeTable kLinkTable = make_table(Escape::kLink);
constexpr EscapeTable kUriAttributeTable = make_table(Escape::kUriAttribute);
constexpr EscapeTable kCanonicalTextTable = make_table(Escape::kCanonicalText);
constexpr EscapeTable kCanonicalAttributeTable = make_table(Escape::kCanonicalAttribute);

// The kinds whose special bytes are all ASCII, which the AVX2 kernel
// classifies by nibble tables (a link or URI attribute escapes every byte
// from 0x7F on).
constexpr bool ascii_specials(Escape kind) { return kind != Escape::kLink && kind != Escape::kUriAttribute; }

template <Escape kind>
constexpr EscapeNibbles kNibbles = escape_nibbles(make_table(kind).data());

// Escapes bytes[i, count): 16-byte blocks, then the tail.
template <Escape kind>
[[gnu::always_inline]] inline char *escape_from(char *p, const char *bytes, size_t i, size_t count,
                                                const EscapeTable &table) {
#ifdef __SSE2__
  while (i + 16 <= count) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
    const unsigned mask = special_mask<kind>(block);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), block);
    if (mask == 0) {
      i += 16;
      p += 16;
      continue;
    }
    p = replace_after_plain(p, bytes, &i, static_cast<unsigned>(__builtin_ctz(mask)), table.data());
  }
#ifdef QUORVEL_ESCAPE_SHORT_TAILS
  // The last (or only) bytes short of a block: one block load that reads
  // past them within the page, its stray bytes masked off.
  if (count > i && block_stays_in_page(bytes + i)) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
    const unsigned valid = static_cast<unsigned>(count - i);
    const unsigned mask = special_mask<kind>(block) & ((1u << valid) - 1);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), block);
    if (mask == 0) return p + valid;
    const unsigned plain = static_cast<unsigned>(__builtin_ctz(mask));
    p += plain;
    i += plain;
  }
#endif
#endif
  for (; i < count; ++i) {
    const Replacement &r = table[static_cast<uint8_t>(bytes[i])];
    if (r.length)
      p = put_replacement(p, r);
    else
      *p++ = bytes[i];
  }
  return p;
}

// A run of 32 bytes or more: the AVX2 kernel first, where the processor
// has it, then the 16-byte blocks and the tail. Kept out of line, so that
// the short runs most text nodes hold take a call that saves no registers.
template <Escape kind>
[[gnu::noinline]] char *escape_long(char *p, const char *bytes, size_t count, const EscapeTable &table) {
  size_t i = 0;
  if (escape_avx2_usable()) p = escape_blocks_avx2(p, bytes, count, &i, table.data(), kNibbles<kind>);
  return escape_from<kind>(p, bytes, i, count, table);
}

// Inlined into each escaper: one call per run of text, not two.
template <Escape kind>
[[gnu::always_inline]] inline char *escape_with(char *p, const char *bytes, size_t count, const EscapeTable &table) {
  if constexpr (ascii_specials(kind)) {
    if (count >= 32) return escape_long<kind>(p, bytes, count, table);
  }
  return escape_from<kind>(p, bytes, 0, count, table);
}

// Length of the reference beginning at bytes[0] == '&' (through its ';'),
// or 0 when the '&' begins none.
size_t reference_length(const char *bytes, size_t count) {
  size_t i = 1;
  while (i < count && i <= 11) {
    const char c = bytes[i];
    if (c == ';') return i > 1 ? i + 1 : 0;
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                         c == '#';
    if (!allowed) return 0;
    ++i;
  }
  return 0;
}

}  // namespace

char *escape_canonical_text(char *p, const char *bytes, size_t count) {
  return escape_with<Escape::kCanonicalText>(p, bytes, count, kCanonicalTextTable);
}

char *escape_canonical_attribute(char *p, const char *bytes, size_t count) {
  return escape_with<Escape::kCanonicalAttribute>(p, bytes, count, kCanonicalAttributeTable);
}

bool is_blank(std::string_view text) {
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

char *escape_text(char *p, const char *bytes, size_t count) {
  return escape_with<Escape::kText>(p, bytes, count, kTextTable);
}

char *escape_attribute(char *p, const char *bytes, size_t count, bool html) {
  if (html) return escape_with<Escape::kHtmlAttribute>(p, bytes, count, kHtmlAttributeTable);
  return escape_with<Escape::kAttribute>(p, bytes, count, kAttributeTable);
}

char *escape_link_attribute(char *p, const char *bytes, size_t count) {
  return escape_with<Escape::kLink>(p, bytes, count, kLinkTable);
}

char *escape_uri_attribute(char *p, const char *bytes, size_t count) {
  return escape_with<Escape::kUriAttribute>(p, bytes, count, kUriAttributeTable);
}

// A namespace URI is an attribute value to the reader: a tab, line feed or
// carriage return written raw would come back as a space.
char *escape_namespace_uri(char *p, const char *bytes, size_t count) {
  return escape_with<Escape::kAttribute>(p, bytes, count, kAttributeTable);
}

char *escape_keeping_references(char *p, const char *bytes, size_t count, bool html) {
  size_t start = 0;
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] != '&') continue;
    const size_t reference = reference_length(bytes + i, count - i);
    if (reference == 0) continue;
    p = escape_attribute(p, bytes + start, i - start, html);
    p = put_bytes(p, bytes + i, reference);
    i += reference - 1;
    start = i + 1;
  }
  return escape_attribute(p, bytes + start, count - start, html);
}

void write_broken_at(OutputBuffer *out, std::string_view text, std::string_view needle, size_t cut,
                     std::string_view insert) {
  for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle)) {
    out_text(out, text.substr(0, at + cut));
    out_text(out, insert);
    text.remove_prefix(at + cut);
  }
  out_text(out, text);
}

void write_cdata_section(OutputBuffer *out, std::string_view text) {
  // Normalization applies inside CDATA sections too (character maps do not).
  const NormalizedText normalized(out, text);
  if (normalized.failed()) return;
  text = normalized.view();
  out_text(out, "<![CDATA[");
  // Each "]]>" is closed after "]]" and reopened before its '>'.
  write_broken_at(out, text, "]]>", 2, "]]><![CDATA[");
  out_text(out, "]]>");
}
