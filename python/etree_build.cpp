// Builds a quorvel.etree tree (Python Element objects) from a document the
// library read, in one call: the tree the parser's TreeBuilder would make
// from the same text, with tags in Clark notation, attributes in an _Attrib
// dict (none on an element without attributes, nor a children list on one
// without children: those read the class's shared empty ones), text and
// tails joined from text and CDATA nodes, comments and processing
// instructions inside the root as their own elements (or left
// out, their surrounding text joined, as a TreeBuilder that does not
// insert them has it), text all of white space kept or dropped, _nsmap
// from the declarations an element makes and sourceline from the library's
// line of the start tag; the comments and processing instructions beside
// the root (those kept) become its _prolog and _epilog lists. Entity
// references left as nodes decline (None):
// the Python parser reads those documents.
//
// The walk keeps its own stack; the depth of the document is not the depth
// of the C stack.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "python/element.h"
#include "python/etree_input.h"
#include "python/interned_names.h"
#include "python/module_functions.h"
#include "python/name_cache.h"
#include "python/pile.h"
#include "python/short_strings.h"

namespace qv_accel {
namespace {

// The classes of the tree (kinds tuple): Element, the comment and PI
// classes, the attribute dict class, then the Comment and
// ProcessingInstruction factories that are those nodes' tags.
struct Classes {
  PyTypeObject *element = nullptr;
  PyTypeObject *comment = nullptr;
  PyTypeObject *pi = nullptr;
  PyTypeObject *attrib = nullptr;
  PyObject *comment_tag = nullptr;
  PyObject *pi_tag = nullptr;

  bool read(PyObject *kinds) {
    if (!PyTuple_Check(kinds) || PyTuple_GET_SIZE(kinds) != 6) {
      PyErr_SetString(PyExc_TypeError, "kinds must be a tuple of 4 classes and 2 factories");
      return false;
    }
    PyTypeObject **types[] = {&element, &comment, &pi, &attrib};
    for (int i = 0; i < 4; ++i) {
      PyObject *type = PyTuple_GET_ITEM(kinds, i);
      if (!PyType_Check(type)) {
        PyErr_SetString(PyExc_TypeError, "kinds must start with 4 classes");
        return false;
      }
      *types[i] = reinterpret_cast<PyTypeObject *>(type);
    }
    if (!PyType_IsSubtype(attrib, &PyDict_Type)) {
      PyErr_SetString(PyExc_TypeError, "the attribute class must be a dict");
      return false;
    }
    comment_tag = PyTuple_GET_ITEM(kinds, 4);
    pi_tag = PyTuple_GET_ITEM(kinds, 5);
    return true;
  }
};

// The fields set on each object.
// (and the names of iterparse's events).
enum Field : size_t {
  kTag, kXcache, kAttrib, kChildren, kParent, kNsmap, kSourceline, kText, kTail, kChecks, kTarget, kProlog, kEpilog,
  kStart, kEnd, kFieldCount
};
constexpr const char *kFieldNames[kFieldCount] = {"_tag",    "_xcache", "_attrib",  "_children", "_parent",
                                                  "_nsmap",  "sourceline", "_text", "_tail",     "_checks",
                                                  "_target", "_prolog", "_epilog", "start",     "end"};
using Names = InternedNames<kFieldCount>;

// An element whose children are being built. References owned.
struct Open {
  QuorvelNode *next;    // the next child node to read
  PyObject *element;
  PyObject *children;   // its _children list, made with the first child
  PyObject *last;       // the last child made (its tail gets the text that follows), or null
};

// The stack of open elements; what it holds is released with it.
class Stack {
 public:
  Stack() = default;
  Stack(const Stack &) = delete;
  Stack &operator=(const Stack &) = delete;
  ~Stack() {
    while (!empty()) pop();
  }
  bool push(const Open &open) {
    if (items_.push(open)) return true;
    PyErr_NoMemory();
    return false;
  }
  Open &top() { return items_.back(); }
  bool empty() const { return items_.empty(); }
  void pop() {
    Open &open = items_.back();
    Py_DECREF(open.element);
    Py_XDECREF(open.children);
    Py_XDECREF(open.last);
    items_.pop();
  }

