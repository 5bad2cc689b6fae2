// The calls a parser makes on its target= object (start, end, data,
// comment, pi, start_ns, end_ns), made straight from the document the
// library read, with no tree of Element objects between: tags in Clark
// notation, attributes in a dict as the parser gives them, text joined
// between the calls that end it (blank text dropped when asked), the
// comments and processing instructions of a target without those methods
// left out, their surrounding text joined. A document the Python parser
// has to read (an entity reference left as a node, a prefix bound to
// nothing) is found in a first walk, before any call is made.
//
// The walks keep their own stacks; the depth of the document is not the
// depth of the C stack.
#include <cstdint>

#include "python/element.h"
#include "python/etree_input.h"
#include "python/module_functions.h"
#include "python/name_cache.h"
#include "python/pile.h"

namespace qv_accel {
namespace {

enum Call : size_t { kStart, kEnd, kData, kComment, kPi, kStartNs, kEndNs, kCallCount };

// A walk over the nodes under an element in document order, the elements
// it is inside kept on its own stack.
class Cursor {
 public:
  explicit Cursor(QuorvelNode *root) : root_(root), node_(root) {}
  Cursor(const Cursor &) = delete;
  Cursor &operator=(const Cursor &) = delete;

  QuorvelNode *node() const { return node_; }
  bool failed() const { return failed_; }
  // Moves to the next node (null at the end, or failed()); *closed counts
  // the elements whose end comes before it.
  QuorvelNode *next(size_t *closed) {
    *closed = 0;
    if (fns.quorvel_node_get_type(node_) == QUORVEL_NODE_ELEMENT) {
      QuorvelNode *child = fns.quorvel_node_first_child(node_);
      if (child != nullptr) {
        if (!parents_.push(node_)) {
          failed_ = true;
          return node_ = nullptr;
        }
        return node_ = child;
      }
      ++*closed;
    }
    while (node_ != root_) {
      QuorvelNode *sibling = fns.quorvel_node_next_sibling(node_);
      if (sibling != nullptr) return node_ = sibling;
      node_ = parents_.back();
      parents_.pop();
      ++*closed;
    }
    return node_ = nullptr;
  }

 private:
  QuorvelNode *root_;
  QuorvelNode *node_;
  Pile<QuorvelNode *> parents_;
  bool failed_ = false;
};

bool unbound(const char *prefix, const char *uri) {
  return prefix != nullptr && prefix[0] != '\0' && (uri == nullptr || uri[0] == '\0');
}

// Whether the Python parser has to read the document (see above); also
// when the walk runs out of memory.
bool declines(QuorvelNode *root) {
  size_t closed = 0;
  Cursor cursor(root);
  for (QuorvelNode *node = root; node != nullptr; node = cursor.next(&closed)) {
    int kind = fns.quorvel_node_get_type(node);
    if (kind == QUORVEL_NODE_ELEMENT) {
      auto *element = reinterpret_cast<QuorvelElement *>(node);
      if (unbound(fns.quorvel_element_prefix(element), fns.quorvel_element_namespace(element))) return true;
      for (QuorvelAttribute *attribute = fns.quorvel_element_first_attribute(element); attribute != nullptr;
           attribute = fns.quorvel_attribute_next(attribute)) {
        const char *colon = std::strchr(fns.quorvel_attribute_get_name(attribute), ':');
        if (colon != nullptr && std::strncmp(fns.quorvel_attribute_get_name(attribute), "xmlns:", 6) != 0 &&
            unbound("x", fns.quorvel_attribute_namespace_uri(attribute)))
          return true;
      }
    } else if (kind != QUORVEL_NODE_TEXT && kind != QUORVEL_NODE_CDATA && kind != QUORVEL_NODE_COMMENT &&
               kind != QUORVEL_NODE_PI) {
      return true;
    }
  }
  return cursor.failed();
}

PyObject *decoded(const char *text) {
  if (text == nullptr) text = "";
  return PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(std::strlen(text)), "surrogatepass");
}

// An open element: its tag and the prefixes it declared (owned).
struct Opened {
  PyObject *tag;
  PyObject *prefixes;  // a list, or null when it declares none
};

class Replay {
 public:
  Replay(PyObject *const *calls, PyObject *element_class, bool blank_text)
      : calls_(calls), element_class_(element_class), blank_text_(blank_text) {}
  Replay(const Replay &) = delete;
  Replay &operator=(const Replay &) = delete;
  ~Replay() {
    while (!open_.empty()) {
      Py_XDECREF(open_.back().tag);
      Py_XDECREF(open_.back().prefixes);
      open_.pop();
    }
    name_cache_free(&registry_);
  }

