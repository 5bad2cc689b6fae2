// The number at the start of a text, read as strtod does in the "C" locale.
#include "xpath/values/number_text.h"
#include "xpath/context/operators.h"

double xpath_leading_number(const char *text) {
  if (text == nullptr) return 0;
  size_t consumed = 0;
  double value = xpath_read_double(text, &consumed);
  return consumed > 0 ? value : 0;
}
