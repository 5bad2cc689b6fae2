// Number pictures: format-number's picture rules and formatter, and the
// format tokens of format-integer, over arbitrary values and pictures. A
// picture the rules accept must give a text, and a format token must write
// any magnitude.
//
// Input: a selector byte, then the value text up to the first 0x00 byte,
// then the picture up to the next.
#include <charconv>
#include <cstring>
#include <string>

#include "core/memory/alloc.h"
#include "functions/numbers/number_picture.h"
#include "functions/numbers/numbering.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qvfuzz::TextPair pair = qvfuzz::read_text_pair(data, size);
  const unsigned selector = pair.selector;
  const std::string &value = pair.first;
  const std::string &picture = pair.second;

  double number = 0;
  std::from_chars(value.data(), value.data() + value.size(), number);
  char storage[64];
  NumberDigits digits = number_digits_of(value.c_str(), number, storage);
  bool bad_picture = false;
  unsigned long failures = qv::failed_allocations();
  char *text = number_picture_format(picture, number_picture_default_format(), digits, &bad_picture);
  if (text == nullptr && !bad_picture && qv::failed_allocations() == failures)
    qvfuzz::fail("format-number gave no text", picture);
  qv::rt_free(text);

  NumberingToken token{};
  if (numbering_parse(picture, &token)) {
    std::string magnitude;
    for (char c : value)
      if (c >= '0' && c <= '9' && magnitude.size() < 40) magnitude += c;
    size_t zeros = magnitude.find_first_not_of('0');
    magnitude = zeros == std::string::npos ? "0" : magnitude.substr(zeros);
    TextBuffer out{};
    numbering_write(token, magnitude, static_cast<int32_t>(selector % 8), (selector & 8) != 0, &out);
    if (!out.failed && out.length == 0) qvfuzz::fail("format token wrote nothing", picture);
    text_buffer_free(&out);
  }
  return 0;
}
