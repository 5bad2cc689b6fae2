// xml-to-json: the XML representation of JSON (map, array, string, number,
// boolean and null elements in the functions namespace) written as JSON
// text. The tree is walked with a heap stack of open containers; anything
// outside the representation fails with FOJS0006, a bad escape in an
// escaped string or key with FOJS0007.
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"
#include "functions/items/carrier_helpers.h"
#include "functions/support/handler_support.h"
#include "functions/json/json_functions.h"
#include "functions/json/json_options.h"
#include "functions/json/json_pull.h"
#include "functions/json/json_text.h"
#include "functions/support/library_functions.h"
#include "functions/support/text_algorithms.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/number_text.h"
#include "quorvel.h"

namespace {

// Checks an XML tree against the JSON representation and writes it as JSON text in a single pass.
// The handler reads its arguments, outermost_element finds the element to start from, and
// write_json walks the tree, calling check_attributes for each element and write_leaf for those
// that aren't containers. They share one Writer, which holds the output buffer and reports errors;
// its fail always returns false, so a check can report and return at once. Text is written before
// the whole tree has been checked, so the buffer is of use only if write_json returns true.
constexpr std::string_view kFunctionsNamespace = "http://www.w3.org/2005/xpath-functions";

// Other stands for any element outside the representation, and write_json fails on it.
enum class Kind { Map, Array, String, Number, Boolean, Null, Other };

Kind kind_of(QuorvelElement *e) {
  const char *local = nullptr, *prefix = nullptr, *uri = nullptr;
  quorvel_element_expanded_name(e, &local, &prefix, &uri);
  // The nulls are ruled out before the comparison. The prefix plays no part, so only the namespace
  // and the local name decide.
  if (local == nullptr || uri == nullptr || kFunctionsNamespace != uri) return Kind::Other;
  constexpr struct {
    std::string_view name;
    Kind kind;
  } kKinds[] = {{"map", Kind::Map},         {"array", Kind::Array},     {"string", Kind::String},
                {"number", Kind::Number},   {"boolean", Kind::Boolean}, {"null", Kind::Null}};
  for (const auto &k : kKinds)
    if (k.name == local) return k.kind;
  return Kind::Other;
}

// The result is a view into the same text and need not end at its terminating zero, so callers
// must use its length.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && xpath_is_space(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && xpath_is_space(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// An xs:boolean lexical form: 1 true, 0 false, -1 neither.
int boolean_of(std::string_view text) {
  text = trimmed(text);
  if (text == "true" || text == "1") return 1;
  if (text == "false" || text == "0") return 0;
  return -1;
}

// A finite xs:double lexical form.
bool finite_double(std::string_view s) {
  s = trimmed(s);
  // `digits` counts the digits on both sides of the point together. For "-1.5e3" it reaches 2 and
  // the exponent is then read separately.
  size_t i = 0, digits = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  // At least one digit is needed, on either side of the point: "5." and ".5" pass, "." fails. NaN
  // and INF also end here, as they have no digits at this place.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t from = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    // An exponent mark needs a digit after it, so "1e" and "1e+" fail.
    if (i == from) return false;
  }
  // Anything left over makes the text invalid: for "12x" the scan stops at 2 of 3 characters.
  return i == s.size();
}

// The output buffer is public because the functions below add brackets, commas and literals to it
// directly. The context is borrowed and used for errors only.
class Writer {
 public:
  Writer(XPathEvalContext *ctx) : ctx_(ctx) {}
  TextBuf out;

  bool fail(const char *code, const char *what) {
    xpath_context_error(ctx_, "%s: xml-to-json(): %s", code, what);
    // Copies eight characters and the terminating zero, so each code must have exactly that
    // length.
    std::memcpy(ctx_->error_code, code, 9);
    return false;
  }

