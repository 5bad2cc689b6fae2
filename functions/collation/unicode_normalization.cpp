// The normalization forms as Unicode Standard Annex #15 defines them: full
// decomposition (canonical, or compatibility for the K forms), canonical
// ordering of combining marks, then canonical composition for NFC and NFKC.
#include "functions/collation/unicode_normalization.h"

#include "core/text/char_reference.h"
#include "core/memory/growable_array.h"
#include "functions/support/text_algorithms.h"
#include "functions/support/text_buffer.h"
#include "functions/collation/unicode_normalization_tables.h"

namespace {

using namespace unicode_tables;

// Hangul syllables: L V (T) jamo sequences by arithmetic.
constexpr uint32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
// kTBase lies one below the first trailing jamo, so a trailing index of 0 means a syllable without
// one, and kTCount counts that case too.
constexpr uint32_t kLCount = 19, kVCount = 21, kTCount = 28;
// 21 * 28 gives 588 syllables for each leading jamo and 19 * 588 gives 11172 in all, so the last
// one is 0xD7A3.
constexpr uint32_t kNCount = kVCount * kTCount, kSCount = kLCount * kNCount;

using CodePoints = qv::GrowableArray<uint32_t, 64>;

// The entry of a sorted decomposition table covering cp, or NULL.
const Decomposition *find_decomposition(const Decomposition *table, size_t count, uint32_t cp) {
  // The search ends with low at the first entry that starts after cp, so the one before it is the
  // only entry that can cover cp.
  size_t low = 0, high = count;
  while (low < high) {
    size_t mid = low + (high - low) / 2;
    if (table[mid].first <= cp)
      low = mid + 1;
    else
      high = mid;
  }
  if (low == 0) return nullptr;
  const Decomposition *entry = &table[low - 1];
  // entry->first is at most cp here, so the unsigned subtraction cannot wrap; the test rejects a
  // cp in the gap between two entries.
  return cp - entry->first < entry->count ? entry : nullptr;
}

// Returns false only when a push fails. The tables hold full decompositions, so what is pushed is
// not decomposed again.
bool push_decomposed(CodePoints &out, uint32_t cp, bool compatibility) {
  if (cp >= kSBase && cp < kSBase + kSCount) {
    // For 0xD55C the index is 10588: 10588 / 588 = 18 gives 0x1112, the remainder 4 / 28 = 0 gives
    // 0x1161, and 10588 % 28 = 4 gives 0x11AB.
    uint32_t index = cp - kSBase;
    if (!out.push(kLBase + index / kNCount) || !out.push(kVBase + index % kNCount / kTCount)) return false;
    return index % kTCount == 0 || out.push(kTBase + index % kTCount);
  }
  const Decomposition *entry = nullptr;
  // The compatibility table lists only what differs from the canonical one, so it is asked first
  // and a miss falls through to the canonical table.
  if (compatibility) entry = find_decomposition(kCompatibilityDecompositions, kCompatibilityDecompositionsCount, cp);
  if (entry == nullptr) entry = find_decomposition(kCanonicalDecompositions, kCanonicalDecompositionsCount, cp);
  if (entry == nullptr) return out.push(cp);
  // A run stores a single pool value for its first code point; the distance of cp from the start
  // of the run is added to it.
  if (entry->count > 1) return out.push(kDecompositionPool[entry->offset] + (cp - entry->first));
  for (size_t i = 0; i < entry->length; ++i)
    if (!out.push(kDecompositionPool[entry->offset + i])) return false;
  return true;
}

// Stable insertion sort of every run of non-starters by combining class.
void order_marks(CodePoints &cps) {
  for (size_t i = 1; i < cps.size(); ++i) {
    uint32_t cp = cps[i];
    uint8_t klass = unicode_combining_class(cp);
    // Starters stay where they are; moving one would change which marks belong to it.
    if (klass == 0) continue;
    size_t j = i;
    while (j > 0) {
      uint8_t before = unicode_combining_class(cps[j - 1]);
      // Stops at a starter, whose class is 0, and at an equal class, which keeps such marks in
      // their order. Classes 230, 220 become 220, 230.
      if (before <= klass) break;
      cps[j] = cps[j - 1];
      --j;
    }
    cps[j] = cp;
  }
}

// The primary composite of first + second, or 0.
uint32_t compose_pair(uint32_t first, uint32_t second) {
  // Leading 0x1112 with vowel 0x1161 gives (18 * 21 + 0) * 28 = 10584, hence 0xD558.
  if (first >= kLBase && first < kLBase + kLCount && second >= kVBase && second < kVBase + kVCount)
    return kSBase + ((first - kLBase) * kVCount + (second - kVBase)) * kTCount;
  // Only a syllable without a trailing jamo can take one: 0xD558 with 0x11AB gives 0xD558 + 4 =
  // 0xD55C.
  if (first >= kSBase && first < kSBase + kSCount && (first - kSBase) % kTCount == 0 && second > kTBase &&
      second < kTBase + kTCount)
    return first + (second - kTBase);
  // A lower-bound search on the pair, which needs the table sorted by first and then by second.
  size_t low = 0, high = kCompositionCount;
  while (low < high) {
    size_t mid = low + (high - low) / 2;
    const Composition &c = kCompositions[mid];
    if (c.first < first || (c.first == first && c.second < second))
      low = mid + 1;
    else
      high = mid;
  }
  if (low < kCompositionCount && kCompositions[low].first == first && kCompositions[low].second == second)
    return kCompositions[low].composite;
  return 0;
}

// Canonical composition in place: each character joins the last starter
// when nothing between them blocks it.
void compose(CodePoints &cps) {
  if (cps.empty()) return;
  size_t starter = 0;
  // 256 is above any class a uint8_t can hold; it keeps the character right after a leading mark
  // from being joined to it.
  int last_class = unicode_combining_class(cps[0]) == 0 ? 0 : 256;
  size_t kept = 1;
  for (size_t i = 1; i < cps.size(); ++i) {
    uint32_t cp = cps[i];
    int klass = unicode_combining_class(cp);
    uint32_t composite = last_class == 256 ? 0 : compose_pair(cps[starter], cp);
    // A last_class of 0 means cp directly follows the starter. Otherwise the marks kept in between
    // must have a lower class: 230 after 220 may join, 230 after 230 is blocked.
    if (composite != 0 && (last_class < klass || last_class == 0)) {
      // A joined character is dropped, so last_class stays as it was. The letter a with 0x0323
      // becomes 0x1EA1, which 0x0302 then turns into 0x1EAD.
      cps[starter] = composite;
      continue;
    }
    if (klass == 0) starter = kept;
    last_class = klass;
    // kept never passes i, so writing in place does not overwrite a character still to be read.
    cps[kept++] = cp;
  }
  cps.truncate(kept);
}

}  // namespace

