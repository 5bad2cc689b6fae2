// parse-json's values and json-to-xml's elements from the events of the
// strict JSON reader. Open containers live on a heap stack.
#include "functions/json/json_build.h"

#include <charconv>
#include <cstring>

#include "core/memory/alloc.h"
#include "functions/items/carrier_helpers.h"
#include "functions/support/handler_support.h"
#include "functions/maps/higher_order_support.h"
#include "functions/json/json_pull.h"
#include "functions/json/json_text.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/value_carrier.h"

namespace {

// Turns JSON text into an XPath value or into XML text by pulling events from a JsonPull reader
// until End. json_to_value works bottom up: scalars become item texts, and a closed container is
// encoded to one text that goes into its parent's builder. json_to_xml_text writes tags in reading
// order, and its frames only remember keys to detect repeats. Both pass strings and keys through
// decode, which applies the escape and fallback options. A NULL result means failure; syntax and
// duplicate errors also leave a code in the context, while lack of memory adds none here.
constexpr const char *kFunctionsNamespace = "http://www.w3.org/2005/xpath-functions";

// The code must be exactly eight characters, since nine bytes are copied to take in the
// terminator.
bool coded(XPathEvalContext *ctx, const char *code, const char *function, const char *what) {
  xpath_context_error(ctx, "%s: %s(): %s", code, function, what);
  std::memcpy(ctx->error_code, code, 9);
  return false;
}

// Running out of memory sets no message or code. For a syntax error the offset and problem come
// from the reader, so it must still stand where it failed.
bool report(XPathEvalContext *ctx, JsonStatus status, const JsonPull &reader, const char *function) {
  if (status == JsonStatus::NoMemory) return false;
  if (status == JsonStatus::TooDeep) {
    xpath_context_error(ctx, "FOJS0001: %s(): JSON nested deeper than %zu levels", function, kJsonMaxDepth);
    std::memcpy(ctx->error_code, "FOJS0001", 9);
    return false;
  }
  xpath_context_error(ctx, "FOJS0001: %s(): invalid JSON at offset %zu: %s", function, reader.offset(),
                      reader.problem());
  std::memcpy(ctx->error_code, "FOJS0001", 9);
  return false;
}

// The fallback function's answer for an escape XML cannot hold, appended.
struct Fallback {
  XPathEvalContext *ctx;
  const char *function;
};

// The escape is wrapped as a plain item text so that it is passed as a string argument. The
// argument and the answer are both released here; only the answer's text reaches the output.
bool call_fallback(void *data, std::string_view escape, TextBuf *out) {
  auto *f = static_cast<Fallback *>(data);
  char *argument = xpath_carrier_plain_text(escape);
  if (argument == nullptr) return false;
  QuorvelXPathResult *answer = hof_call(f->ctx, f->function, &argument, 1);
  qv::rt_free(argument);
  if (answer == nullptr) return false;
  char *text = result_to_string(answer);
  xpath_result_free(answer);
  if (text == nullptr) return false;
  out->add(text);
  qv::rt_free(text);
  return true;
}

// The decoded text of a string or key as the options ask; NULL when the
// fallback failed or memory ran out.
char *decode(XPathEvalContext *ctx, std::string_view raw, const JsonOptions &options) {
  TextBuf buf;
  Fallback fallback{ctx, options.fallback};
  // Without a fallback option no callback is passed. The Fallback struct lives on this stack
  // frame, so it is valid only during the call.
  if (!json_unescape(raw, options.escape, options.fallback ? call_fallback : nullptr, &fallback, &buf))
    return nullptr;
  return buf.take();
}

// One open object or array of parse-json.
struct ValueFrame {
  // A frame owns its builder's entries and both strings. It has no destructor, so whoever removes
  // a frame must call release or hand the strings on.
  XPathMapBuilder builder;
  char *key;     // where the finished container goes in its parent
  char *member;  // the key just read (objects)
  bool object;
  // Counts array members; it is raised before use, so the first key is "1".
  int64_t members;
};

class ValueStack {
 public:
  ~ValueStack() {
    for (size_t i = 0; i < frames_.size(); ++i) release(frames_[i]);
  }
  bool empty() const { return frames_.size() == 0; }
  ValueFrame &top() { return frames_.back(); }
  // The key is taken from the parent before the push, because afterwards top() is the new frame.
  // For {"a":[1]} the text "a" moves from the object's member to the array frame's key. The
  // outermost container has no key.
  bool open(bool object) {
    char *key = empty() ? nullptr : next_key();
    if (!empty() && key == nullptr) return false;
    XPathMapBuilder builder{};
    builder.array = !object;
    if (frames_.push(ValueFrame{builder, key, nullptr, object, 0})) return true;
    qv::rt_free(key);
    return false;
  }
  // The key the next member of the top container is stored under.
  char *next_key() {
    ValueFrame &f = top();
    if (f.object) {
      // Ownership passes to the caller; clearing the member keeps release from freeing it again.
      char *key = f.member;
      f.member = nullptr;
      return key;
    }
    // An int64_t needs at most 19 digits here, and the limit of 23 leaves a byte for the
    // terminator.
    char digits[24];
    *std::to_chars(digits, digits + 23, ++f.members).ptr = '\0';
    return qv::rt_strdup(digits);
  }
  // Stores an item text in the top container under the pending key; with
  // use-first a repeated key keeps its value, with use-last the new one
  // replaces it.
  bool store(const char *item, JsonDuplicates duplicates) {
    // The item stays the caller's: it is freed after this call, so the builder must hold its own
    // copy.
    char *key = next_key();
    if (key == nullptr) return false;
    XPathMapBuilder &b = top().builder;
    bool ok = true;
    // A value equal to the count means not found, and the loop ends once it changes. With three
    // entries and a match at index 1, seen becomes 1. Arrays are not searched, since their
    // positions cannot repeat.
    uint64_t seen = b.count;
    if (top().object)
      for (uint64_t i = 0; i < b.count && seen == b.count; ++i)
        if (std::strcmp(b.keys[i], key) == 0) seen = i;
    if (seen == b.count) {
      ok = map_entries_push(&b, key, std::strlen(key), item, std::strlen(item));
    } else if (duplicates == JsonDuplicates::UseLast) {
      // Copying before freeing leaves the old entry whole if memory runs out.
      char *copy = qv::rt_strdup(item);
      ok = copy != nullptr;
      if (ok) {
        qv::rt_free(b.values[seen]);
        b.values[seen] = copy;
      }
    }
    qv::rt_free(key);
    return ok;
  }
  // The key just read repeats one of the top object's keys.
  bool repeated_key() {
    // Must run after the key is read and before its value takes it. Only finished members are in
    // the builder, and an inner object has its own, so {"a":{"a":1}} holds no repeat.
    const XPathMapBuilder &b = top().builder;
    for (uint64_t i = 0; i < b.count; ++i)
      if (std::strcmp(b.keys[i], top().member) == 0) return true;
    return false;
  }
  // Closes the top container: its text, and its key in the parent.
  char *close(char **key) {
    // The frame is copied out before the pop, so f now owns its strings. The key is cleared after
    // being handed over, otherwise release would free what the caller holds.
    ValueFrame f = top();
    frames_.pop();
    char *text = f.builder.failed ? nullptr : xpath_map_encode(&f.builder);
    *key = f.key;
    f.key = nullptr;
    release(f);
    return text;
  }