 private:
  Pile<Open> items_;
};

// The answer of a step: done, declined (the Python parser takes over) or
// failed with the error set.
enum class Step { ok, decline, error };

class Builder {
 public:
  // What the tree keeps: comments, processing instructions, text that is
  // all white space.
  struct Keep {
    bool comments;
    bool pis;
    bool blank_text;
  };

  // Which of iterparse's events the build lists: "start" as an element is
  // made, "end" once its content is. The elements go to one list and, when
  // both kinds are wanted, the events' names to another: a tuple for each
  // event would be that many more objects for the collector to walk.
  struct Events {
    bool starts;
    bool ends;
  };

  // copy: what every node's _xcache is set to (borrowed; None, or the
  // library copy the tree is built from); events: the lists of the events'
  // elements and names (borrowed), or nulls.
  Builder(const Classes &classes, const Names &names, PyObject *no_arguments, Keep keep, PyObject *copy,
          PyObject *const *events = nullptr, Events wanted = {false, false})
      : classes_(classes), names_(names), no_arguments_(no_arguments), keep_(keep), copy_(copy),
        events_(events), wanted_(wanted) {}
  Builder(const Builder &) = delete;
  Builder &operator=(const Builder &) = delete;
  ~Builder() {
    name_cache_free(&registry_);
    Py_XDECREF(root_);
  }

  // Builds the tree of the element; root() then holds it.
  Step build(QuorvelElement *top) {
    Step step = open_element(top, nullptr);
    while (step == Step::ok && !stack_.empty()) {
      Open &open = stack_.top();
      QuorvelNode *node = open.next;
      if (node == nullptr) {
        step = flush_text(open);
        if (step == Step::ok && wanted_.ends && !event(kEnd, open.element)) step = Step::error;
        stack_.pop();
        continue;
      }
      open.next = fns.quorvel_node_next_sibling(node);
      step = child_kept(open, node);
    }
    return step;
  }
  // The comments and processing instructions beside the root element that
  // the tree keeps, as lists on the root: _prolog before it, _epilog after
  // it (set only when there are some).
  Step siblings(QuorvelDocument *document, QuorvelElement *top) {
    PyObject *lists[2] = {nullptr, nullptr};
    size_t side = 0;
    bool ok = true;
    for (QuorvelNode *node = fns.quorvel_document_first_child(document); ok && node != nullptr;
         node = fns.quorvel_node_next_sibling(node)) {
      if (node == fns.quorvel_element_as_node(top)) {
        side = 1;
        continue;
      }
      int kind = fns.quorvel_node_get_type(node);
      if (!(kind == QUORVEL_NODE_COMMENT && keep_.comments) && !(kind == QUORVEL_NODE_PI && keep_.pis)) continue;
      if (lists[side] == nullptr) lists[side] = PyList_New(0);
      PyObject *made = lists[side] != nullptr ? top_leaf(node) : nullptr;
      ok = made != nullptr && PyList_Append(lists[side], made) == 0;
      Py_XDECREF(made);
    }
    for (size_t i = 0; i < 2; ++i) {
      if (ok && lists[i] != nullptr) ok = PyObject_SetAttr(root_, names_[i == 0 ? kProlog : kEpilog], lists[i]) == 0;
      Py_XDECREF(lists[i]);
    }
    return ok ? Step::ok : Step::error;
  }

  // Whether text nodes of the document were joined into one text.
  bool joined() const { return joined_; }
  PyObject *take_root() {
    PyObject *root = root_;
    root_ = nullptr;
    return root;
  }

 private:
  bool event(Field name, PyObject *element) {
    return PyList_Append(events_[0], element) == 0 &&
           (events_[1] == nullptr || PyList_Append(events_[1], names_[name]) == 0);
  }

  // A comment or PI the tree does not keep is not there: the text around
  // it is one text (a TreeBuilder that does not insert them has it so).
  Step child_kept(Open &open, QuorvelNode *node) {
    int kind = fns.quorvel_node_get_type(node);
    if ((kind == QUORVEL_NODE_COMMENT && !keep_.comments) || (kind == QUORVEL_NODE_PI && !keep_.pis)) return Step::ok;
    return child(open, node);
  }

