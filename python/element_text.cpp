/*
 * Turns the library's text and CDATA nodes into Python strings, treating neighbours as one run,
 * and holds the byte-level checks for names and new text. text_run_after does the merging: it
 * reads a run and hands back the node where the run stopped, so itertext_walk can go on from
 * there, while text_run_or_none wraps it for a single run. The string makers report failure as
 * null with the Python error set; in registry_texts null only means going without a table.
 */
#include "python/element_text.h"

#include <cstring>

#include "python/short_strings.h"

namespace qv_accel {

PyObject *decode_strict(const char *text) {
  if (text == nullptr) text = "";
  return PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(std::strlen(text)), "strict");
}

bool same_name(const char *library_name, const char *name, Py_ssize_t length) {
  if (library_name == nullptr) return false;
  size_t size = static_cast<size_t>(length);
  // Without a NUL in `name`, equal leading bytes mean the library's name is
  // at least `size` bytes long, so reading its byte at `size` stays inside.
  if (std::memchr(name, '\0', size) != nullptr) return false;
  // Both ends must agree: "ab" of length 2 against the library's "abc" passes strncmp, then fails
  // because byte 2 is 'c' and not the terminator.
  return std::strncmp(library_name, name, size) == 0 && library_name[size] == '\0';
}

bool xml_compatible(const char *text, size_t length) {
  const auto *bytes = reinterpret_cast<const unsigned char *>(text);
  for (size_t i = 0; i < length; ++i) {
    unsigned char byte = bytes[i];
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') return false;
    // In UTF-8, EF BF BE and EF BF BF are U+FFFE and U+FFFF, which XML does not allow. The i + 2
    // test keeps the look-ahead inside the buffer.
    if (byte == 0xEF && i + 2 < length && bytes[i + 1] == 0xBF && (bytes[i + 2] == 0xBE || bytes[i + 2] == 0xBF))
      return false;
  }
  return true;
}

namespace {

PyObject *node_content(QuorvelNode *node, int kind, ShortStrings *table = nullptr) {
  const char *text = kind == QUORVEL_NODE_TEXT ? fns.quorvel_text_node_get_content(node)
                                               : fns.quorvel_cdata_node_get_content(node);
  if (text == nullptr) text = "";
  return short_string(table, text, std::strlen(text), "strict");
}

// Nodes still to visit after the current subtree, on the heap.
class NodeStack {
 public:
  NodeStack() = default;
  NodeStack(const NodeStack &) = delete;
  NodeStack &operator=(const NodeStack &) = delete;
  ~NodeStack() { PyMem_Free(items_); }

  bool push(QuorvelNode *node) {
    if (size_ == capacity_) {
      size_t grown = capacity_ == 0 ? 64 : capacity_ * 2;
      auto *items = static_cast<QuorvelNode **>(PyMem_Realloc(items_, grown * sizeof(QuorvelNode *)));
      if (items == nullptr) {
        PyErr_NoMemory();
        return false;
      }
      // Stored only after the realloc succeeded: on failure items_ still owns the old block, which
      // the destructor frees.
      items_ = items;
      capacity_ = grown;
    }
    items_[size_++] = node;
    return true;
  }
  bool empty() const { return size_ == 0; }
  QuorvelNode *pop() { return items_[--size_]; }

 private:
  QuorvelNode **items_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace

PyObject *text_run_after(QuorvelNode *node, int kind, QuorvelNode **after, ShortStrings *table) {
  PyObject *first = node_content(node, kind, table);
  if (first == nullptr) return nullptr;
  QuorvelNode *next = fns.quorvel_node_next_sibling(node);
  kind = next != nullptr ? fns.quorvel_node_get_type(next) : -1;
  // A run of one node returns its string without building a list.
  if (!is_text_kind(kind)) {
    *after = next;
    return first;
  }
  PyObject *parts = PyList_New(1);
  if (parts == nullptr) {
    Py_DECREF(first);
    return nullptr;
  }
  // The list takes over the reference to first, so from here releasing parts is enough.
  PyList_SET_ITEM(parts, 0, first);
  while (is_text_kind(kind)) {
    PyObject *part = node_content(next, kind);
    if (part == nullptr || PyList_Append(parts, part) < 0) {
      Py_XDECREF(part);
      Py_DECREF(parts);
      return nullptr;
    }
    Py_DECREF(part);
    next = fns.quorvel_node_next_sibling(next);
    kind = next != nullptr ? fns.quorvel_node_get_type(next) : -1;
  }
  *after = next;
  PyObject *empty = PyUnicode_FromStringAndSize("", 0);
  PyObject *joined = empty != nullptr ? PyUnicode_Join(empty, parts) : nullptr;
  Py_XDECREF(empty);
  Py_DECREF(parts);
  return joined;
}

ShortStrings *registry_texts(ElementRegistry *registry) {
  if (registry == nullptr) return nullptr;
  if (registry->texts == nullptr) registry->texts = static_cast<ShortStrings *>(PyMem_Calloc(1, sizeof(ShortStrings)));
  return registry->texts;
}

PyObject *text_run_or_none(QuorvelNode *node, ShortStrings *table) {
  int kind = node != nullptr ? fns.quorvel_node_get_type(node) : -1;
  if (!is_text_kind(kind)) Py_RETURN_NONE;
  QuorvelNode *after = nullptr;
  return text_run_after(node, kind, &after, table);
}

PyObject *itertext_walk(QuorvelElement *element) {
  PyObject *runs = PyList_New(0);
  if (runs == nullptr) return nullptr;
  NodeStack resume;
  QuorvelNode *node = fns.quorvel_node_first_child(fns.quorvel_element_as_node(element));
  for (;;) {
    if (node == nullptr) {
      if (resume.empty()) break;
      node = resume.pop();
    }
    int kind = fns.quorvel_node_get_type(node);
    if (is_text_kind(kind)) {
      QuorvelNode *after = nullptr;
      PyObject *run = text_run_after(node, kind, &after);
      if (run == nullptr || PyList_Append(runs, run) < 0) {
        Py_XDECREF(run);
        Py_DECREF(runs);
        return nullptr;
      }
      Py_DECREF(run);
      node = after;
    } else if (kind == QUORVEL_NODE_ELEMENT) {
      QuorvelNode *next = fns.quorvel_node_next_sibling(node);
      // Null is never pushed, so a popped node can be read at once. For <a>x<b>y</b>z</a> the walk
      // pushes z at b, reads y, then pops z, giving x, y, z.
      if (next != nullptr && !resume.push(next)) {
        Py_DECREF(runs);
        return nullptr;
      }
      node = fns.quorvel_node_first_child(node);
    } else {
      // A comment or other node is skipped but still ends the run before it, so the text on its
      // two sides gives two entries.
      node = fns.quorvel_node_next_sibling(node);
    }
  }
  return runs;
}

}  // namespace qv_accel
