// Test helper: a bytecode program as one line of opcode names with their
// operands, e.g. "CTX CHILD_NAME(a) END"; string operands are shown as
// text, node constants as "#", an absent operand as "-".
#pragma once

#include <cstring>
#include <string>

#include "xpath/vm/bytecode_format.h"

namespace bctest {

// The letters follow the order of the operand bytes after the opcode: w and n take two bytes, b
// one, d the size of a double. A wrong string makes listing() lose its place and misread
// everything after it.
struct OpInfo {
  const char *name;
  const char *operands;  // w: word constant, n: word number, b: byte, d: double
};

// Indexed by opcode.
inline constexpr OpInfo kOps[] = {
    {"NOP", ""}, {"PUSH_NUMBER", "w"}, {"PUSH_STRING", "w"}, {"PUSH_BOOLEAN", "b"}, {"PUSH_ROOT", ""},
    {"CTX", ""}, {"STEP", "w"}, {"CHILD_NAME", "w"}, {"CHILD_ANY", ""}, {"CHILD_NAME_NTH", "wn"},
    {"ALL_NODES", ""}, {"ALL_ELEMENTS", ""}, {"ATTRIBUTE_NAME", "w"}, {"ATTRIBUTE_ANY", ""},
    {"SELF_NAME", "w"}, {"SELF_ANY", ""}, {"PARENT_NAME", "w"}, {"PARENT_ANY", ""},
    {"DESCENDANT_NAME", "w"}, {"DESCENDANT_ANY", ""}, {"DESCENDANT_OR_SELF_NAME", "w"},
    {"DESCENDANT_OR_SELF_ANY", ""}, {"DESCENDANT_NAME_ATTR", "www"}, {"ABS_DESCENDANT_NAME_ATTR", "www"},
    {"ABS_DESCENDANT_NAME_ATTR_VAR", "www"}, {"DESCENDANT_ANY_HAS_ATTR", "w"}, {"DESCENDANT_ANY_ATTR_EQ", "ww"},
    {"DESCENDANT_OR_SELF_ANY_HAS_ATTR", "w"}, {"DESCENDANT_OR_SELF_ANY_ATTR_EQ", "ww"}, {"ABS_CHILD_NAME", "w"},
    {"ABS_CHILD_ANY", ""}, {"ABS_DESCENDANT_NAME", "w"}, {"ABS_DESCENDANT_ANY", ""},
    {"ABS_DESCENDANT_OR_SELF_NAME", "w"}, {"ABS_DESCENDANT_OR_SELF_ANY", ""}, {"ABS_NODE_TYPE", "ww"},
    {"COUNT", ""}, {"STRING", ""}, {"NUMBER", ""}, {"BOOLEAN", ""}, {"NAME", ""}, {"LOCAL_NAME", ""},
    {"NAMESPACE_URI", ""}, {"SUM", ""}, {"POSITION", ""}, {"LAST", ""}, {"TRUE", ""}, {"FALSE", ""}, {"NOT", ""},
    {"FILTER_HAS_ATTR", "w"}, {"FILTER_ATTR_EQ", "ww"}, {"FILTER_NTH", "b"}, {"FILTER_CHILD_COMPARE", "bwd"},
    {"OPERATOR", "b"}, {"CALL", "w"}, {"EVAL_NODE", "w"}, {"ANCESTOR_NAME", "w"},
    {"ANCESTOR_ANY", ""}, {"ANCESTOR_OR_SELF_NAME", "w"}, {"ANCESTOR_OR_SELF_ANY", ""}, {"END", ""},
};
// listing() indexes kOps by the opcode byte, so raising kXPathLastOpcode without adding a row
// stops the build. Only the number of rows is checked: two rows in the wrong order still compile
// and swap their names.
static_assert(sizeof kOps / sizeof kOps[0] == kXPathLastOpcode + 1);

// Whole values lose their fraction, so 3.0 gives "3"; others get the six decimals of
// std::to_string, so 2.5 gives "2.500000", and expected listings must be spelled that way.
inline std::string number_text(double value) {
  if (value == static_cast<double>(static_cast<long long>(value))) return std::to_string(static_cast<long long>(value));
  return std::to_string(value);
}

// Decodes in one pass: each opcode byte selects its row, whose letters tell how far pc moves. A
// program of length 0 gives an empty string.
inline std::string listing(const XPathProgram *program) {
  if (program == nullptr) return "<null>";
  std::string out;
  uint64_t pc = 0;
  // Words are stored high byte first: 0x01 0x02 reads as 258.
  auto word = [&] {
    uint16_t w = static_cast<uint16_t>(program->code[pc] << 8 | program->code[pc + 1]);
    pc += 2;
    return w;
  };
  while (pc < program->length) {
    uint8_t op = program->code[pc++];
    // Without a row the operand length is unknown, so decoding stops here and the text so far is
    // kept.
    if (op > kXPathLastOpcode) return out + " <bad opcode>";
    if (!out.empty()) out += ' ';
    out += kOps[op].name;
    const char *operands = kOps[op].operands;
    if (*operands == '\0') continue;
    out += '(';
    for (const char *o = operands; *o; ++o) {
      if (o != operands) out += ',';
      if (*o == 'b') {
        out += std::to_string(program->code[pc++]);
      } else if (*o == 'd') {
        double d;
        // Copied out because the operand may sit at an unaligned offset; its bytes are in the
        // host's order, unlike the words.
        std::memcpy(&d, program->code + pc, sizeof d);
        pc += sizeof d;
        out += number_text(d);
      } else if (*o == 'n') {
        out += std::to_string(word());
      } else {
        uint16_t index = word();
        if (index == kXPathNoOperand) {
          out += '-';
        } else if (index >= program->constant_count) {
          out += "<bad index>";
        } else {
          const XPathConstant &c = program->constants[index];
          if (c.kind == XPATH_CONST_STRING) out += c.payload.string;
          if (c.kind == XPATH_CONST_NUMBER) out += number_text(c.payload.number);
          if (c.kind == XPATH_CONST_NODE) out += '#';
        }
      }
    }
    out += ')';
  }
  return out;
}

}  // namespace bctest