  Step child(Open &open, QuorvelNode *node) {
    int kind = fns.quorvel_node_get_type(node);
    if (kind == QUORVEL_NODE_TEXT || kind == QUORVEL_NODE_CDATA) {
      // The tree holds one text where the document has a CDATA section or
      // several text nodes in a row: its nodes no longer match the document's.
      if (kind == QUORVEL_NODE_CDATA || !pending_.empty()) joined_ = true;
      const char *text = fns.quorvel_text_node_get_content(node);
      return text == nullptr || pending_.add(text) ? Step::ok : Step::error;
    }
    Step step = flush_text(open);
    if (step != Step::ok) return step;
    switch (kind) {
      case QUORVEL_NODE_ELEMENT:
        // An element node is its element handle (quorvel_element_as_node gives the same object).
        return open_element(reinterpret_cast<QuorvelElement *>(node), &open);
      case QUORVEL_NODE_COMMENT:
        return leaf(open, classes_.comment, classes_.comment_tag, fns.quorvel_comment_node_get_content(node), nullptr);
      case QUORVEL_NODE_PI:
        return leaf(open, classes_.pi, classes_.pi_tag, fns.quorvel_pi_node_get_target(node),
                    fns.quorvel_pi_node_get_data(node), true);
      default:
        return Step::decline;  // an entity reference, or a kind a parse does not put in an element
    }
  }

  // The text read since the last child goes to the element's text, or to
  // that child's tail.
  Step flush_text(Open &open) {
    if (pending_.empty()) return Step::ok;
    PyObject *text = pending_.take(texts_.get());
    if (text == nullptr) return Step::error;
    if (!keep_.blank_text && is_blank(text)) {
      Py_DECREF(text);
      return Step::ok;
    }
    int stored = open.last != nullptr ? PyObject_SetAttr(open.last, names_[kTail], text)
                                      : PyObject_SetAttr(open.element, names_[kText], text);
    Py_DECREF(text);
    return stored == 0 ? Step::ok : Step::error;
  }

  // A new object of the type with the fields Element.__init__ sets, in its
  // order, but the attributes (null: none) and the children; null with the
  // error set.
  PyObject *make(PyTypeObject *type, PyObject *tag, PyObject *attrib, PyObject *parent, PyObject *nsmap,
                 PyObject *line) {
    PyObject *object = type->tp_new(type, no_arguments_, nullptr);
    if (object == nullptr) return nullptr;
    // None is the class's own value of _xcache and _parent.
    bool made = PyObject_SetAttr(object, names_[kTag], tag) == 0 &&
                (copy_ == Py_None || PyObject_SetAttr(object, names_[kXcache], copy_) == 0) &&
                (attrib == nullptr || PyObject_SetAttr(object, names_[kAttrib], attrib) == 0) &&
                (parent == nullptr || PyObject_SetAttr(object, names_[kParent], parent) == 0) &&
                (nsmap == nullptr || PyObject_SetAttr(object, names_[kNsmap], nsmap) == 0) &&
                (line == nullptr || PyObject_SetAttr(object, names_[kSourceline], line) == 0);
    if (!made) Py_CLEAR(object);
    return object;
  }

  // An empty attribute dict, its _xcache set and names checked when set
  // (the trees built here follow lxml's conventions).
  PyObject *new_attrib() {
    PyObject *attrib = classes_.attrib->tp_new(classes_.attrib, no_arguments_, nullptr);
    if (attrib != nullptr && (PyObject_SetAttr(attrib, names_[kXcache], copy_) < 0 ||
                              PyObject_SetAttr(attrib, names_[kChecks], Py_True) < 0))
      Py_CLEAR(attrib);
    return attrib;
  }