 private:
  static void release(ValueFrame &f) {
    map_entries_free(&f.builder);
    qv::rt_free(f.key);
    qv::rt_free(f.member);
  }
  qv::GrowableArray<ValueFrame, 8> frames_;
};

// The item text of a scalar event; NULL when memory runs out.
char *scalar_item(XPathEvalContext *ctx, JsonEvent event, std::string_view raw, const JsonOptions &options) {
  // Numbers, booleans and null are converted from the raw token; only strings need decoding.
  if (event != JsonEvent::String) return json_token_item(raw);
  char *text = decode(ctx, raw, options);
  if (text == nullptr) return nullptr;
  char *item = xpath_carrier_plain_text(text);
  qv::rt_free(text);
  return item;
}

}  // namespace

// For [1,{"a":2}] the 1 is stored under "1", the object takes key "2" when it opens, 2 is stored
// under "a", and at the object's end its encoded map goes into the array under "2". The array's
// own end leaves the finished text in done.
QuorvelXPathResult *json_to_value(XPathEvalContext *ctx, std::string_view text, const JsonOptions &options,
                                  const char *function) {
  JsonPull reader(text, options.liberal);
  ValueStack stack;
  char *done = nullptr;  // the finished top-level value's item text
  bool top_string = false;
  for (;;) {
    JsonEvent event;
    std::string_view raw;
    JsonStatus status = reader.next(&event, &raw);
    if (status != JsonStatus::Ok) {
      // An error can come after the top-level value is complete, so done may be set. Containers
      // still open are freed by the stack's destructor.
      qv::rt_free(done);
      report(ctx, status, reader, function);
      return nullptr;
    }
    if (event == JsonEvent::End) break;
    char *item = nullptr;
    bool ok = true;
    switch (event) {
      case JsonEvent::StartObject:
      case JsonEvent::StartArray: ok = stack.open(event == JsonEvent::StartObject); break;
      case JsonEvent::Key: {
        // The previous key was taken by its value, so this assignment loses no text.
        stack.top().member = decode(ctx, raw, options);
        ok = stack.top().member != nullptr;
        // Reject is decided at the key, before its value is read, so store never meets a repeat
        // under that option.
        if (ok && options.duplicates == JsonDuplicates::Reject && stack.repeated_key()) {
          coded(ctx, "FOJS0003", function, "a key occurs twice in an object");
          qv::rt_free(done);
          return nullptr;
        }
        break;
      }
      case JsonEvent::EndObject:
      case JsonEvent::EndArray: {
        char *key = nullptr;
        item = stack.close(&key);
        ok = item != nullptr;
        if (ok && !stack.empty()) {
          // The parent's pending key was taken when this container opened.
          XPathMapBuilder &b = stack.top().builder;
          // Calling store here would ask for a second key: an array would count one position too
          // many, and an object would have none left.
          bool repeated = false;
          if (stack.top().object)
            for (uint64_t i = 0; i < b.count && !repeated; ++i) repeated = std::strcmp(b.keys[i], key) == 0;
          if (!repeated)
            ok = map_entries_push(&b, key, std::strlen(key), item, std::strlen(item));
          else if (options.duplicates == JsonDuplicates::UseLast)
            for (uint64_t i = 0; i < b.count; ++i)
              if (std::strcmp(b.keys[i], key) == 0) {
                // The text itself moves into the builder, unlike in store, so item is cleared to
                // keep the free below from touching it.
                qv::rt_free(b.values[i]);
                b.values[i] = item;
                item = nullptr;
                break;
              }
          qv::rt_free(item);
          // A nested value must not be left in item, or it would be taken for the finished
          // top-level value.
          item = nullptr;
        }
        qv::rt_free(key);
        break;
      }
      default:
        item = scalar_item(ctx, event, raw, options);
        ok = item != nullptr;
        if (ok && !stack.empty()) {
          ok = stack.store(item, options.duplicates);
          qv::rt_free(item);
          item = nullptr;
        } else {
          top_string = event == JsonEvent::String;
        }
    }
    if (!ok) {
      qv::rt_free(item);
      qv::rt_free(done);
      return nullptr;
    }
    if (item != nullptr) done = item;
  }
  if (done == nullptr) return nullptr;
  QuorvelXPathResult *result = nullptr;
  if (top_string) {
    // A leading plain mark on a text without a carrier letter is skipped, as it is not part of the
    // string.
    result = fn_string_result_copy(carrier_letter(done) == 0 && done[0] == kCarrierPlainMark ? done + 1 : done);
  } else if (std::strcmp(done, kCarrierEmptySequence.data()) == 0) {
    // A top-level null becomes an empty node set rather than a carrier.
    result = fn_nodeset_result(nullptr);
  } else {
    result = xpath_single_carrier_result(done, std::strlen(done));
  }
  qv::rt_free(done);
  return result;
}

