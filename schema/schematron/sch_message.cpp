// Messages of asserts and reports: their text with the value-of and name
// elements kept as expressions, filled in for each firing.
//
// The stored message is the text with each expression written between the
// bytes 0x01 and 0x02, which XML text cannot hold.
#include <cstring>

#include "core/memory/alloc.h"
#include "output/output_buffer.h"
#include "core/memory/growable_array.h"
#include "schema/schematron/sch_reader.h"
#include "schema/schematron/sch_run.h"

namespace {

constexpr char kOpen = '\x01';
constexpr char kClose = '\x02';

// A message under construction, in the serializer's growable buffer: a
// growth that fails makes take() give NULL rather than a shortened text.
class Text {
 public:
  Text() = default;
  ~Text() { output_buffer_destroy(buffer_); }
  Text(const Text &) = delete;
  Text &operator=(const Text &) = delete;
  void add(const char *bytes, size_t count) {
    if (buffer_ != nullptr) buffer_append_len(buffer_, bytes, count);
  }
  void add(const char *text) {
    if (buffer_ != nullptr) buffer_append(buffer_, text);
  }
  // Drops the text: take() gives NULL.
  void fail() {
    output_buffer_destroy(buffer_);
    buffer_ = nullptr;
  }
  char *take() {
    char *text = output_buffer_take(buffer_, nullptr);
    buffer_ = nullptr;
    return text;
  }

 private:
  OutputBuffer *buffer_ = output_buffer_create();
};

void add_expression(Text &out, const char *expression) {
  const char open[] = {kOpen, '\0'};
  const char close[] = {kClose, '\0'};
  out.add(open);
  out.add(expression);
  out.add(close);
}

}  // namespace

namespace qv {

char *sch_message_template(QuorvelElement *item, const SchScope &scope, bool parameters_in_text) {
  Text out;
  // The children are walked in document order with a stack of the open
  // elements, so any nesting (emph, span, dir) is read in bounded stack.
  GrowableArray<QuorvelNode *, 16> open;
  QuorvelNode *node = quorvel_node_first_child(quorvel_element_as_node(item));
  while (node != nullptr || !open.empty()) {
    if (node == nullptr) {
      node = quorvel_node_next_sibling(open.back());
      open.pop();
      continue;
    }
    int type = quorvel_node_get_type(node);
    if (type == QUORVEL_NODE_TEXT || type == QUORVEL_NODE_CDATA) {
      const char *text = type == QUORVEL_NODE_TEXT ? quorvel_text_node_get_content(node)
                                                   : quorvel_cdata_node_get_content(node);
      char *expanded = parameters_in_text && text != nullptr && std::strchr(text, '$') != nullptr
                           ? sch_substitute_parameters(text, scope.data(), scope.size())
                           : nullptr;
      if (parameters_in_text && expanded == nullptr && text != nullptr && std::strchr(text, '$') != nullptr)
        out.fail();
      if (text != nullptr) out.add(expanded != nullptr ? expanded : text);
      rt_free(expanded);
    } else if (type == QUORVEL_NODE_ELEMENT) {
      auto *element = reinterpret_cast<QuorvelElement *>(node);
      const bool value_of = sch_named(element, "value-of");
      if (value_of || sch_named(element, "name")) {
        const char *written = sch_attribute(element, value_of ? "select" : "path");
        char *expression = written != nullptr ? sch_substitute_typed(written, scope.data(), scope.size()) : nullptr;
        if (value_of) {
          add_expression(out, expression != nullptr ? expression : (written != nullptr ? written : "''"));
        } else {
          Text name;
          name.add("name(");
          name.add(expression != nullptr ? expression : (written != nullptr ? written : "."));
          name.add(")");
          char *call = name.take();
          add_expression(out, call != nullptr ? call : "name()");
          rt_free(call);
        }
        rt_free(expression);
      } else if (QuorvelNode *child = quorvel_node_first_child(node)) {
        if (open.push(node)) {
          node = child;
          continue;
        }
      }
    }
    node = quorvel_node_next_sibling(node);
  }
  return out.take();
}

bool sch_message_has_expressions(const char *message) {
  return message != nullptr && std::strchr(message, kOpen) != nullptr;
}

char *sch_message_fill(const char *message, QuorvelDocument *instance, QuorvelNode *context,
                       QuorvelXPathNamespaceSet *namespaces) {
  Text out;
  const char *p = message;
  while (*p) {
    const char *open = std::strchr(p, kOpen);
    if (open == nullptr) {
      out.add(p);
      break;
    }
    out.add(p, static_cast<size_t>(open - p));
    const char *close = std::strchr(open + 1, kClose);
    if (close == nullptr) break;
    Text expression;
    expression.add(open + 1, static_cast<size_t>(close - open - 1));
    char *text = expression.take();
    if (text != nullptr) {
      QuorvelXPathResult *result = quorvel_xpath_eval_ns(instance, context, text, namespaces);
      char *value = result != nullptr ? quorvel_xpath_result_string(result) : nullptr;
      if (value != nullptr) out.add(value);
      quorvel_free_string(value);
      quorvel_xpath_result_free(result);
      rt_free(text);
    }
    p = close + 1;
  }
  return out.take();
}

}  // namespace qv