  bool run(QuorvelNode *root) {
    size_t closed = 0;
    Cursor cursor(root);
    QuorvelNode *node = root;
    while (node != nullptr) {
      int kind = fns.quorvel_node_get_type(node);
      bool ok = true;
      if (kind == QUORVEL_NODE_ELEMENT) {
        ok = start(reinterpret_cast<QuorvelElement *>(node));
      } else if (kind == QUORVEL_NODE_TEXT || kind == QUORVEL_NODE_CDATA) {
        ok = pending_.add(fns.quorvel_text_node_get_content(node));
        if (!ok) PyErr_NoMemory();
      } else if (kind == QUORVEL_NODE_COMMENT && calls_[kComment] != Py_None) {
        ok = flush() && call(kComment, decoded(fns.quorvel_comment_node_get_content(node)));
      } else if (kind == QUORVEL_NODE_PI && calls_[kPi] != Py_None) {
        ok = flush() && call(kPi, decoded(fns.quorvel_pi_node_get_target(node)),
                             decoded(fns.quorvel_pi_node_get_data(node)), true);
      }
      if (!ok) return false;
      node = cursor.next(&closed);
      for (; closed > 0; --closed)
        if (!end()) return false;
    }
    if (cursor.failed()) PyErr_NoMemory();
    return !cursor.failed();
  }

 private:
  // Calls the target's method with one or two arguments (owned; null: an
  // error already set), the answer dropped.
  bool call(Call which, PyObject *first, PyObject *second = nullptr, bool two = false) {
    PyObject *answer = nullptr;
    PyObject *arguments[] = {first, second};
    if (first != nullptr && (!two || second != nullptr))
      answer = PyObject_Vectorcall(calls_[which], arguments, two ? 2 : 1, nullptr);
    Py_XDECREF(first);
    Py_XDECREF(second);
    Py_XDECREF(answer);
    return answer != nullptr;
  }

  bool flush() {
    if (pending_.empty()) return true;
    PyObject *text = pending_.take(texts_.get());
    if (text == nullptr) return false;
    if ((!blank_text_ && is_blank(text)) || calls_[kData] == Py_None) {
      Py_DECREF(text);
      return true;
    }
    return call(kData, text);
  }

  // start_ns for each declaration, then start(tag, attributes).
  bool start(QuorvelElement *element) {
    PyObject *prefixes = nullptr;
    size_t count = fns.quorvel_element_namespace_count(element);
    if (count > 0 && (prefixes = PyList_New(0)) == nullptr) return false;
    bool ok = true;
    for (size_t i = 0; ok && i < count; ++i) {
      const char *uri = fns.quorvel_element_namespace_decl_uri(element, i);
      PyObject *prefix = decoded(fns.quorvel_element_namespace_decl_prefix(element, i));
      ok = prefix != nullptr && PyList_Append(prefixes, prefix) == 0;
      if (ok && calls_[kStartNs] != Py_None) {
        ok = flush() && call(kStartNs, Py_NewRef(prefix), decoded(uri), true);
      }
      Py_XDECREF(prefix);
    }
    PyObject *tag = ok ? cached_name(&registry_, fns.quorvel_element_namespace(element),
                                     fns.quorvel_element_name(element))
                       : nullptr;
    ok = tag != nullptr && flush() && open_.push(Opened{tag, prefixes});
    if (!ok) {
      if (!PyErr_Occurred()) PyErr_NoMemory();
      Py_XDECREF(tag);
      Py_XDECREF(prefixes);
      return false;
    }
    if (calls_[kStart] == Py_None) return true;
    PyObject *attributes = attributes_of(element);
    if (attributes == nullptr) return false;
    PyObject *arguments[] = {tag, attributes};
    PyObject *made = PyObject_Vectorcall(calls_[kStart], arguments, 2, nullptr);
    Py_DECREF(attributes);
    if (made == nullptr) return false;
    // An element the target makes takes the line of the start tag.
    int is_element = PyObject_IsInstance(made, element_class_);
    if (is_element > 0) {
      int line = fns.quorvel_node_line(fns.quorvel_element_as_node(element));
      PyObject *number = line > 0 ? PyLong_FromLong(line) : Py_NewRef(Py_None);
      is_element = number != nullptr && PyObject_SetAttrString(made, "sourceline", number) == 0 ? 0 : -1;
      Py_XDECREF(number);
    }
    Py_DECREF(made);
    return is_element == 0;
  }