  // A JSON string of the text; `escaped` texts keep their valid escapes.
  bool string(std::string_view text, bool escaped) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.add("\"");
    for (size_t i = 0; i < text.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      if (c == '\\' && escaped) {
        // A backslash at the very end gives a zero here, which the checks below turn into an
        // error.
        char e = i + 1 < text.size() ? text[i + 1] : '\0';
        size_t length = 2;
        if (e == 'u') {
          for (size_t k = 2; k < 6; ++k) {
            char h = i + k < text.size() ? text[i + k] : '\0';
            bool hex = (h >= '0' && h <= '9') || (h >= 'a' && h <= 'f') || (h >= 'A' && h <= 'F');
            if (!hex) return fail("FOJS0007", "an escaped string holds a bad \\u escape");
          }
          length = 6;
        } else if (std::strchr("\"\\/bfnrt", e) == nullptr || e == '\0') {
          return fail("FOJS0007", "an escaped string holds a bad escape");
        }
        out.add(text.substr(i, length));
        i += length - 1;
        continue;
      }
      const char *escape = nullptr;
      // Escaped text reaches this point too for characters not preceded by a backslash, so a bare
      // quote in it still gets its escape.
      switch (c) {
        case '"': escape = "\\\""; break;
        case '\\': escape = "\\\\"; break;
        case '/': escape = "\\/"; break;
        case '\b': escape = "\\b"; break;
        case '\f': escape = "\\f"; break;
        case '\n': escape = "\\n"; break;
        case '\r': escape = "\\r"; break;
        case '\t': escape = "\\t"; break;
        default: break;
      }
      if (escape != nullptr) {
        out.add(escape);
      } else if (c < 0x20 || c == 0x7F) {
        char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        out.add(std::string_view(u, 6));
      } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                 static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
        unsigned char code = static_cast<unsigned char>(text[++i]);
        char u[6] = {'\\', 'u', '0', '0', kHex[code >> 4], kHex[code & 15]};
        out.add(std::string_view(u, 6));
      } else {
        // Remaining bytes are copied unchanged, which keeps multi-byte UTF-8 characters whole.
        out.add_char(static_cast<char>(c));
      }
    }
    out.add("\"");
    return true;
  }

 private:
  XPathEvalContext *ctx_;
};

// The attributes of an element of the representation: key, escaped-key and
// escaped where its place allows them (the outermost element's key is
// ignored), anything in a foreign namespace.
bool check_attributes(Writer &w, QuorvelElement *e, Kind kind, bool keyed, bool outermost, const char **key,
                      bool *escaped_key, bool *escaped) {
  *key = nullptr;
  *escaped_key = false;
  *escaped = false;
  for (QuorvelAttribute *a = quorvel_element_first_attribute(e); a != nullptr; a = quorvel_attribute_next(a)) {
    const char *uri = quorvel_attribute_namespace_uri(a);
    const char *name = quorvel_attribute_get_name(a);
    if (std::strncmp(name, "xmlns", 5) == 0 && (name[5] == '\0' || name[5] == ':')) continue;
    if (uri != nullptr && *uri != '\0') {
      // Other namespaces are ignored, but an attribute in the functions namespace itself is an
      // error.
      if (kFunctionsNamespace == uri) return w.fail("FOJS0006", "an attribute in the functions namespace");
      continue;
    }
    const char *value = quorvel_attribute_get_value(e, a);
    if (outermost && (std::strcmp(name, "key") == 0 || std::strcmp(name, "escaped-key") == 0)) {
      continue;  // the outermost element may come from inside a map
    } else if (std::strcmp(name, "key") == 0 && keyed) {
      *key = value;
    } else if (std::strcmp(name, "escaped-key") == 0 && keyed) {
      int b = boolean_of(value);
      if (b < 0) return w.fail("FOJS0006", "escaped-key is not a boolean");
      *escaped_key = b == 1;
    } else if (std::strcmp(name, "escaped") == 0 && kind == Kind::String) {
      int b = boolean_of(value);
      if (b < 0) return w.fail("FOJS0006", "escaped is not a boolean");
      *escaped = b == 1;
    } else {
      // This also catches known names in the wrong place, such as a key on a member of an array or
      // escaped on a number.
      return w.fail("FOJS0006", "an attribute the representation does not allow");
    }
  }
  // Only a missing key fails; an empty one is a valid member name.
  if (keyed && *key == nullptr) return w.fail("FOJS0006", "a member of a map has no key");
  return true;
}