  // Appends a made child to the open element; the child becomes its last.
  Step adopt(Open &open, PyObject *child) {
    if (open.children == nullptr) {
      open.children = PyList_New(0);
      if (open.children == nullptr || PyObject_SetAttr(open.element, names_[kChildren], open.children) < 0) {
        Py_DECREF(child);
        return Step::error;
      }
    }
    if (PyList_Append(open.children, child) < 0) {
      Py_DECREF(child);
      return Step::error;
    }
    Py_XSETREF(open.last, child);
    return Step::ok;
  }

  // A comment (text first) or a processing instruction as lxml keeps it:
  // _target the target (first), text the data (second, "" when none).
  Step leaf(Open &open, PyTypeObject *type, PyObject *tag, const char *first, const char *second,
            bool split = false) {
    PyObject *node = made_leaf(type, tag, first, second, split, open.element);
    return node != nullptr ? adopt(open, node) : Step::error;
  }

  // A comment or processing instruction of the document's top level as a
  // node of no parent (new reference); null with the error set.
  PyObject *top_leaf(QuorvelNode *node) {
    if (fns.quorvel_node_get_type(node) == QUORVEL_NODE_COMMENT)
      return made_leaf(classes_.comment, classes_.comment_tag, fns.quorvel_comment_node_get_content(node), nullptr,
                       false, nullptr);
    return made_leaf(classes_.pi, classes_.pi_tag, fns.quorvel_pi_node_get_target(node),
                     fns.quorvel_pi_node_get_data(node), true, nullptr);
  }

  // The comment or processing instruction node (new reference) under
  // parent (null: none); null with the error set.
  PyObject *made_leaf(PyTypeObject *type, PyObject *tag, const char *first, const char *second, bool split,
                      PyObject *parent) {
    if (first == nullptr) first = "";
    const char *content = split ? (second != nullptr ? second : "") : first;
    PyObject *text = PyUnicode_DecodeUTF8(content, static_cast<Py_ssize_t>(std::strlen(content)), "surrogatepass");
    PyObject *target =
        split && text != nullptr
            ? PyUnicode_DecodeUTF8(first, static_cast<Py_ssize_t>(std::strlen(first)), "surrogatepass")
            : nullptr;
    PyObject *node = text != nullptr && (!split || target != nullptr)
                         ? make(type, tag, nullptr, parent, nullptr, nullptr)
                         : nullptr;
    bool made = node != nullptr && PyObject_SetAttr(node, names_[kText], text) == 0 &&
                (!split || PyObject_SetAttr(node, names_[kTarget], target) == 0);
    Py_XDECREF(target);
    Py_XDECREF(text);
    if (!made) Py_CLEAR(node);
    return node;
  }

  // The element's attributes as the parser gives them: "{uri}local" for a
  // prefixed name, the name as written otherwise; declarations left out.
  // None (*made null) when there are none. A prefix bound to nothing
  // declines (the parser refuses the name).
  Step attributes(QuorvelElement *element, PyObject **made) {
    *made = nullptr;
    PyObject *attrib = nullptr;
    for (QuorvelAttribute *attribute = fns.quorvel_element_first_attribute(element); attribute != nullptr;
         attribute = fns.quorvel_attribute_next(attribute)) {
      const char *written = fns.quorvel_attribute_get_name(attribute);
      if (std::strncmp(written, "xmlns", 5) == 0 && (written[5] == '\0' || written[5] == ':')) continue;
      if (attrib == nullptr && (attrib = new_attrib()) == nullptr) return Step::error;
      const char *colon = std::strchr(written, ':');
      const char *uri = colon != nullptr ? fns.quorvel_attribute_namespace_uri(attribute) : nullptr;
      if (colon != nullptr && (uri == nullptr || uri[0] == '\0')) {
        Py_DECREF(attrib);
        return Step::decline;
      }
      PyObject *name = uri != nullptr ? cached_name(&registry_, uri, colon + 1)
                                      : cached_name(&registry_, nullptr, written);
      const char *raw = fns.quorvel_attribute_get_value(element, attribute);
      PyObject *value = name != nullptr ? short_string(texts_.get(), raw, std::strlen(raw), "surrogatepass") : nullptr;
      bool stored = value != nullptr && PyDict_SetItem(attrib, name, value) == 0;
      Py_XDECREF(name);
      Py_XDECREF(value);
      if (!stored) {
        Py_DECREF(attrib);
        return Step::error;
      }
    }
    *made = attrib;
    return Step::ok;
  }

