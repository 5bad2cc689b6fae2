// The start and end events iterparse hands out for a quorvel.etree tree
// built whole: ("start", element) before an element's children and
// ("end", element) after them, comments and processing instructions
// giving none, as a list made in one walk. The walk keeps its own stack:
// the depth of the tree is not the depth of the C stack.
#include "python/interned_names.h"
#include "python/module_functions.h"
#include "python/pile.h"

namespace qv_accel {
namespace {

enum Field : size_t { kChildren, kStart, kEnd, kFieldCount };
constexpr const char *kFieldNames[kFieldCount] = {"_children", "start", "end"};
using Names = InternedNames<kFieldCount>;

// An element whose children are being walked (borrowed: the tree holds
// them while the walk runs, as no Python code runs meanwhile).
struct Open {
  PyObject *element;
  PyObject *children;  // owned
  Py_ssize_t next;
};

class Walk {
 public:
  Walk(const Names &names, PyObject *events, bool starts, bool ends, PyObject *skipped)
      : names_(names), events_(events), starts_(starts), ends_(ends), skipped_(skipped) {}
  Walk(const Walk &) = delete;
  Walk &operator=(const Walk &) = delete;
  ~Walk() {
    while (!stack_.empty()) {
      Py_DECREF(stack_.back().children);
      stack_.pop();
    }
  }

  bool run(PyObject *root) {
    if (!open(root)) return false;
    while (!stack_.empty()) {
      Open &top = stack_.back();
      if (top.next >= PyList_GET_SIZE(top.children)) {
        PyObject *element = top.element;
        Py_DECREF(top.children);
        stack_.pop();
        if (ends_ && !add(kEnd, element)) return false;
        continue;
      }
      PyObject *child = PyList_GET_ITEM(top.children, top.next++);
      int skip = PyObject_IsInstance(child, skipped_);
      if (skip < 0 || (skip == 0 && !open(child))) return false;
    }
    return true;
  }

 private:
  bool add(Field event, PyObject *element) {
    PyObject *pair = PyTuple_Pack(2, names_[event], element);
    bool ok = pair != nullptr && PyList_Append(events_, pair) == 0;
    Py_XDECREF(pair);
    return ok;
  }

  bool open(PyObject *element) {
    if (starts_ && !add(kStart, element)) return false;
    PyObject *children = PyObject_GetAttr(element, names_[kChildren]);
    if (children == nullptr) return false;
    if (!PyList_Check(children)) {
      Py_DECREF(children);
      PyErr_SetString(PyExc_TypeError, "_children must be a list");
      return false;
    }
    if (!stack_.push(Open{element, children, 0})) {
      Py_DECREF(children);
      PyErr_NoMemory();
      return false;
    }
    return true;
  }

  const Names &names_;
  PyObject *events_;
  bool starts_;
  bool ends_;
  PyObject *skipped_;  // the classes whose nodes give no events
  Pile<Open> stack_;
};

}  // namespace

PyObject *accel_etree_events(PyObject *, PyObject *args) {
  PyObject *root = nullptr;
  int starts = 0;
  int ends = 0;
  PyObject *skipped = nullptr;
  if (!PyArg_ParseTuple(args, "OppO:etree_events", &root, &starts, &ends, &skipped)) return nullptr;
  Names names;
  if (!names.make(kFieldNames)) return nullptr;
  PyObject *events = PyList_New(0);
  if (events == nullptr) return nullptr;
  // Two tracked objects per element would start collections that walk the
  // young tree again and again; no Python code runs during the walk.
  int collecting = PyGC_Disable();
  bool ok = Walk(names, events, starts != 0, ends != 0, skipped).run(root);
  if (collecting) PyGC_Enable();
  if (!ok) Py_CLEAR(events);
  return events;
}

}  // namespace qv_accel