uint8_t unicode_combining_class(uint32_t cp) {
  size_t low = 0, high = kCombiningRunCount;
  while (low < high) {
    size_t mid = low + (high - low) / 2;
    if (kCombiningRuns[mid].last < cp)
      low = mid + 1;
    else
      high = mid;
  }
  // The search found the first run ending at or after cp; cp may still lie before that run starts,
  // and then its class is 0.
  return low < kCombiningRunCount && kCombiningRuns[low].first <= cp ? kCombiningRuns[low].klass : 0;
}

char *unicode_normalize(std::string_view text, NormalForm form) {
  const bool compatibility = form == NormalForm::NFKC || form == NormalForm::NFKD;
  CodePoints cps;
  for (size_t i = 0; i < text.size();) {
    size_t bytes = xpath_utf8_char_bytes(text.data() + i);
    // A sequence cut off at the end of the text may announce more bytes than remain; the clamp
    // keeps the read inside the view.
    if (bytes > text.size() - i) bytes = text.size() - i;
    if (!push_decomposed(cps, xpath_utf8_code_point(text.data() + i, bytes), compatibility)) return nullptr;
    i += bytes;
  }
  // Must come before compose, whose blocking test relies on marks standing in class order.
  order_marks(cps);
  if (form == NormalForm::NFC || form == NormalForm::NFKC) compose(cps);
  TextBuffer out{};
  text_buffer_put(&out, "", 0);
  for (size_t i = 0; i < cps.size(); ++i) {
    char utf8[4];
    text_buffer_put(&out, utf8, qv::encode_utf8(cps[i], utf8));
  }
  return text_buffer_take(&out);
}
