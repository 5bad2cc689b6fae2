// The pairing of a quorvel.etree tree with its library copy (the kept
// document XPath runs on): every node and attribute dict of the tree
// points to the copy, and the elements of both trees are matched in
// document order. The Python loops over the tree's and the document's
// elements cost more than writing and reading the whole text.
#include "python/element.h"
#include "python/etree_pairing.h"
#include "python/interned_names.h"
#include "python/module_functions.h"
#include "python/pile.h"

namespace qv_accel {
namespace {

enum Field : size_t { kXcache, kAttrib, kChildren, kTag, kTagProperty, kDrop, kFieldCount };
constexpr const char *kFieldNames[kFieldCount] = {"_xcache", "_attrib", "_children", "_tag", "tag", "drop"};
using Names = InternedNames<kFieldCount>;

// Points owner to cache; a copy it pointed to before is dropped.
bool claim(PyObject *owner, PyObject *cache, const Names &names) {
  PyObject *old = PyObject_GetAttr(owner, names[kXcache]);
  if (old == nullptr) return false;
  bool ok = true;
  if (old != Py_None && old != cache) {
    PyObject *dropped = PyObject_CallMethodNoArgs(old, names[kDrop]);
    ok = dropped != nullptr;
    Py_XDECREF(dropped);
  }
  Py_DECREF(old);
  return ok && PyObject_SetAttr(owner, names[kXcache], cache) == 0;
}

// A children list being walked (owned).
struct Frame {
  PyObject *children;
  Py_ssize_t next;
};

// The children lists being walked; released with it.
class Frames {
 public:
  Frames() = default;
  Frames(const Frames &) = delete;
  Frames &operator=(const Frames &) = delete;
  ~Frames() {
    while (!empty()) pop();
  }
  bool push(PyObject *children) {
    if (items_.push(Frame{children, 0})) return true;
    PyErr_NoMemory();
    return false;
  }
  bool empty() const { return items_.empty(); }
  Frame &top() { return items_.back(); }
  void pop() {
    Py_DECREF(items_.back().children);
    items_.pop();
  }

 private:
  Pile<Frame> items_;
};

// One node: claimed, its attribute dict claimed when it is of the tree's
// class (the dict all elements without attributes share is left as it
// is), kept in `ours` when its tag is a str. The children list comes
// back (owned) in *children.
bool visit(PyObject *node, PyObject *cache, PyObject *element_class, PyObject *attrib_class, PyObject *shared_class,
           const Names &names, PyObject *ours, bool *watched, PyObject **children) {
  *children = nullptr;
  if (!claim(node, cache, names)) return false;
  PyObject *attrib = PyObject_GetAttr(node, names[kAttrib]);
  if (attrib == nullptr) return false;
  bool ok = true;
  if (reinterpret_cast<PyObject *>(Py_TYPE(attrib)) == attrib_class) {
    ok = claim(attrib, cache, names);
  } else if (reinterpret_cast<PyObject *>(Py_TYPE(attrib)) != shared_class) {
    *watched = false;  // a dict given by the caller: its edits cannot be seen
  }
  Py_DECREF(attrib);
  if (!ok) return false;
  // Element's own tag property reads _tag; a subclass may answer otherwise.
  bool plain = reinterpret_cast<PyObject *>(Py_TYPE(node)) == element_class;
  PyObject *tag = PyObject_GetAttr(node, names[plain ? kTag : kTagProperty]);
  if (tag == nullptr) return false;
  ok = !PyUnicode_Check(tag) || PyList_Append(ours, node) == 0;
  Py_DECREF(tag);
  if (!ok) return false;
  *children = PyObject_GetAttr(node, names[kChildren]);
  if (*children != nullptr && !PyList_Check(*children)) {
    Py_CLEAR(*children);
    PyErr_SetString(PyExc_TypeError, "_children must be a list");
  }
  return *children != nullptr;
}

QuorvelElement *library_element(uint64_t address) {
  return reinterpret_cast<QuorvelElement *>(static_cast<uintptr_t>(address));
}

// The element after `element` in document order under `top`, or null.
QuorvelElement *successor(QuorvelElement *top, QuorvelElement *element) {
  QuorvelElement *child = fns.quorvel_element_first_child_any(element);
  if (child != nullptr) return child;
  for (QuorvelElement *node = element; node != nullptr && node != top; node = fns.quorvel_element_parent(node)) {
    QuorvelElement *sibling = fns.quorvel_element_next_sibling_any(node);
    if (sibling != nullptr) return sibling;
  }
  return nullptr;
}

}  // namespace

PyObject *accel_etree_claim(PyObject *, PyObject *args) {
  PyObject *root = nullptr;
  PyObject *cache = nullptr;
  PyObject *element_class = nullptr;
  PyObject *attrib_class = nullptr;
  PyObject *shared_class = nullptr;
  if (!PyArg_ParseTuple(args, "OOOOO:etree_claim", &root, &cache, &element_class, &attrib_class, &shared_class))
    return nullptr;
  Names names;
  if (!names.make(kFieldNames)) return nullptr;
  PyObject *ours = PyList_New(0);
  if (ours == nullptr) return nullptr;
  bool watched = true;
  Frames frames;
  PyObject *node = root;
  while (true) {
    PyObject *children = nullptr;
    if (!visit(node, cache, element_class, attrib_class, shared_class, names, ours, &watched, &children)) {
      Py_DECREF(ours);
      return nullptr;
    }
    if (PyList_GET_SIZE(children) > 0) {
      if (!frames.push(children)) {
        Py_DECREF(children);
        Py_DECREF(ours);
        return nullptr;
      }
    } else {
      Py_DECREF(children);
    }
    // The lists are read live, as a walk over them in Python reads them.
    while (!frames.empty() && frames.top().next >= PyList_GET_SIZE(frames.top().children)) frames.pop();
    if (frames.empty()) break;
    Frame &top = frames.top();
    node = PyList_GET_ITEM(top.children, top.next++);
  }
  PyObject *answer = Py_BuildValue("(NO)", ours, watched ? Py_True : Py_False);
  return answer;
}

PyObject *accel_etree_pair(PyObject *, PyObject *args) {
  PyObject *ours = nullptr;
  unsigned long long root = 0;
  if (!PyArg_ParseTuple(args, "O!K:etree_pair", &PyList_Type, &ours, &root)) return nullptr;
  if (raise_if_poison(root)) return nullptr;
  if (!state.bound) return raise_module_error(kNotBound);
  Pairing pairing;
  if (!pairing.make()) return nullptr;
  QuorvelElement *top = library_element(root);
  QuorvelElement *theirs = top;
  Py_ssize_t count = PyList_GET_SIZE(ours);
  Py_ssize_t i = 0;
  bool ok = true;
  for (; ok && i < count && theirs != nullptr; ++i, theirs = successor(top, theirs))
    ok = pairing.add(theirs, PyList_GET_ITEM(ours, i));
  if (!ok) return nullptr;
  if (i != count || theirs != nullptr) Py_RETURN_NONE;  // the trees do not pair
  PyObject *tree_element = pairing.take_tree_element();
  return Py_BuildValue("(NN)", tree_element, pairing.take_library_element());
}

}  // namespace qv_accel
