// The Element type: attributes, navigation, length, subscripting and
// deallocation.
#include <cstring>

#include "python/element.h"
#include "python/element_attributes.h"
#include "python/element_clear.h"
#include "python/element_remove.h"
#include "python/element_text.h"
#include "python/name_cache.h"

namespace qv_accel {
namespace {

ElementObject *as_element(PyObject *self) { return reinterpret_cast<ElementObject *>(self); }

// Sets the closed-document error and gives null, which getters return as it is; the setters and
// the length function, which answer with an int, drop it and return -1.
PyObject *closed_document() { return raise_module_error(kClosedDocument); }

QuorvelNode *node_of(const ElementObject *self) { return fns.quorvel_element_as_node(element_of(self)); }

PyObject *decode_or_none(const char *text) {
  if (text == nullptr) Py_RETURN_NONE;
  return PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(std::strlen(text)), "strict");
}

// A wrapper derived from `source` for another element: it takes the
// source's document and joins the source's registry.
PyObject *derived(const ElementObject *source, QuorvelElement *element) {
  if (element == nullptr) Py_RETURN_NONE;
  // A new wrapper is made on every call, so two getparent() calls give distinct objects for one
  // element. A source whose _document was deleted passes null here, which new_wrapper stores as
  // None.
  return wrap_element(reinterpret_cast<uintptr_t>(element), source->document, source->registry);
}

// ---- handle attributes: readable and writable in every state ----

// Stores a new value (null when deleted) into an owned field.
int store_field(PyObject **field, PyObject *value) {
  // The new reference is taken and stored before the old one is released, because that release can
  // run Python code that reads the field again.
  Py_XSETREF(*field, Py_XNewRef(value));
  return 0;
}

PyObject *field_or_none(PyObject *field) { return Py_NewRef(field != nullptr ? field : Py_None); }

PyObject *get_ptr(PyObject *self, void *) { return field_or_none(as_element(self)->ptr); }
int set_ptr(PyObject *self, PyObject *value, void *) { return store_field(&as_element(self)->ptr, value); }
PyObject *get_document(PyObject *self, void *) { return field_or_none(as_element(self)->document); }
int set_document(PyObject *self, PyObject *value, void *) { return store_field(&as_element(self)->document, value); }

PyObject *get_raw(PyObject *self, void *) {
  uint64_t raw = as_element(self)->raw;
  if (raw == 0) Py_RETURN_NONE;
  return PyLong_FromUnsignedLongLong(raw);
}

int set_raw(PyObject *self, PyObject *value, void *) {
  if (value == nullptr || value == Py_None) {
    as_element(self)->raw = 0;
    return 0;
  }
  if (!PyLong_Check(value)) {
    PyErr_SetString(PyExc_TypeError, "_raw must be an address int");
    return -1;
  }
  uint64_t address = 0;
  // The int may lie in the signed or the unsigned 64-bit range: -1 is stored as 2^64-1, the same
  // bits. Anything wider fails with OverflowError and leaves raw as it was.
  if (!address_from_int(value, &address)) return -1;
  as_element(self)->raw = address;
  return 0;
}

// ---- element attributes ----

PyObject *get_tag(PyObject *self, void *) {
  ElementObject *element = as_element(self);
  if (is_poisoned(element)) return closed_document();
  // The order of the tests matters: a closed document raises even when a tag is cached, while a
  // cached tag still answers for an inert wrapper.
  if (element->tag_cache != nullptr) return Py_NewRef(element->tag_cache);
  if (is_inert(element)) Py_RETURN_NONE;
  PyObject *tag = cached_name(element->registry, fns.quorvel_element_namespace(element_of(element)),
                              fns.quorvel_element_name(element_of(element)));
  if (tag == nullptr) return nullptr;
  element->tag_cache = Py_NewRef(tag);
  return tag;
}

// Renaming goes through the package's hook (`_py_rename` on the type), which
// owns the library call and its checks; the cached tag is dropped after it.
int set_tag(PyObject *self, PyObject *value, void *) {
  ElementObject *element = as_element(self);
  if (is_poisoned(element)) {
    closed_document();
    return -1;
  }
  if (value == nullptr) {
    PyErr_SetString(PyExc_AttributeError, "an element's tag cannot be deleted");
    return -1;
  }
  // Looked up on the type, so a plain function comes back unbound and self has to be passed as the
  // first argument.
  PyObject *hook = PyObject_GetAttrString(reinterpret_cast<PyObject *>(Py_TYPE(self)), "_py_rename");
  if (hook == nullptr) return -1;
  PyObject *result = PyObject_CallFunctionObjArgs(hook, self, value, nullptr);
  Py_DECREF(hook);
  if (result == nullptr) return -1;
  Py_DECREF(result);
  // Reached only when the hook succeeded, so a refused rename keeps the cached tag. Clearing
  // afterwards also drops a tag the hook itself cached by reading self.tag.
  Py_CLEAR(element->tag_cache);
  return 0;
}

PyObject *get_text(PyObject *self, void *) {
  ElementObject *element = as_element(self);
  if (is_poisoned(element)) return closed_document();
  if (is_inert(element)) Py_RETURN_NONE;
  // Only a run that opens the content counts: <a>x<b/>y</a> gives "x", and <a><b/>y</a> gives
  // None, y being the tail of b.
  return text_run_or_none(fns.quorvel_node_first_child(node_of(element)), registry_texts(element->registry));
}

int set_text(PyObject *self, PyObject *value, void *) {
  ElementObject *element = as_element(self);
  if (is_poisoned(element)) {
    closed_document();
    return -1;
  }
  if (value == nullptr) {
    PyErr_SetString(PyExc_NotImplementedError, "deleting text");
    return -1;
  }
  if (!state.bound) {
    raise_module_error(kNotBound);
    return -1;
  }
  Py_ssize_t length = 0;
  // Raises TypeError for a value that is not a str, None included. The bytes belong to value and
  // stay valid while the caller holds it.
  const char *text = PyUnicode_AsUTF8AndSize(value, &length);
  if (text == nullptr) return -1;
  // The library takes a NUL-terminated text: a NUL inside would silently
  // cut the new content.
  if (std::strlen(text) != static_cast<size_t>(length)) {
    PyErr_SetString(PyExc_ValueError, "embedded null character");
    return -1;
  }
  if (!xml_compatible(text, static_cast<size_t>(length))) {
    PyErr_SetString(PyExc_ValueError,
                    "All strings must be XML compatible: Unicode or ASCII, no NULL bytes or control characters");
    return -1;
  }
  // With children the package's hook replaces the text before the first
  // one and keeps the children; the library's call replaces the whole
  // content, which the bare module (no hook) does.
  PyObject *hook = nullptr;
  if (fns.quorvel_element_first_child_any(element_of(element)) != nullptr) {
    hook = PyObject_GetAttrString(reinterpret_cast<PyObject *>(Py_TYPE(self)), "_py_set_text");
    if (hook == nullptr) {
      // Only a missing hook falls back to the library call; another error from the lookup is
      // passed on.
      if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return -1;
      PyErr_Clear();
    }
  }
  if (hook != nullptr) {
    PyObject *result = PyObject_CallFunctionObjArgs(hook, self, value, nullptr);
    Py_DECREF(hook);
    if (result == nullptr) return -1;
    Py_DECREF(result);
    return 0;
  }
  if (fns.quorvel_element_set_text(element_of(element), text) != 0) {
    raise_module_error("set_text failed");
    return -1;
  }
  return 0;
}

PyObject *get_tail(PyObject *self, void *) {
  ElementObject *element = as_element(self);
  if (is_poisoned(element)) return closed_document();
  if (is_inert(element)) Py_RETURN_NONE;
  // The tail lies beside the element, not in it: in <a><b/>y<c/></a> the run after b is "y", and
  // c, with no sibling after it, gives None.
  return text_run_or_none(fns.quorvel_node_next_sibling(node_of(element)), registry_texts(element->registry));
}

// namespace and prefix: a string of the element, or None.
template <auto Fns::*Slot>
PyObject *get_name_part(PyObject *self, void *) {
  ElementObject *element = as_element(self);
  if (is_poisoned(element)) return closed_document();
  if (is_inert(element)) Py_RETURN_NONE;
  // Slot names a member of the function table and is fixed at compile time, but the pointer is
  // read from fns on each call, so one template serves several attributes and uses the table as it
  // is at that moment.
  return decode_or_none((fns.*Slot)(element_of(element)));
}

PyObject *get_sourceline(PyObject *self, void *) {
  ElementObject *element = as_element(self);
  if (is_poisoned(element)) return closed_document();
  if (is_inert(element)) Py_RETURN_NONE;
  return PyLong_FromLong(static_cast<int32_t>(fns.quorvel_node_line(node_of(element))));
}

// A null setter makes the attribute read-only. The type's descriptors keep pointers into this
// table, so it must live as long as the type; the row of nulls ends it.
PyGetSetDef element_getsets[] = {
    {"_ptr", get_ptr, set_ptr, "cffi handle for the wrapped QuorvelElement.", nullptr},
    {"_raw", get_raw, set_raw, "Raw element pointer as an int (internal).", nullptr},
    {"_document", get_document, set_document, "Owning Document.", nullptr},
    {"tag", get_tag, set_tag, "Element name (Clark notation); assigning renames the element.", nullptr},
    {"text", get_text, set_text, "First-run text content (settable; libquorvel 1.9.216+).", nullptr},
    {"attrib", element_attrib, nullptr, "Attributes as a dict.", nullptr},
    {"tail", get_tail, nullptr, "Trailing text run.", nullptr},
    {"namespace", get_name_part<&Fns::quorvel_element_namespace>, nullptr, "Namespace URI.", nullptr},
    {"prefix", get_name_part<&Fns::quorvel_element_prefix>, nullptr, "Namespace prefix.", nullptr},
    {"sourceline", get_sourceline, nullptr, "Source line.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// ---- methods ----

template <auto Fns::*Slot>
PyObject *relative(PyObject *self, PyObject *) {
  ElementObject *element = as_element(self);
  if (is_poisoned(element)) return closed_document();
  if (is_inert(element)) Py_RETURN_NONE;
  return derived(element, (fns.*Slot)(element_of(element)));
}

PyObject *itertext(PyObject *self, PyObject *) {
  ElementObject *element = as_element(self);
  if (is_poisoned(element)) return closed_document();
  if (is_inert(element)) return PyList_New(0);
  return itertext_walk(element_of(element));
}

// The flags must match each function's signature: METH_O hands element_remove its child directly,
// and METH_KEYWORDS calls element_clear with three arguments, which is why that one is cast
// through a neutral function type to fit the field.
PyMethodDef element_methods[] = {
    {"getparent", relative<&Fns::quorvel_element_parent>, METH_NOARGS, "Parent element or None."},
    {"getnext", relative<&Fns::quorvel_element_next_sibling_any>, METH_NOARGS, "Next element sibling or None."},
    {"getprevious", relative<&Fns::quorvel_element_previous_sibling_any>, METH_NOARGS,
     "Previous element sibling or None."},
    {"_clear", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(element_clear)),
     METH_VARARGS | METH_KEYWORDS,
     "_clear(keep_tail=False): removes children, attributes and tail in one call (Element.clear)."},
    {"_remove_child", element_remove, METH_O,
     "_remove_child(child): takes the child element and its tail out (Element.remove)."},
    {"itertext", itertext, METH_NOARGS, "Merged text runs of the subtree, document order."},
    {"get", element_get, METH_VARARGS, "get(name, default=None) -> attribute value."},
    {"get_int", element_get_int, METH_VARARGS,
     "get_int(name, default=0) -> strict int; default when missing/empty/unparseable."},
    {"get_float", element_get_float, METH_VARARGS,
     "get_float(name, default=0.0) -> strict float; default when missing/empty/unparseable."},
    {"get_bool", element_get_bool, METH_VARARGS,
     "get_bool(name, default=False) -> true/1/yes truthy, false/0 falsy, default otherwise."},
    {"keys", element_keys, METH_NOARGS, "Attribute names in document order."},
    {"items", element_items, METH_NOARGS, "(name, value) pairs in document order."},
    {"values", element_values, METH_NOARGS, "Attribute values in document order."},
    {nullptr, nullptr, 0, nullptr},
};

// ---- protocols ----

Py_ssize_t element_length(PyObject *self) {
  ElementObject *element = as_element(self);
  if (is_poisoned(element)) {
    closed_document();
    return -1;
  }
  if (is_inert(element)) return 0;
  // Python takes truth from the length when a type has no bool slot, so an element without
  // children is false, as is an inert wrapper.
  return fns.quorvel_element_child_count(element_of(element));
}

PyObject *child_at(ElementObject *element, long long index) {
  long long count = fns.quorvel_element_child_count(element_of(element));
  // The mapping slot receives a negative index as given, so it is counted from the end here: of 3
  // children, -1 becomes 2, and -4 becomes -1, which the range test refuses.
  if (index < 0) index += count;
  QuorvelElement *child = nullptr;
  if (index >= 0 && index < count) child = fns.quorvel_element_child(element_of(element), static_cast<unsigned>(index));
  if (child == nullptr) {
    PyErr_SetString(PyExc_IndexError, "child index out of range");
    return nullptr;
  }
  return derived(element, child);
}

PyObject *children_in_slice(ElementObject *element, PyObject *slice) {
  Py_ssize_t start = 0;
  Py_ssize_t stop = 0;
  Py_ssize_t step = 0;
  if (PySlice_Unpack(slice, &start, &stop, &step) < 0) return nullptr;
  // Clips the bounds to the children and gives the number of items: with 5 children, [1:9] becomes
  // start 1, stop 5, count 4, and [::-1] starts at 4 and gives 5.
  Py_ssize_t count = PySlice_AdjustIndices(fns.quorvel_element_child_count(element_of(element)), &start, &stop, step);
  PyObject *list = PyList_New(count);
  if (list == nullptr) return nullptr;
  // A forward run of step 1 follows the sibling links from its first child.
  QuorvelElement *child = nullptr;
  // With [1:4] the first child is fetched by index 1 and the next two through sibling links; [::2]
  // of 5 children fetches 0, 2 and 4 by index.
  for (Py_ssize_t i = 0, index = start; i < count; ++i, index += step) {
    if (step == 1 && child != nullptr) {
      child = fns.quorvel_element_next_sibling_any(child);
    } else if (step == 1 && index == 0) {
      child = fns.quorvel_element_first_child_any(element_of(element));  // no cursor record to make
    } else {
      child = fns.quorvel_element_child(element_of(element), static_cast<unsigned>(index));
    }
    // PyList_New leaves the slots null and each must be filled before the list is handed out, so a
    // child the library does not give becomes None.
    PyObject *wrapper = child != nullptr ? derived(element, child) : Py_NewRef(Py_None);
    if (wrapper == nullptr) {
      Py_DECREF(list);
      return nullptr;
    }
    PyList_SET_ITEM(list, i, wrapper);
  }
  return list;
}

// Keys the type does not answer itself go to the package's hook.
PyObject *package_getitem(PyObject *self, PyObject *key) {
  PyObject *hook = PyObject_GetAttrString(reinterpret_cast<PyObject *>(Py_TYPE(self)), "_py_getitem");
  if (hook == nullptr) return nullptr;
  PyObject *result = PyObject_CallFunctionObjArgs(hook, self, key, nullptr);
  Py_DECREF(hook);
  return result;
}

PyObject *element_subscript(PyObject *self, PyObject *key) {
  ElementObject *element = as_element(self);
  // Without a bound library or an address there are no children to read here, so the hook gets the
  // key whatever its kind.
  if (!state.bound || element->raw == 0) return package_getitem(self, key);
  if (PyLong_Check(key)) {
    int overflow = 0;
    long long index = PyLong_AsLongLongAndOverflow(key, &overflow);
    // -1 is also a valid index, the last child, so only a pending error tells a failed conversion.
    if (index == -1 && PyErr_Occurred()) return nullptr;
    if (overflow != 0) return package_getitem(self, key);
    if (is_poisoned(element)) return closed_document();
    return child_at(element, index);
  }
  if (PySlice_Check(key)) {
    if (is_poisoned(element)) return closed_document();
    return children_in_slice(element, key);
  }
  return package_getitem(self, key);
}

void element_dealloc(PyObject *self) {
  ElementObject *element = as_element(self);
  // The wrapper leaves the registry while it is still whole, before the releases below, which can
  // run other code.
  registry_unlink(element);
  Py_CLEAR(element->ptr);
  Py_CLEAR(element->document);
  Py_CLEAR(element->tag_cache);
  Py_CLEAR(element->attrib_cache);
  PyTypeObject *type = Py_TYPE(self);
  // Wrappers of exactly the type keep their memory for the next one
  // (new_wrapper takes it back); subclasses may be larger.
  if (type == state.element_type && state.spare_count < ModuleState::kSpareWrappers) {
    // The fields are already released; new_wrapper zeroes this memory and initialises it again,
    // which takes a new type reference in place of the one dropped below.
    state.spare_wrappers[state.spare_count++] = self;
  } else {
    type->tp_free(self);
  }
  // An instance of a heap type owns a reference to its type, and its deallocator has to give it
  // back, whether the memory was kept or freed.
  Py_DECREF(type);
}

PyType_Slot element_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void *>(element_dealloc)},
    {Py_tp_getset, element_getsets},
    {Py_tp_methods, element_methods},
    {Py_sq_length, reinterpret_cast<void *>(element_length)},
    {Py_mp_subscript, reinterpret_cast<void *>(element_subscript)},
    {Py_tp_doc, const_cast<char *>("Accelerated Element base type.")},
    {0, nullptr},
};

PyType_Spec element_spec = {
    "quorvel._quorvelaccel.Element",
    sizeof(ElementObject),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE,
    element_slots,
};

}  // namespace

// Returns a new reference, or null with the error set. Each call makes a separate type;
// new_wrapper uses the one in state.element_type, the only type whose memory element_dealloc
// keeps.
PyTypeObject *make_element_type() { return reinterpret_cast<PyTypeObject *>(PyType_FromSpec(&element_spec)); }

}  // namespace qv_accel
