// Binary value comparisons (binary_compare.h).
#include "xpath/values/binary_compare.h"

#include <cstring>
#include <string_view>

#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/node_array.h"
#include "xpath/context/operators.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"

namespace {

// Decides a comparison in which an operand is a single binary value, working on the decoded octets
// rather than the written text. binary_compare classifies both operands; classify also hands back
// the text that Octets decodes one octet at a time. compare_octets walks two such readers in step
// to an order of -1, 0 or 1, and holds turns that order into the answer for the operator. Operands
// the code does not decide on give false, with *out NULL.
enum class Operand { Hex, Base64, String, Other };

// The kind of a comparison operand and, for a binary or string value, its
// lexical form.
Operand classify(const QuorvelXPathResult *r, const char **text) {
  *text = nullptr;
  if (r->kind == QUORVEL_XPATH_STRING) {
    *text = r->value.string ? r->value.string : "";
    // A string result without a type name counts as xs:string. Another named type, such as
    // xs:anyURI, becomes Other and so does not raise the type error below.
    std::string_view type = r->type_name ? r->type_name : "xs:string";
    if (type == "xs:hexBinary") return Operand::Hex;
    if (type == "xs:base64Binary") return Operand::Base64;
    return type == "xs:string" ? Operand::String : Operand::Other;
  }
  if (r->kind != QUORVEL_XPATH_NODESET || r->value.nodes == nullptr || r->value.nodes->count != 1)
    return Operand::Other;
  const QuorvelNode *item = r->value.nodes->items[0];
  if (item->kind != QUORVEL_NODE_ITEM) return Operand::Other;
  const char *carrier = as_carrier(item)->text;
  char letter = carrier_letter(carrier);
  *text = carrier_text_value(carrier ? carrier : "");
  if (letter == kCarrierHexBinary) return Operand::Hex;
  if (letter == kCarrierBase64Binary) return Operand::Base64;
  // A plain or otherwise typed item ends here with *text already set; binary_compare reads the
  // text only when both kinds are binary.
  return Operand::Other;
}

// The value of a digit of either form, -1 for any other character.
int digit_in(std::string_view digits, char c) {
  size_t at = c != '\0' ? digits.find(c) : std::string_view::npos;
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}
// Setting bit 0x20 folds upper case to lower and leaves '0' to '9' as they are, so "0A" and "0a"
// give the same octet.
int hex_digit(char c) { return digit_in("0123456789abcdef", static_cast<char>(c | 0x20)); }
int base64_digit(char c) { return digit_in("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", c); }

// Reads the octets of a binary lexical form one at a time.
class Octets {
 public:
  Octets(const char *text, bool hex) : p_(text), hex_(hex) {}

  // The next octet, or -1 at the end.
  int next() {
    if (hex_) {
      while (*p_ != '\0') {
        int hi = hex_digit(p_[0]), lo = hi < 0 ? -1 : hex_digit(p_[1]);
        // Without a full pair the reader moves one character and tries again. The terminating NUL
        // is no digit, so a lone last digit never carries p_ past the end.
        p_ += lo < 0 ? 1 : 2;
        if (lo >= 0) return hi * 16 + lo;
      }
      return -1;
    }
    while (bits_ < 8) {
      while (*p_ != '\0' && base64_digit(*p_) < 0) ++p_;  // white space and padding
      if (*p_ == '\0') return -1;
      // Each digit adds six bits below those left over. For "TWFu", T is 19 and W is 22: acc_
      // becomes 1238 with 12 bits, the octet is 1238 >> 4 = 77, and 4 bits stay for the next call.
      // Old high bits may shift out, as the mask reads only the octet due.
      acc_ = (acc_ << 6) | static_cast<unsigned>(base64_digit(*p_++));
      bits_ += 6;
    }
    bits_ -= 8;
    return static_cast<int>((acc_ >> bits_) & 0xFF);
  }

 private:
  const char *p_;
  bool hex_;
  unsigned acc_ = 0;
  int bits_ = 0;
};

int compare_octets(const char *a, const char *b, bool hex) {
  Octets x(a, hex), y(b, hex);
  for (;;) {
    int p = x.next(), q = y.next();
    // The end is -1, below any octet, so a prefix sorts first: "0A" against "0A00" compares 10
    // with 10, then -1 with 0, and gives -1.
    if (p != q) return p < q ? -1 : 1;
    if (p < 0) return 0;
  }
}

// Whether a comparison holds for an order of -1, 0 or 1, by operator from
// eq to ge.
bool holds(XPathOperatorKind code, int order) {
  // Rows follow the operator codes from eq to ge, columns the orders -1, 0 and 1. For le with
  // order 0 the cell is row 3, column 1: true. The range check in binary_compare keeps the row
  // within the table.
  constexpr bool kTable[6][3] = {{false, true, false}, {true, false, true}, {true, false, false},
                                 {true, true, false},  {false, false, true}, {false, true, true}};
  return kTable[code - XPATH_OP_EQ][order + 1];
}

}  // namespace

bool binary_compare(XPathEvalContext *ctx, XPathOperatorKind code, const QuorvelXPathResult *left,
                    const QuorvelXPathResult *right, QuorvelXPathResult **out) {
  *out = nullptr;
  if (code < XPATH_OP_EQ || code > XPATH_OP_GE) return false;
  const char *a = nullptr, *b = nullptr;
  Operand ka = classify(left, &a), kb = classify(right, &b);
  bool binary_a = ka == Operand::Hex || ka == Operand::Base64;
  bool binary_b = kb == Operand::Hex || kb == Operand::Base64;
  if (!binary_a && !binary_b) return false;
  if (binary_a && binary_b && ka == kb) {
    *out = xpath_boolean_result(holds(code, compare_octets(a, b, ka == Operand::Hex)));
    return true;
  }
  if ((binary_a && binary_b) || ka == Operand::String || kb == Operand::String) {
    xpath_context_error(ctx, "XPTY0004: a binary value compares only with a binary value of its own type");
    std::memcpy(ctx->error_code, "XPTY0004", 9);
    return true;
  }
  // One side is binary and the other is neither binary nor xs:string; the caller has to settle it.
  return false;
}