// The string value of a leaf element: its text children (an element child
// fails). NULL with *failed set when the call must fail.
char *leaf_text(Writer &w, QuorvelElement *e, bool *failed) {
  TextBuf text;
  // A null from take() counts as failure below, so the buffer is started with empty text for the
  // sake of leaves with no content.
  text.add("");
  for (QuorvelNode *c = quorvel_node_first_child(quorvel_element_as_node(e)); c; c = quorvel_node_next_sibling(c)) {
    if (c->kind == QUORVEL_NODE_ELEMENT) {
      *failed = true;
      w.fail("FOJS0006", "a string, number, boolean or null element has an element child");
      return nullptr;
    }
    // Comments and processing instructions are skipped and the text around them is joined, so 1, a
    // comment and 2 read as 12.
    if (c->kind != QUORVEL_NODE_TEXT && c->kind != QUORVEL_NODE_CDATA) continue;
    char *part = get_node_text(c);
    if (part == nullptr) break;
    text.add(part);
    qv::rt_free(part);
  }
  char *out = text.take();
  *failed = out == nullptr;
  return out;
}

bool write_leaf(Writer &w, QuorvelElement *e, Kind kind, bool escaped) {
  bool failed = false;
  char *text = leaf_text(w, e, &failed);
  if (failed) return false;
  bool ok = true;
  if (kind == Kind::String) {
    ok = w.string(text, escaped);
  } else if (kind == Kind::Null) {
    // The comma expression writes the literal and yields true. The text isn't trimmed here, so
    // even a single space inside a null element is an error.
    ok = *text == '\0' ? (w.out.add("null"), true) : w.fail("FOJS0006", "a null element has content");
  } else if (kind == Kind::Boolean) {
    // The literal is written from the value and not copied, so 1 comes out as true.
    int b = boolean_of(text);
    ok = b >= 0 ? (w.out.add(b ? "true" : "false"), true) : w.fail("FOJS0006", "a boolean element is no boolean");
  } else if (!finite_double(text)) {
    ok = w.fail("FOJS0006", "a number element is no finite xs:double");
  } else {
    // The number is parsed and formatted anew instead of being copied, because XML allows forms
    // that JSON does not, such as +1 or .5. finite_double has already checked the form.
    size_t used = 0;
    char digits[64];
    std::string_view t = trimmed(text);
    size_t length = xpath_number_format_cast(false, xpath_read_double(t, &used), digits);
    w.out.add(std::string_view(digits, length));
  }
  qv::rt_free(text);
  return ok;
}

// One container whose closing bracket is still to be written. `first` holds back the comma before
// the first member, and `keys` must be freed with map_entries_free before the entry is dropped.
struct Open {
  QuorvelNode *next;  // the next child to visit
  bool map;
  bool first;
  XPathMapBuilder keys;  // the keys written so far (maps)
};

// Writes the element and everything under it.
bool write_json(Writer &w, QuorvelElement *root) {
  // An explicit stack in place of recursion, so deeply nested input does not use up the call
  // stack.
  qv::GrowableArray<Open, 16> open;
  bool ok = true;
  QuorvelElement *pending = root;
  // Each round either starts the pending element or, if there is none, moves the innermost
  // container on by one child. A map with a string x under key a writes {, then "a":"x", then }.
  while (ok) {
    if (pending != nullptr) {
      QuorvelElement *e = pending;
      pending = nullptr;
      Kind kind = kind_of(e);
      if (kind == Kind::Other) {
        ok = w.fail("FOJS0006", "an element outside the JSON representation");
        break;
      }
      // Keys are required of direct children of a map only, so the innermost open container
      // decides.
      bool keyed = open.size() > 0 && open.back().map;
      const char *key = nullptr;
      bool escaped_key = false, escaped = false;
      if (!check_attributes(w, e, kind, keyed, open.size() == 0, &key, &escaped_key, &escaped)) {
        ok = false;
        break;
      }
      if (open.size() > 0) {
        Open &parent = open.back();
        if (!parent.first) w.out.add(",");
        parent.first = false;
        if (keyed) {
          // Keys are compared as the strings they stand for.
          TextBuf plain;
          if (!w.string(key, escaped_key) ||
              (escaped_key && !json_unescape(key, false, nullptr, nullptr, &plain))) {
            ok = false;
            break;
          }
          const char *compared = escaped_key ? plain.data : key;
          // Each new key is compared with all earlier ones of this map, so the work grows with the
          // square of the number of members.
          for (uint64_t i = 0; i < parent.keys.count && ok; ++i)
            if (std::strcmp(parent.keys.keys[i], compared) == 0) ok = w.fail("FOJS0006", "a key occurs twice in a map");
          if (!ok || !map_entries_push(&parent.keys, compared, std::strlen(compared), "", 0)) {
            ok = false;
            break;
          }
          w.out.add(":");
        }
      }
      if (kind == Kind::Map || kind == Kind::Array) {
        w.out.add(kind == Kind::Map ? "{" : "[");
        // The children are not visited now; the pushed entry starts at the first child and later
        // rounds take them from there.
        ok = open.push(Open{quorvel_node_first_child(quorvel_element_as_node(e)), kind == Kind::Map, true, {}});
        continue;
      }
      ok = write_leaf(w, e, kind, escaped);
      // A leaf as the outermost element is the whole result. Without this exit the next round
      // would read the top of an empty stack.
      if (open.size() == 0) break;
      continue;
    }
    Open &top = open.back();
    if (top.next == nullptr) {
      w.out.add(top.map ? "}" : "]");
      // The keys are released before the entry goes, as the cleanup after the loop sees only
      // entries still on the stack.
      map_entries_free(&top.keys);
      open.pop();
      if (open.size() == 0) break;
      continue;
    }
    QuorvelNode *child = top.next;
    // Moved on before the child is handled, so that after a nested container closes the walk
    // resumes at the next sibling.
    top.next = quorvel_node_next_sibling(child);
    if (child->kind == QUORVEL_NODE_ELEMENT) {
      pending = quorvel_node_as_element(child);
    } else if (child->kind == QUORVEL_NODE_TEXT || child->kind == QUORVEL_NODE_CDATA) {
      char *text = get_node_text(child);
      // White space between members is layout and is dropped; other text in a container is an
      // error.
      ok = text != nullptr && (trimmed(text).empty() || w.fail("FOJS0006", "a map or array holds text"));
      qv::rt_free(text);
    }
  }
  // Entries are left here only when the walk stopped on a failure, and their keys are still to be
  // freed.
  for (size_t i = 0; i < open.size(); ++i) map_entries_free(&open[i].keys);
  // The buffer's failed flag is tested once at the end, so the many add calls above need no check
  // of their own.
  return ok && !w.out.failed;
}

