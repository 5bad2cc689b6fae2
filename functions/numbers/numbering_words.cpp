// English cardinal and ordinal words for numbering.
#include <charconv>
#include <cstring>

#include "functions/numbers/number_format.h"
#include "functions/numbers/numbering.h"

namespace {

// The names of the powers of a thousand (short scale), from 10^3 on.
constexpr const char *kScaleNames[] = {
    " thousand",       " million",      " billion",           " trillion",      " quadrillion",
    " quintillion",    " sextillion",   " septillion",        " octillion",     " nonillion",
    " decillion",      " undecillion",  " duodecillion",      " tredecillion",  " quattuordecillion",
    " quindecillion",  " sexdecillion", " septendecillion",   " octodecillion", " novemdecillion",
    " vigintillion"};

struct Ordinal {
  const char *cardinal;
  const char *ordinal;
};

// Words outside this table follow the two rules at the end of make_ordinal: "twenty" gives
// "twentieth", "four" gives "fourth".
constexpr Ordinal kIrregular[] = {{"one", "first"}, {"two", "second"}, {"three", "third"}, {"five", "fifth"},
                                  {"eight", "eighth"}, {"nine", "ninth"}, {"twelve", "twelfth"}};

// Rewrites the last word of buffer[0, length) into its ordinal form.
void make_ordinal(TextBuffer *out, size_t start) {
  size_t end = out->length;
  // `start` keeps the search inside this number. "twenty-one" yields the word "one", hence
  // "twenty-first".
  size_t word = end;
  while (word > start && out->data[word - 1] != ' ' && out->data[word - 1] != '-') --word;
  char last[24] = {};
  size_t n = end - word;
  // The copy needs a terminating zero for strcmp, so a word that fills the array is left in its
  // cardinal form.
  if (n >= sizeof last) return;
  std::memcpy(last, out->data + word, n);
  for (const Ordinal &o : kIrregular)
    if (std::strcmp(last, o.cardinal) == 0) {
      // Cutting the length back drops the cardinal, and the ordinal is written in its place.
      out->length = word;
      text_buffer_put(out, o.ordinal);
      return;
    }
  if (n > 0 && last[n - 1] == 'y') {
    out->length = end - 1;
    text_buffer_put(out, "ieth");
    return;
  }
  text_buffer_put(out, "th");
}

// Words for 1 to 999 in the British form: "and" after the hundreds, tens
// and units apart unless `hyphen` (an ordinal's last pair).
void british_words999(TextBuffer *out, unsigned n, bool hyphen) {
  // n must not be 0; the caller skips empty groups. 121 gives "one hundred", " and ", "twenty
  // one".
  char buffer[80];
  if (n >= 100) {
    text_buffer_put(out, buffer, words999(buffer, 0, n / 100));
    text_buffer_put(out, " hundred");
    n %= 100;
    // An exact hundred ends here, before the "and".
    if (n == 0) return;
    text_buffer_put(out, " and ");
  }
  const size_t written = words999(buffer, 0, n);
  if (!hyphen)
    for (size_t i = 0; i < written; ++i)
      if (buffer[i] == '-') buffer[i] = ' ';
  text_buffer_put(out, buffer, written);
}

}  // namespace

// `at` must be the start of a word, as the character before it is not looked at, and at most
// text.size(), beyond which substr throws.
bool numbering_word_is_and(std::string_view text, size_t at) {
  return text.substr(at, 3) == "and" && (at + 3 == text.size() || text[at + 3] == ' ');
}

bool numbering_english_words_text(TextBuffer *out, std::string_view magnitude, bool ordinal, EnglishWords style) {
  while (magnitude.size() > 1 && magnitude.front() == '0') magnitude.remove_prefix(1);
  // The 21 scale names and the unnamed lowest group make 22 groups, or 66 digits.
  constexpr size_t kGroups = sizeof kScaleNames / sizeof kScaleNames[0] + 1;
  if (magnitude.empty() || magnitude.size() > kGroups * 3) return false;
  // Checked before the first write, so a false result leaves the buffer unchanged.
  for (char c : magnitude)
    if (c < '0' || c > '9') return false;
  const size_t start = out->length;
  if (magnitude == "0") {
    text_buffer_put(out, "zero");
  } else {
    bool first = true;
    // Groups of three digits, the highest (perhaps shorter) first.
    size_t groups = (magnitude.size() + 2) / 3, at = 0;
    for (size_t group = groups; group-- > 0;) {
      // Only the highest group can be short: 1234567 is read as 1, 234, 567, with lengths 7 - 0 -
      // 6 = 1, 7 - 1 - 3 = 3 and 7 - 4 - 0 = 3.
      const size_t length = magnitude.size() - at - group * 3;
      unsigned value = 0;
      for (size_t i = 0; i < length; ++i) value = value * 10 + static_cast<unsigned>(magnitude[at + i] - '0');
      // Moved on before the zero test, so that a skipped group still uses up its digits: 1000001
      // gives "one million one".
      at += length;
      if (value == 0) continue;
      if (style == EnglishWords::British) {
        // A last group below a hundred after higher ones follows "and".
        if (!first) text_buffer_put(out, group == 0 && value < 100 ? " and " : " ");
        // Only the lowest group of an ordinal keeps its hyphen: 21021 becomes "twenty one thousand
        // and twenty-first".
        british_words999(out, value, ordinal && group == 0);
        if (group > 0) text_buffer_put(out, kScaleNames[group - 1]);
        first = false;
        continue;
      }
      char buffer[80];
      const size_t written = words999(buffer, 0, value);
      if (!first) text_buffer_put_char(out, ' ');
      text_buffer_put(out, buffer, written);
      if (group > 0) text_buffer_put(out, kScaleNames[group - 1]);
      first = false;
    }
  }
  // Runs once over the finished text, so a scale name can take the ending too: "one millionth".
  if (ordinal && !out->failed) make_ordinal(out, start);
  return true;
}

void numbering_english_words(TextBuffer *out, uint64_t n, bool ordinal, EnglishWords style) {
  // The largest 64-bit value has 20 digits, so the conversion fits and the call below accepts its
  // length.
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, n);
  numbering_english_words_text(out, std::string_view(digits, static_cast<size_t>(written.ptr - digits)), ordinal,
                               style);
}
