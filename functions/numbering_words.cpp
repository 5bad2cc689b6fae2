// English cardinal and ordinal words for numbering.
#include <cstring>

#include "functions/number_format.h"
#include "functions/numbering.h"

namespace {

// Appends a 64-bit number to a text buffer as English words, optionally as an ordinal. The number
// is split from the largest scale down into groups below a thousand, each spelled by words999 and
// followed by its scale name. The ordinal step then rewrites just the last word written.
struct Scale {
  uint64_t value;
  const char *name;
};

// Descending order, each value a thousand times the next, keeps every quotient n / value below
// 1000; for quintillion it is at most 18.
constexpr Scale kScales[] = {{1000000000000000000ULL, " quintillion"},
                             {1000000000000000ULL, " quadrillion"},
                             {1000000000000ULL, " trillion"},
                             {1000000000ULL, " billion"},
                             {1000000ULL, " million"},
                             {1000ULL, " thousand"}};

struct Ordinal {
  const char *cardinal;
  const char *ordinal;
};

constexpr Ordinal kIrregular[] = {{"one", "first"}, {"two", "second"}, {"three", "third"}, {"five", "fifth"},
                                  {"eight", "eighth"}, {"nine", "ninth"}, {"twelve", "twelfth"}};

// Rewrites the last word of buffer[0, length) into its ordinal form.
void make_ordinal(TextBuffer *out, size_t start) {
  size_t end = out->length;
  // The scan stops at start, so text already in the buffer stays untouched; "twenty-one" changes
  // only its "one", giving "twenty-first".
  size_t word = end;
  while (word > start && out->data[word - 1] != ' ' && out->data[word - 1] != '-') --word;
  char last[24] = {};
  size_t n = end - word;
  if (n >= sizeof last) return;
  std::memcpy(last, out->data + word, n);
  for (const Ordinal &o : kIrregular)
    if (std::strcmp(last, o.cardinal) == 0) {
      out->length = word;
      text_buffer_put(out, o.ordinal);
      return;
    }
  // "twenty" loses its y and becomes "twentieth".
  if (n > 0 && last[n - 1] == 'y') {
    out->length = end - 1;
    text_buffer_put(out, "ieth");
    return;
  }
  text_buffer_put(out, "th");
}

}  // namespace

void numbering_english_words(TextBuffer *out, uint64_t n, bool ordinal) {
  size_t start = out->length;
  if (n == 0) {
    text_buffer_put(out, "zero");
  } else {
    bool first = true;
    for (const Scale &s : kScales) {
      // A zero group is skipped with its name: 1000005 gives "one million five".
      if (n < s.value) continue;
      char buffer[80];
      size_t length = words999(buffer, 0, static_cast<unsigned>(n / s.value));
      if (!first) text_buffer_put_char(out, ' ');
      text_buffer_put(out, buffer, length);
      text_buffer_put(out, s.name);
      first = false;
      n %= s.value;
    }
    if (n > 0) {
      char buffer[80];
      size_t length = words999(buffer, 0, static_cast<unsigned>(n));
      if (!first) text_buffer_put_char(out, ' ');
      text_buffer_put(out, buffer, length);
    }
  }
  if (ordinal && !out->failed) make_ordinal(out, start);
}