namespace {

// One open object or array of json-to-xml: the keys met so far (for the
// duplicates option).
struct XmlFrame {
  XPathMapBuilder keys;
  bool object;
};

// "<name", the namespace declaration on the outermost element, and the key
// of a member of an object (marked when it holds escapes).
void open_tag(TextBuf *out, const char *name, bool outermost, const char *key, bool escape) {
  // The tag is left without its closing bracket so that the caller can add an attribute or end it
  // as an empty element.
  out->add("<");
  out->add(name);
  if (outermost) {
    out->add(" xmlns=\"");
    out->add(kFunctionsNamespace);
    out->add("\"");
  }
  if (key == nullptr) return;
  out->add(" key=\"");
  xml_escape_into(out, key);
  out->add("\"");
  if (escape && std::strchr(key, '\\') != nullptr) out->add(" escaped-key=\"true\"");
}

}  // namespace

// For {"a":[1,null]} this writes a map element with the namespace, an array element with key a, a
// number element and an empty null element, then the two end tags.
char *json_to_xml_text(XPathEvalContext *ctx, std::string_view text, const JsonOptions &options) {
  JsonPull reader(text, options.liberal);
  qv::GrowableArray<XmlFrame, 8> frames;
  TextBuf out;
  char *key = nullptr;  // the key of the next member, decoded
  bool skipping = false;  // while a repeated key's value is left out
  // Containers open inside the skipped value. If the second "a" has the value {"b":[2]}, the level
  // goes 1, 2, 1, 0 and skipping ends; a scalar ends it at once.
  size_t skip_level = 0;
  bool ok = true;
  // Frames free nothing themselves, so failures leave the loop through ok or break instead of
  // returning.
  auto free_frames = [&] {
    for (size_t i = 0; i < frames.size(); ++i) map_entries_free(&frames[i].keys);
  };
  while (ok) {
    JsonEvent event;
    std::string_view raw;
    JsonStatus status = reader.next(&event, &raw);
    if (status != JsonStatus::Ok) {
      ok = report(ctx, status, reader, "json-to-xml");
      break;
    }
    if (event == JsonEvent::End) break;
    if (skipping) {
      // Leaves out the whole value of a repeated key, nested members too.
      if (event == JsonEvent::StartObject || event == JsonEvent::StartArray) ++skip_level;
      if (event == JsonEvent::EndObject || event == JsonEvent::EndArray) --skip_level;
      if (skip_level == 0 && event != JsonEvent::Key) skipping = false;
      continue;
    }
    // Taken before any push, so it is true only for the first element.
    const bool outermost = frames.size() == 0;
    switch (event) {
      case JsonEvent::Key: {
        // A skipped repeat leaves its key set, so it is freed here before the next one.
        qv::rt_free(key);
        key = decode(ctx, raw, options);
        ok = key != nullptr;
        XPathMapBuilder &seen = frames.back().keys;
        bool repeated = false;
        for (uint64_t i = 0; ok && i < seen.count && !repeated; ++i) repeated = std::strcmp(seen.keys[i], key) == 0;
        if (repeated && options.duplicates == JsonDuplicates::Reject) {
          coded(ctx, "FOJS0003", "json-to-xml", "a key occurs twice in an object");
          ok = false;
        } else if (repeated && options.duplicates == JsonDuplicates::UseFirst) {
          skipping = true;
        } else if (ok && !repeated) {
          // Only the key matters, hence the empty value. Under retain a repeated key is not added
          // again, but its element is still written.
          ok = map_entries_push(&seen, key, std::strlen(key), "", 0);
        }
        // Passes over the release at the end of the loop, since the key must last until its value
        // is read.
        continue;
      }
      case JsonEvent::StartObject:
      case JsonEvent::StartArray: {
        open_tag(&out, event == JsonEvent::StartObject ? "map" : "array", outermost, key, options.escape);
        out.add(">");
        ok = frames.push(XmlFrame{XPathMapBuilder{}, event == JsonEvent::StartObject});
        break;
      }
      case JsonEvent::EndObject:
      case JsonEvent::EndArray:
        map_entries_free(&frames.back().keys);
        frames.pop();
        out.add(event == JsonEvent::EndObject ? "</map>" : "</array>");
        break;
      default: {
        const char *name = event == JsonEvent::String   ? "string"
                           : event == JsonEvent::Number ? "number"
                           : event == JsonEvent::Null   ? "null"
                                                        : "boolean";
        // Other tokens keep their spelling, so 1e3 stays 1e3; the copy supplies the terminator
        // that the raw view lacks.
        char *value = event == JsonEvent::String ? decode(ctx, raw, options) : qv::rt_strndup(raw.data(), raw.size());
        ok = value != nullptr;
        if (!ok) break;
        open_tag(&out, name, outermost, key, options.escape);
        if (event == JsonEvent::String && options.escape && std::strchr(value, '\\') != nullptr)
          out.add(" escaped=\"true\"");
        if (event == JsonEvent::Null) {
          out.add("/>");
        } else {
          out.add(">");
          xml_escape_into(&out, value);
          out.add("</");
          out.add(name);
          out.add(">");
        }
        qv::rt_free(value);
      }
    }
    // The key belongs to one element only; clearing it keeps an array's members from inheriting
    // the array's key.
    qv::rt_free(key);
    key = nullptr;
  }
  qv::rt_free(key);
  free_frames();
  if (!ok) return nullptr;
  return out.take();
}