// The element a document node stands for: its only element child.
QuorvelElement *outermost_element(Writer &w, QuorvelNode *node) {
  if (node->kind == QUORVEL_NODE_ELEMENT) return quorvel_node_as_element(node);
  if (node->kind != QUORVEL_NODE_DOCUMENT) {
    w.fail("FOJS0006", "the input is neither an element nor a document node");
    return nullptr;
  }
  QuorvelElement *found = nullptr;
  for (QuorvelNode *c = quorvel_node_first_child(node); c; c = quorvel_node_next_sibling(c)) {
    if (c->kind == QUORVEL_NODE_ELEMENT) {
      if (found != nullptr) {
        w.fail("FOJS0006", "the document holds more than one element");
        return nullptr;
      }
      found = quorvel_node_as_element(c);
    } else if (c->kind == QUORVEL_NODE_TEXT || c->kind == QUORVEL_NODE_CDATA) {
      char *text = get_node_text(c);
      // Text that could not be fetched counts as not blank, so it fails the call instead of being
      // passed over.
      bool blank = text != nullptr && trimmed(text).empty();
      qv::rt_free(text);
      if (!blank) {
        w.fail("FOJS0006", "the document holds text");
        return nullptr;
      }
    }
  }
  // Comments and processing instructions were skipped, so a document holding nothing else also
  // ends here.
  if (found == nullptr) w.fail("FOJS0006", "the document holds no element");
  return found;
}

}  // namespace

XPATH_CORE_HANDLER(fn_xml_to_json) {
  FN_UNUSED_EXTRAS;
  JsonOptions options;
  // Options are checked before the node argument is read, so bad options fail even if the input is
  // empty.
  if (!json_options_arg(ctx, args, nargs, 1, JsonOptionsOf::XmlToJson, &options)) return nullptr;
  QuorvelNode *node = nullptr;
  QuorvelXPathResult *held = nullptr;
  if (!fn_optional_node_argument(ctx, args, nargs, &node, &held)) return nullptr;
  // An empty input gives an empty result, not an error.
  if (node == nullptr) {
    xpath_result_free(held);
    return fn_nodeset_result(nullptr);
  }
  Writer w(ctx);
  QuorvelElement *root = outermost_element(w, node);
  bool ok = root != nullptr && write_json(w, root);
  // The node and `root` come from the held argument, so it may be released only after the tree has
  // been written.
  xpath_result_free(held);
  if (!ok) return nullptr;
  return fn_string_result(w.out.take());
}
