// Byte-set tables of the class escapes and block names, built at compile
// time from byte ranges.
#include "schema/regex/regex_byte_sets.h"

#include <cstring>

namespace qv {
namespace {

struct ByteRange {
  unsigned char first;
  unsigned char last;
};

template <size_t N>
constexpr RegexByteSet set_of(const ByteRange (&ranges)[N]) {
  RegexByteSet set{};
  for (const ByteRange &range : ranges) {
    for (unsigned b = range.first; b <= range.last; ++b) {
      set.bits[b >> 3] = static_cast<uint8_t>(set.bits[b >> 3] | (1u << (b & 7)));
    }
  }
  return set;
}

constexpr ByteRange kDigit[] = {{'0', '9'}};
// Space and the five control bytes tab, line feed, vertical tab, form feed,
// carriage return.
constexpr ByteRange kSpace[] = {{0x20, 0x20}, {0x09, 0x0D}};
constexpr ByteRange kWord[] = {{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}};
// Name-start and name bytes: every byte from 0x80 up passes, so names with
// non-ASCII letters pass byte by byte.
constexpr ByteRange kNameStart[] = {{':', ':'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}, {0x80, 0xFF}};
constexpr ByteRange kName[] = {{'-', '.'}, {'0', ':'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}, {0x80, 0xFF}};
constexpr ByteRange kControl[] = {{0x00, 0x1F}, {0x7F, 0x9F}};
constexpr ByteRange kBasicLatin[] = {{0x00, 0x7F}};
constexpr ByteRange kLatin1Supplement[] = {{0x80, 0xFF}};

constexpr RegexByteSet kDigitSet = set_of(kDigit);
constexpr RegexByteSet kSpaceSet = set_of(kSpace);
constexpr RegexByteSet kWordSet = set_of(kWord);
constexpr RegexByteSet kNameStartSet = set_of(kNameStart);
constexpr RegexByteSet kNameSet = set_of(kName);
constexpr RegexByteSet kControlSet = set_of(kControl);
constexpr RegexByteSet kBasicLatinSet = set_of(kBasicLatin);
constexpr RegexByteSet kLatin1SupplementSet = set_of(kLatin1Supplement);

struct NamedSet {
  const char *name;
  const RegexByteSet *set;
};
constexpr NamedSet kBlocks[] = {
    {"Cc", &kControlSet},
    {"IsBasicLatin", &kBasicLatinSet},
    {"IsLatin-1Supplement", &kLatin1SupplementSet},
};

}  // namespace

const RegexByteSet *regex_escape_set(char letter) {
  switch (letter) {
    case 'c': return &kNameSet;
    case 'd': return &kDigitSet;
    case 'i': return &kNameStartSet;
    case 's': return &kSpaceSet;
    case 'w': return &kWordSet;
    default: return nullptr;
  }
}

const RegexByteSet *regex_block_set(const char *name, unsigned long length) {
  for (const NamedSet &block : kBlocks) {
    if (std::strlen(block.name) == length && std::memcmp(block.name, name, length) == 0) return block.set;
  }
  return nullptr;
}

}  // namespace qv