  bool end() {
    Opened opened = open_.back();
    open_.pop();
    bool ok = flush() && (calls_[kEnd] == Py_None || call(kEnd, Py_NewRef(opened.tag)));
    Py_DECREF(opened.tag);
    if (opened.prefixes != nullptr) {
      for (Py_ssize_t i = PyList_GET_SIZE(opened.prefixes) - 1; ok && i >= 0 && calls_[kEndNs] != Py_None; --i)
        ok = call(kEndNs, Py_NewRef(PyList_GET_ITEM(opened.prefixes, i)));
      Py_DECREF(opened.prefixes);
    }
    return ok;
  }

  // The attributes as the parser gives them: "{uri}local" for a prefixed
  // name, the name as written otherwise; declarations left out.
  PyObject *attributes_of(QuorvelElement *element) {
    PyObject *attributes = PyDict_New();
    for (QuorvelAttribute *attribute = fns.quorvel_element_first_attribute(element);
         attributes != nullptr && attribute != nullptr; attribute = fns.quorvel_attribute_next(attribute)) {
      const char *written = fns.quorvel_attribute_get_name(attribute);
      if (std::strncmp(written, "xmlns", 5) == 0 && (written[5] == '\0' || written[5] == ':')) continue;
      const char *colon = std::strchr(written, ':');
      PyObject *name = colon != nullptr
                           ? cached_name(&registry_, fns.quorvel_attribute_namespace_uri(attribute), colon + 1)
                           : cached_name(&registry_, nullptr, written);
      const char *raw = fns.quorvel_attribute_get_value(element, attribute);
      PyObject *value = name != nullptr ? short_string(texts_.get(), raw, std::strlen(raw), "surrogatepass") : nullptr;
      if (value == nullptr || PyDict_SetItem(attributes, name, value) < 0) Py_CLEAR(attributes);
      Py_XDECREF(name);
      Py_XDECREF(value);
    }
    return attributes;
  }

  PyObject *const *calls_;
  PyObject *element_class_;
  bool blank_text_;
  ElementRegistry registry_{};  // only its name cache is used
  LocalShortStrings texts_;
  PendingText pending_;
  Pile<Opened> open_;
};

}  // namespace

// etree_replay(data, calls, element_class, blank_text) -> True, or None
// where the Python parser has to read the input (no call made then).
PyObject *accel_etree_replay(PyObject *, PyObject *args) {
  const char *data = nullptr;
  Py_ssize_t length = 0;
  PyObject *calls = nullptr;
  PyObject *element_class = nullptr;
  int blank_text = 1;
  if (!PyArg_ParseTuple(args, "y#O!Op:etree_replay", &data, &length, &PyTuple_Type, &calls, &element_class,
                        &blank_text))
    return nullptr;
  if (PyTuple_GET_SIZE(calls) != kCallCount) {
    PyErr_SetString(PyExc_TypeError, "calls must be (start, end, data, comment, pi, start_ns, end_ns)");
    return nullptr;
  }
  if (!state.bound) return raise_module_error(kNotBound);
  QuorvelDocument *document = etree_parse_document(data, length);
  if (document == nullptr) Py_RETURN_NONE;
  QuorvelElement *top = fns.quorvel_document_root(document);
  QuorvelNode *root = top != nullptr ? fns.quorvel_element_as_node(top) : nullptr;
  if (root == nullptr || declines(root)) {
    fns.quorvel_document_free(document);
    Py_RETURN_NONE;
  }
  // The target's calls may take as long as they like: the library document
  // is this call's own, read by no one else.
  bool ok = Replay(&PyTuple_GET_ITEM(calls, 0), element_class, blank_text != 0).run(root);
  fns.quorvel_document_free(document);
  if (!ok) return nullptr;
  Py_RETURN_TRUE;
}

}  // namespace qv_accel
