// The adaptive output method's form of one item (Serialization 3.1 §10):
// strings quoted, booleans as true() and false(), doubles in exponent
// form, other typed values as constructor calls, maps as map{k:v,...},
// arrays as [m,...] and sequences inside them as (a,b). Nested maps and
// arrays are walked with an explicit stack, so any depth is written
// without recursion.
#include "functions/json/serialize_adaptive.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"
#include "xpath/values/carrier_fields.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/context/eval_context.h"
#include "xpath/values/pseudo_node.h"
#include "quorvel.h"

namespace {

// Writes one item in adaptive form by walking nested arrays, maps and sequences with a stack of
// frames. adaptive_put_item() decodes a container into a frame, writes its opening text and feeds
// its members back through pending one at a time; whatever is no container goes to
// adaptive_leaf(), which picks the form by carrier letter and type name. Map keys go straight to
// adaptive_leaf(). The helpers return nothing and report trouble through out->failed, which the
// walk tests on each pass. Quoted values double their inner quotation marks, so a"b is written
// "a""b".
void adaptive_quoted(TextBuffer *out, std::string_view value) {
  text_buffer_put_char(out, '"');
  for (char c : value) {
    if (c == '"') text_buffer_put_char(out, '"');
    text_buffer_put_char(out, c);
  }
  text_buffer_put_char(out, '"');
}

// A double's cast text ("1.5", "1.0E10", "-0", "NaN") in exponent form:
// 1.5e0, 1.0e10, -0.0e0; NaN and the infinities as they are.
void adaptive_double(TextBuffer *out, std::string_view text) {
  if (text == "NaN" || text == "INF" || text == "-INF") {
    text_buffer_put(out, text);
    return;
  }
  size_t e = text.find_first_of("Ee");
  if (e != std::string_view::npos) {
    text_buffer_put(out, text.substr(0, e));
    text_buffer_put_char(out, 'e');
    text_buffer_put(out, text.substr(e + 1));
    return;
  }
  // The sign is written and removed first, so that the digit positions below count digits alone;
  // -0 then gives -0.0e0.
  bool negative = !text.empty() && text[0] == '-';
  if (negative) {
    text_buffer_put_char(out, '-');
    text.remove_prefix(1);
  }
  size_t point = text.find('.');
  // Without a point, find() gives npos and the whole text is the integer part.
  std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // All the significant digits in one run, and where the point stood.
  char digits[64];
  size_t n = 0;
  // Digits beyond the array are dropped. The exponent does not suffer, since it comes from the
  // length of whole and not from n.
  for (std::string_view part : {whole, fraction})
    for (char c : part)
      if (n < sizeof digits) digits[n++] = c;
  size_t first = 0;
  while (first < n && digits[first] == '0') ++first;
  if (first == n) {
    text_buffer_put(out, "0.0e0");
    return;
  }
  // The distance from the first significant digit to the point: 1500 has 4 - 0 - 1 = 3 and gives
  // 1.5e3, while 0.001 has 1 - 3 - 1 = -3 and gives 1.0e-3.
  long exponent = static_cast<long>(whole.size()) - static_cast<long>(first) - 1;
  // Trailing zeros go, but the leading digit stays; when it is the only one left, a 0 is written
  // after the point, as in 1.0e3 for 1000.
  size_t last = n;
  while (last > first + 1 && digits[last - 1] == '0') --last;
  text_buffer_put_char(out, digits[first]);
  text_buffer_put_char(out, '.');
  if (last > first + 1)
    text_buffer_put(out, digits + first + 1, last - first - 1);
  else
    text_buffer_put_char(out, '0');
  char exp_text[24] = {'e'};
  // to_chars() writes no closing NUL, so the length is taken from the end pointer.
  char *end = std::to_chars(exp_text + 1, exp_text + sizeof exp_text, exponent).ptr;
  text_buffer_put(out, exp_text, static_cast<size_t>(end - exp_text));
}

void adaptive_node(TextBuffer *out, QuorvelNode *node) {
  if (node->kind == QUORVEL_NODE_ELEMENT || node->kind == QUORVEL_NODE_DOCUMENT) {
    serialize_put_markup(out, node);
    return;
  }
  char *text = get_node_text(node);
  if (text == nullptr) {
    // There is no return value to carry the error; this flag ends the loop of adaptive_put_item()
    // and makes it return false.
    out->failed = 1;
    return;
  }
  // An attribute without a name falls through to the last branch, which writes its text alone.
  if (node->kind == QUORVEL_NODE_ATTRIBUTE && as_attribute_node(node)->name != nullptr) {
    text_buffer_put(out, as_attribute_node(node)->name);
    text_buffer_put(out, "=");
    adaptive_quoted(out, text);
  } else if (node->kind == QUORVEL_NODE_COMMENT) {
    text_buffer_put(out, "<!--");
    text_buffer_put(out, text);
    text_buffer_put(out, "-->");
  } else {
    text_buffer_put(out, text);
  }
  qv::rt_free(text);
}

// One item that is neither a map, an array nor a sequence.
void adaptive_leaf(XPathEvalContext *ctx, TextBuffer *out, const char *item, QuorvelNode *node) {
  // A node handed in by the caller takes precedence over the item text, which is looked up only
  // when it has the exact length of a reference.
  if (node == nullptr && carrier_letter(item) == kCarrierNodeRef && std::strlen(item) == kCarrierNodeRefLength)
    node = xpath_carrier_node_of(ctx->document, item);
  if (node != nullptr) {
    adaptive_node(out, node);
    return;
  }
  if (carrier_letter(item) == kCarrierNodeRef) {
    // A node of no document at hand: named, never shown as its reference.
    text_buffer_put(out, "(:node:)");
    return;
  }
  if (carrier_is_function(item)) {
    // With this mark the rest of the item is written as it stands; other function items get a
    // fixed text.
    if (item[2] == 'R')
      text_buffer_put(out, item + 3);
    else
      text_buffer_put(out, "(anonymous-function)");
    return;
  }
  if (carrier_letter(item) == kCarrierAttribute) {
    // A constructed attribute: "name" 0x01 "value".
    const char *sep = std::strchr(item + 2, kCarrierKeyEnd);
    // Without the separator the item goes on to the type-name branches below.
    if (sep != nullptr) {
      text_buffer_put(out, item + 2, static_cast<size_t>(sep - (item + 2)));
      text_buffer_put_char(out, '=');
      adaptive_quoted(out, sep + 1);
      return;
    }
  }
  // The whole text is compared, ahead of the type lookup, because the empty sequence shares its
  // letter with dates.
  if (std::strcmp(item, kCarrierEmptySequence.data()) == 0) {
    text_buffer_put(out, "()");
    return;
  }
  const char *value = carrier_text_value(item);
  const char *type = xq_carrier_type_name(item);
  // A missing type name becomes an empty one, which writes the value bare, without quotation
  // marks.
  std::string_view name = type != nullptr ? type : "";
  if (name.empty()) {
    text_buffer_put(out, value);
  } else if (name == "xs:string" || name == "xs:untypedAtomic" || name == "xs:anyURI") {
    adaptive_quoted(out, value);
  } else if (name == "xs:boolean") {
    text_buffer_put(out, value[0] == 't' ? "true()" : "false()");
  } else if (name == "xs:double") {
    adaptive_double(out, value);
  } else if (name == "xs:integer" || name == "xs:decimal") {
    text_buffer_put(out, value);
  } else if (name == "xs:QName") {
    // "uri\x01prefix:local" or a bare lexical name.
    const char *sep = std::strchr(item + 2, kCarrierKeyEnd);
    const char *colon = std::strchr(value, ':');
    // With the URI u and the value p:local this gives Q{u}local: the prefix is dropped. Without a
    // separator the braces stay empty.
    text_buffer_put(out, "Q{");
    if (sep != nullptr) text_buffer_put(out, item + 2, static_cast<size_t>(sep - (item + 2)));
    text_buffer_put(out, "}");
    text_buffer_put(out, colon != nullptr ? colon + 1 : value);
  } else {
    // The remaining types become constructor calls: the type xs:duration with the value P1D gives
    // xs:duration("P1D").
    text_buffer_put(out, name);
    text_buffer_put_char(out, '(');
    adaptive_quoted(out, value);
    text_buffer_put_char(out, ')');
  }
}

// An open map, array or sequence: its decoded fields and the next one.
struct AdaptiveFrame {
  // NULL except for a map, where keys[i] belongs to values[i]. The frame owns both arrays and
  // their texts.
  char **keys;
  char **values;
  size_t count;
  size_t next;
  char closer;
};

// The key count is passed as 0 when there are no keys, as for arrays and sequences.
void release_frame(AdaptiveFrame *o) {
  free_items(o->keys, o->keys != nullptr ? o->count : 0);
  free_items(o->values, o->count);
}

}  // namespace