  // {prefix or None: uri} of the declarations the element makes, or None
  // (new references); null with the error set.
  PyObject *declarations(QuorvelElement *element) {
    size_t count = fns.quorvel_element_namespace_count(element);
    if (count == 0) return Py_NewRef(Py_None);
    PyObject *nsmap = PyDict_New();
    for (size_t i = 0; nsmap != nullptr && i < count; ++i) {
      const char *prefix = fns.quorvel_element_namespace_decl_prefix(element, i);
      const char *uri = fns.quorvel_element_namespace_decl_uri(element, i);
      if (uri == nullptr) uri = "";
      PyObject *key = prefix != nullptr && prefix[0] != '\0'
                          ? PyUnicode_DecodeUTF8(prefix, static_cast<Py_ssize_t>(std::strlen(prefix)), "surrogatepass")
                          : Py_NewRef(Py_None);
      PyObject *value = key != nullptr ? cached_name(&registry_, nullptr, uri) : nullptr;
      bool stored = value != nullptr && PyDict_SetItem(nsmap, key, value) == 0;
      Py_XDECREF(key);
      Py_XDECREF(value);
      if (!stored) Py_CLEAR(nsmap);
    }
    return nsmap;
  }

  Step open_element(QuorvelElement *element, Open *parent) {
    const char *uri = fns.quorvel_element_namespace(element);
    const char *prefix = fns.quorvel_element_prefix(element);
    if (prefix != nullptr && prefix[0] != '\0' && (uri == nullptr || uri[0] == '\0')) return Step::decline;
    PyObject *attrib = nullptr;
    Step step = attributes(element, &attrib);
    if (step != Step::ok) return step;
    PyObject *tag = cached_name(&registry_, uri, fns.quorvel_element_name(element));
    PyObject *nsmap = tag != nullptr ? declarations(element) : nullptr;
    int line_number = fns.quorvel_node_line(fns.quorvel_element_as_node(element));
    PyObject *line = line_number > 0 ? PyLong_FromLong(line_number) : Py_NewRef(Py_None);
    PyObject *made = nsmap != nullptr && line != nullptr
                         ? make(classes_.element, tag, attrib, parent != nullptr ? parent->element : nullptr,
                                nsmap == Py_None ? nullptr : nsmap, line == Py_None ? nullptr : line)
                         : nullptr;
    for (PyObject *field : {tag, attrib, nsmap, line}) Py_XDECREF(field);
    if (made == nullptr || (wanted_.starts && !event(kStart, made))) {
      Py_XDECREF(made);
      return Step::error;
    }
    if (parent == nullptr) {
      root_ = Py_NewRef(made);
    } else {
      Py_INCREF(made);
      if (adopt(*parent, made) != Step::ok) {
        Py_DECREF(made);
        return Step::error;
      }
    }
    // The parent's entry may move as the stack grows: it is not used after this.
    if (!stack_.push(Open{fns.quorvel_node_first_child(fns.quorvel_element_as_node(element)), made, nullptr,
                          nullptr})) {
      Py_DECREF(made);
      return Step::error;
    }
    return Step::ok;
  }

  const Classes &classes_;
  const Names &names_;
  PyObject *no_arguments_;  // the empty tuple for constructors
  Keep keep_;
  PyObject *copy_;
  PyObject *const *events_;
  Events wanted_;
  ElementRegistry registry_{};  // only its name cache is used
  LocalShortStrings texts_;
  PendingText pending_;
  Stack stack_;
  PyObject *root_ = nullptr;
  bool joined_ = false;
};

// The tree with the document it was built from kept as its library copy:
// (root, document address, registry capsule, address of the document's
// root element), the two trees paired later where they are first needed;
// the document is freed when that cannot be made.
PyObject *kept_result(PyObject *root, QuorvelDocument *document, QuorvelElement *top) {
  PyObject *address = PyLong_FromVoidPtr(document);
  PyObject *capsule = address != nullptr ? new_registry_capsule() : nullptr;
  PyObject *answer = nullptr;
  if (capsule != nullptr) {
    answer = Py_BuildValue("(NNNK)", root, address, capsule,
                           static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(top)));
    if (answer != nullptr) return answer;
  } else {
    Py_DECREF(root);
    Py_XDECREF(address);
  }
  free_document_keeping_error(document);
  return nullptr;
}

}  // namespace