// For a map from "a" to the array 1, 2, the first pass writes map{"a": and leaves the array in
// pending. The next pushes a second frame and writes [1, later ones add ,2 and ], and the map's
// frame then writes its brace. Returns false on failure, when out may hold part of the text.
bool adaptive_put_item(XPathEvalContext *ctx, TextBuffer *out, const char *item, QuorvelNode *node) {
  qv::GrowableArray<AdaptiveFrame, 8> open;
  const char *pending = item;
  bool ok = true;
  while (ok && !out->failed) {
    if (pending != nullptr) {
      const char *value = pending;
      pending = nullptr;
      AdaptiveFrame o{};
      // Stays -1 for a leaf; a decoder gives 1 for success and 0 for failure.
      int decoded = -1;
      // The array test must come before the map test: an array can pass both, as
      // json_serialize_item() shows by telling arrays apart inside its map branch.
      if (node == nullptr && xpath_carrier_is_array(value)) {
        decoded = xpath_carrier_array_members(value, &o.values, &o.count);
        text_buffer_put_char(out, '[');
        o.closer = ']';
      } else if (node == nullptr && xpath_carrier_is_map(value)) {
        decoded = xpath_carrier_map_entries(value, &o.keys, &o.values, &o.count);
        text_buffer_put(out, "map{");
        o.closer = '}';
      } else if (node == nullptr && xpath_carrier_is_sequence(value)) {
        decoded = xpath_carrier_sequence_items(value, &o.values, &o.count);
        text_buffer_put_char(out, '(');
        o.closer = ')';
      } else {
        adaptive_leaf(ctx, out, value, node);
      }
      // The node belongs to the outermost item; left set, it would be written again in place of
      // each member.
      node = nullptr;
      if (decoded == 0 || (decoded == 1 && !open.push(o))) {
        // The frame did not get onto the stack, so the cleanup loop at the end would miss it.
        if (decoded == 1) release_frame(&o);
        ok = false;
        break;
      }
    }
    if (open.size() == 0) break;
    // Fetched anew on each pass, because a push may move the frames.
    AdaptiveFrame &top = open.back();
    if (top.next == top.count) {
      text_buffer_put_char(out, top.closer);
      release_frame(&top);
      open.pop();
      continue;
    }
    if (top.next > 0) text_buffer_put_char(out, ',');
    if (top.keys != nullptr) {
      adaptive_leaf(ctx, out, top.keys[top.next], nullptr);
      text_buffer_put_char(out, ':');
    }
    // next advances before the member is written, so the frame resumes at the following one. The
    // text stays owned by this frame, which is released only after the member is finished.
    pending = top.values[top.next++];
  }
  // Frames are still open here only when the walk stopped early; their decoded fields are freed
  // now.
  while (open.size() > 0) {
    release_frame(&open.back());
    open.pop();
  }
  return ok && !out->failed;
}