// Parses like the package's parse(), positions kept.
QuorvelDocument *etree_parse_document(const char *data, Py_ssize_t length) {
  QuorvelParseOptions options{};
  options.flags = QUORVEL_PARSE_UNDECLARED_ENTITY_FATAL;
  options.strict = -1;
  options.max_depth = 0;
  options.recover = 0;
  int status = 0;
  return fns.quorvel_parse_string_ex(data, static_cast<size_t>(length), &options, &status);
}

PyObject *accel_etree_build(PyObject *, PyObject *args) {
  const char *data = nullptr;
  Py_ssize_t length = 0;
  PyObject *kinds = nullptr;
  int comments = 1;
  int pis = 1;
  int blank_text = 1;
  PyObject *copy = Py_None;
  int events = 0;  // bits: 1 start events, 2 end events
  if (!PyArg_ParseTuple(args, "y#O|pppOi:etree_build", &data, &length, &kinds, &comments, &pis, &blank_text, &copy,
                        &events))
    return nullptr;
  if (events != 0 && copy != Py_None) {
    PyErr_SetString(PyExc_TypeError, "a tree built with its events keeps no copy");
    return nullptr;
  }
  if (!state.bound) return raise_module_error(kNotBound);
  // Only a tree that holds every node of the document pairs with it.
  bool keep = copy != Py_None && comments && pis && blank_text;
  Classes classes;
  Names names;
  if (!classes.read(kinds) || !names.make(kFieldNames)) return nullptr;
  PyObject *no_arguments = PyTuple_New(0);
  if (no_arguments == nullptr) return nullptr;
  QuorvelDocument *document = etree_parse_document(data, length);
  if (document == nullptr) {  // the Python parser reports the error
    Py_DECREF(no_arguments);
    Py_RETURN_NONE;
  }
  QuorvelElement *top = fns.quorvel_document_root(document);
  Step step = Step::decline;
  PyObject *root = nullptr;
  PyObject *event_lists[2] = {nullptr, nullptr};
  if (top != nullptr) {
    // Tracked objects made for each element would start a collection every
    // few hundred elements, each walking the young part of the growing tree.
    // No Python code runs while the tree is made (the lock is held
    // throughout), so no one else sees the collector paused.
    int collecting = PyGC_Disable();
    event_lists[0] = events != 0 ? PyList_New(0) : nullptr;
    event_lists[1] = events == 3 ? PyList_New(0) : nullptr;
    Builder builder(classes, names, no_arguments, Builder::Keep{comments != 0, pis != 0, blank_text != 0},
                    keep ? copy : Py_None, event_lists, Builder::Events{(events & 1) != 0, (events & 2) != 0});
    if ((events != 0 && event_lists[0] == nullptr) || (events == 3 && event_lists[1] == nullptr)) step = Step::error;
    if (step != Step::error) step = builder.build(top);
    if (step == Step::ok) step = builder.siblings(document, top);
    if (step == Step::ok) root = builder.take_root();
    keep = keep && !builder.joined();
    if (collecting) PyGC_Enable();
  }
  Py_DECREF(no_arguments);
  if (step == Step::ok && keep) return kept_result(root, document, top);
  fns.quorvel_document_free(document);
  if (step != Step::ok) {
    Py_XDECREF(event_lists[0]);
    Py_XDECREF(event_lists[1]);
  }
  if (step == Step::error) return nullptr;
  if (step == Step::decline) Py_RETURN_NONE;
  if (events != 0)
    return Py_BuildValue("(NNN)", root, event_lists[0],
                         event_lists[1] != nullptr ? event_lists[1] : Py_NewRef(Py_None));
  return root;
}

}  // namespace qv_accel
