// XPath and XQuery evaluation for the package: nodeset, nodeset_ns,
// nodeset_vars (each with an optional version: None the default rules,
// "1.0" XPath 1.0 alone, "3.1" strict XPath 3.1), compiled_eval and
// xquery_eval. Each call makes its
// namespace set, variable set and result, turns the result into a list of
// Element wrappers, a bool, a float, a str or None, and frees all it made
// before it returns. Compiled expressions and queries are only borrowed.
#include <cstring>

#include "python/element.h"
#include "python/module_functions.h"

namespace qv_accel {
namespace {

QuorvelDocument *as_document(uint64_t address) {
  return reinterpret_cast<QuorvelDocument *>(static_cast<uintptr_t>(address));
}

QuorvelNode *as_node(uint64_t address) { return reinterpret_cast<QuorvelNode *>(static_cast<uintptr_t>(address)); }

// UTF-8 of a str for the library, which reads NUL-terminated texts: a NUL
// inside would silently cut the text, so it is refused. Null with the
// error set.
const char *library_text(PyObject *value) {
  Py_ssize_t length = 0;
  const char *text = PyUnicode_AsUTF8AndSize(value, &length);
  if (text != nullptr && std::strlen(text) != static_cast<size_t>(length)) {
    PyErr_SetString(PyExc_ValueError, "embedded null character");
    return nullptr;
  }
  return text;
}

// The context node of an object argument: an int is an address, anything
// else no context node. False with OverflowError for an int beyond 64 bits,
// or with the closed-document error for the poison address.
bool context_of(PyObject *value, QuorvelNode **context) {
  *context = nullptr;
  if (!PyLong_Check(value)) return true;
  uint64_t address = 0;
  if (!address_from_int(value, &address) || raise_if_poison(address)) return false;
  *context = as_node(address);
  return true;
}

// The document of an object argument; false (and no error) when it is not
// an int, false with OverflowError for an int beyond 64 bits or with the
// closed-document error for the poison address.
bool document_of(PyObject *value, QuorvelDocument **document) {
  if (!PyLong_Check(value)) return false;
  uint64_t address = 0;
  if (!address_from_int(value, &address) || raise_if_poison(address)) return false;
  *document = as_document(address);
  return true;
}

// The package's conversion of a result (the one its own evaluation uses:
// int, Decimal, float, bool, str, dates, dict, list), which frees it.
PyObject *converted(QuorvelXPathResult *result, PyObject *document) {
  const char *type = fns.quorvel_xpath_result_type(result) == QUORVEL_XPATH_STRING
                         ? fns.quorvel_xpath_result_item_type(result, 0)
                         : nullptr;
  if (type != nullptr && std::strcmp(type, "xs:string") == 0) {
    // One string, the answer of string() and its kin: the str the
    // conversion would make (decoded leniently, as it decodes), made here.
    char *text = fns.quorvel_xpath_result_string(result);
    PyObject *value = text == nullptr ? PyUnicode_FromString("")
                                      : PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(std::strlen(text)),
                                                             "replace");
    if (text != nullptr) fns.quorvel_free_string(text);
    fns.quorvel_xpath_result_free(result);
    return value;
  }
  PyObject *address = PyLong_FromVoidPtr(result);
  PyObject *value = address ? PyObject_CallFunctionObjArgs(state.typed_converter, document, address, nullptr) : nullptr;
  Py_XDECREF(address);
  fns.quorvel_xpath_result_free(result);
  return value;
}

PyObject *elements_of(QuorvelXPathResult *result, PyObject *document) {
  size_t count = fns.quorvel_xpath_result_count(result);
  if (count == 0) {
    fns.quorvel_xpath_result_free(result);
    return PyList_New(0);
  }
  auto **elements = static_cast<QuorvelElement **>(PyMem_Calloc(count, sizeof(QuorvelElement *)));
  if (elements == nullptr) {
    fns.quorvel_xpath_result_free(result);
    return PyErr_NoMemory();
  }
  size_t copied = fns.quorvel_xpath_result_get_nodes(result, elements, count);
  PyObject *list = nullptr;
  if (copied != count && state.typed_converter != nullptr) {
    list = converted(result, document);
  } else if (copied != count) {
    // Text, attribute or other items among the elements.
    fns.quorvel_xpath_result_free(result);
    list = Py_NewRef(Py_None);
  } else {
    fns.quorvel_xpath_result_free(result);
    list = PyList_New(static_cast<Py_ssize_t>(count));
    ElementRegistry *registry = list != nullptr ? registry_of(document) : nullptr;
    for (size_t i = 0; list != nullptr && i < count; ++i) {
      PyObject *made = wrap_element(reinterpret_cast<uintptr_t>(elements[i]), document, registry);
      if (made == nullptr) {
        Py_CLEAR(list);
      } else {
        PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), made);
      }
    }
  }
  PyMem_Free(elements);
  return list;
}

// Converts the result and frees it, on every way out.
PyObject *finish_result(QuorvelXPathResult *result, PyObject *document) {
  PyObject *value = nullptr;
  int kind = fns.quorvel_xpath_result_type(result);
  if (kind == QUORVEL_XPATH_NODESET) return elements_of(result, document);
  // With the package loaded, one conversion for both ways of evaluating.
  if (state.typed_converter != nullptr) return converted(result, document);
  switch (kind) {
    case QUORVEL_XPATH_BOOLEAN:
      value = PyBool_FromLong(fns.quorvel_xpath_result_boolean(result) != 0);
      break;
    case QUORVEL_XPATH_NUMBER:
      value = PyFloat_FromDouble(fns.quorvel_xpath_result_number(result));
      break;
    case QUORVEL_XPATH_STRING: {
      char *text = fns.quorvel_xpath_result_string(result);
      value = decode_strict(text);
      if (text != nullptr) {
        // A decoding error stays set across the release.
        PyObject *type = nullptr, *error = nullptr, *trace = nullptr;
        PyErr_Fetch(&type, &error, &trace);
        fns.quorvel_free_string(text);
        PyErr_Restore(type, error, trace);
      }
      break;
    }
    default:  // a function item
      value = Py_NewRef(Py_None);
      break;
  }
  fns.quorvel_xpath_result_free(result);
  return value;
}

PyObject *finish_or_none(QuorvelXPathResult *result, PyObject *document) {
  if (result == nullptr) Py_RETURN_NONE;  // the message is in the document
  return finish_result(result, document);
}

// Owns a namespace or variable set for one call.
template <typename Set, auto Fns::*Free>
class Owned {
 public:
  Owned() = default;
  Owned(const Owned &) = delete;
  Owned &operator=(const Owned &) = delete;
  ~Owned() {
    if (set_ != nullptr) (fns.*Free)(set_);
  }
  Set *get() const { return set_; }
  void reset(Set *set) { set_ = set; }

 private:
  Set *set_ = nullptr;
};

using NamespaceSet = Owned<QuorvelXPathNamespaceSet, &Fns::quorvel_xpath_ns_set_free>;
using VariableSet = Owned<QuorvelXPathVariableSet, &Fns::quorvel_xpath_variable_set_free>;

enum class Binding { Done, Refused, Failed };

// Fills a new namespace set from a flat [prefix, URI, ...] sequence; a lone
// trailing item is ignored. Refused when the set cannot be made or the
// library refuses a pair; Failed with the error set for a bindings object
// that is not a sequence or an item that is not a str.
Binding bind_namespaces(PyObject *bindings, NamespaceSet *set) {
  PyObject *sequence = PySequence_Fast(bindings, "bindings must be a sequence");
  if (sequence == nullptr) return Binding::Failed;
  Binding outcome = Binding::Done;
  set->reset(fns.quorvel_xpath_ns_set_new());
  if (set->get() == nullptr) outcome = Binding::Refused;
  for (Py_ssize_t i = 0; outcome == Binding::Done && i + 1 < PySequence_Fast_GET_SIZE(sequence); i += 2) {
    const char *prefix = library_text(PySequence_Fast_GET_ITEM(sequence, i));
    const char *uri = prefix != nullptr ? library_text(PySequence_Fast_GET_ITEM(sequence, i + 1)) : nullptr;
    if (uri == nullptr) {
      outcome = Binding::Failed;
    } else if (fns.quorvel_xpath_ns_set_add(set->get(), prefix, uri) != 0) {
      outcome = Binding::Refused;
    }
  }
  Py_DECREF(sequence);
  return outcome;
}

constexpr const char *kUnboundVariable = "could not bind variable";

// Binds one (name, kind, value) triple; false for anything that cannot be
// bound (the caller raises).
bool bind_variable(QuorvelXPathVariableSet *set, PyObject *name_object, PyObject *kind_object, PyObject *value) {
  if (!PyUnicode_Check(name_object) || !PyLong_Check(kind_object)) return false;
  const char *name = library_text(name_object);
  if (name == nullptr) return false;
  int overflow = 0;
  long long kind = PyLong_AsLongLongAndOverflow(kind_object, &overflow);
  if (overflow != 0 || (kind == -1 && PyErr_Occurred())) return false;
  switch (kind) {
    case 0:
      return fns.quorvel_xpath_variable_set_boolean(set, name, value == Py_True ? 1 : 0) == 0;
    case 1: {
      // An int is an xs:integer, as the package binds it: exact up to 64
      // bits (a double would lose digits past 2^53); larger ones as a
      // number.
      if (PyLong_Check(value) && !PyBool_Check(value)) {
        int overflow = 0;
        long long whole = PyLong_AsLongLongAndOverflow(value, &overflow);
        if (whole == -1 && PyErr_Occurred()) return false;
        if (overflow == 0) return fns.quorvel_xpath_variable_set_integer(set, name, whole) == 0;
      }
      double number = PyFloat_AsDouble(value);
      if (number == -1.0 && PyErr_Occurred()) return false;
      return fns.quorvel_xpath_variable_set_number(set, name, number) == 0;
    }
    case 2: {
      if (!PyUnicode_Check(value)) return false;
      const char *text = library_text(value);
      return text != nullptr && fns.quorvel_xpath_variable_set_string(set, name, text) == 0;
    }
    default:
      return false;
  }
}

// Fills `set` from a flat [name, kind, value, ...] sequence, or leaves it
// empty for None. Every triple must be complete: a trailing lone item is
// ignored, a trailing pair cannot be bound. False with the error set.
bool build_variable_set(PyObject *vars_flat, VariableSet *set) {
  if (vars_flat == Py_None) return true;
  PyObject *sequence = PySequence_Fast(vars_flat, "variables must be a sequence");
  if (sequence == nullptr) return false;
  set->reset(fns.quorvel_xpath_variable_set_new());
  if (set->get() == nullptr) {
    Py_DECREF(sequence);
    PyErr_NoMemory();
    return false;
  }
  bool bound = true;
  // A value's float conversion may run code that changes a list passed in:
  // the size is read again for each triple, and the triple's items are held
  // while they are bound.
  for (Py_ssize_t i = 0; bound && i + 1 < PySequence_Fast_GET_SIZE(sequence); i += 3) {
    bound = i + 2 < PySequence_Fast_GET_SIZE(sequence);
    if (!bound) break;
    PyObject *triple[3];
    for (int k = 0; k < 3; ++k) triple[k] = Py_NewRef(PySequence_Fast_GET_ITEM(sequence, i + k));
    bound = bind_variable(set->get(), triple[0], triple[1], triple[2]);
    for (PyObject *item : triple) Py_DECREF(item);
  }
  Py_DECREF(sequence);
  if (!bound) {
    PyErr_Clear();
    raise_module_error(kUnboundVariable);
  }
  return bound;
}

// The language versions a caller may name, as the package spells them, and
// the library's numbers for them.
struct VersionName {
  const char *name;
  int number;
};
constexpr VersionName kVersionNames[] = {{"1.0", 1}, {"1", 1}, {"3.1", 31}, {"31", 31}};
constexpr int kDefaultRules = 3;

// The library's number for a version argument: None (or no argument) is
// the default rules, "1.0" XPath 1.0 alone, "3.1" strict XPath 3.1. False
// with ValueError for anything else.
bool version_number(PyObject *version, int *number) {
  *number = kDefaultRules;
  if (version == nullptr || version == Py_None) return true;
  const char *name = PyUnicode_Check(version) ? PyUnicode_AsUTF8(version) : nullptr;
  if (name == nullptr) PyErr_Clear();
  for (const VersionName &known : kVersionNames) {
    if (name != nullptr && std::strcmp(name, known.name) == 0) {
      *number = known.number;
      return true;
    }
  }
  PyErr_Format(PyExc_ValueError, "XPath version %R: pass None, '1.0' or '3.1'", version);
  return false;
}

// The arguments of an evaluation of expression text: (document_address,
// context_address, expression, document[, extra][, version]).
struct TextCall {
  PyObject *document_address = nullptr;
  PyObject *context_address = nullptr;
  PyObject *expression = nullptr;
  PyObject *document = nullptr;
  PyObject *extra = nullptr;    // bindings or vars_flat
  PyObject *version = nullptr;  // None, "1.0" or "3.1"; absent: None
  QuorvelDocument *doc = nullptr;
  QuorvelNode *context = nullptr;
  const char *text = nullptr;
  int rules = kDefaultRules;
};

// Encodes the expression and reads the context; false with the error set.
bool read_text(TextCall *call) {
  call->text = library_text(call->expression);
  return call->text != nullptr && context_of(call->context_address, &call->context);
}

enum class TextFirst { No, Yes };
enum class Extra { No, Yes };

// Parses the arguments: four, then the extra one when asked for, then an
// optional version. False when the call ends here, with *answer None (the
// module is not bound, the document address is not an int) or null with
// the error set. With TextFirst::Yes the expression and context are read
// before the document address is looked at; otherwise the caller reads
// them (read_text) when it is ready.
bool read_text_call(PyObject *args, Extra extra, TextFirst text_first, TextCall *call, PyObject **answer) {
  *answer = nullptr;
  bool parsed = extra == Extra::Yes
                    ? PyArg_ParseTuple(args, "OOOOO|O", &call->document_address, &call->context_address,
                                       &call->expression, &call->document, &call->extra, &call->version)
                    : PyArg_ParseTuple(args, "OOOO|O", &call->document_address, &call->context_address,
                                       &call->expression, &call->document, &call->version);
  if (!parsed || !version_number(call->version, &call->rules)) return false;
  if (!state.bound || (text_first == TextFirst::Yes && !read_text(call))) {
    if (!PyErr_Occurred()) *answer = Py_NewRef(Py_None);
    return false;
  }
  if (!document_of(call->document_address, &call->doc)) {
    if (!PyErr_Occurred()) *answer = Py_NewRef(Py_None);
    return false;
  }
  return true;
}

// An evaluation with variables by another version's rules: the library
// takes a version with variables through a compiled handle. A syntax
// error leaves its message in the thread's last-error text and gives None,
// as the text entries do.
PyObject *versioned_with_variables(const TextCall &call, QuorvelXPathVariableSet *variables) {
  QuorvelXPathCompiled *compiled = fns.quorvel_xpath_compile_versioned(call.text, call.rules, nullptr);
  if (compiled == nullptr) Py_RETURN_NONE;
  QuorvelXPathResult *result =
      variables != nullptr ? fns.quorvel_xpath_compiled_eval_vars(compiled, call.doc, call.context, variables)
                           : fns.quorvel_xpath_compiled_eval(compiled, call.doc, call.context);
  fns.quorvel_xpath_compiled_free(compiled);
  return finish_or_none(result, call.document);
}

}  // namespace

PyObject *accel_nodeset(PyObject *, PyObject *args) {
  TextCall call;
  PyObject *answer = nullptr;
  if (!read_text_call(args, Extra::No, TextFirst::Yes, &call, &answer)) return answer;
  if (call.rules != kDefaultRules) {
    return finish_or_none(
        fns.quorvel_xpath_eval_ns_versioned(call.doc, call.context, call.text, nullptr, call.rules, nullptr),
        call.document);
  }
  return finish_or_none(fns.quorvel_xpath_eval(call.doc, call.context, call.text), call.document);
}

PyObject *accel_nodeset_ns(PyObject *, PyObject *args) {
  TextCall call;
  NamespaceSet namespaces;
  PyObject *answer = nullptr;
  if (!read_text_call(args, Extra::Yes, TextFirst::No, &call, &answer)) return answer;
  switch (bind_namespaces(call.extra, &namespaces)) {
    case Binding::Failed:
      return nullptr;
    case Binding::Refused:
      Py_RETURN_NONE;
    case Binding::Done:
      break;
  }
  if (!read_text(&call)) return nullptr;
  if (call.rules != kDefaultRules) {
    return finish_or_none(fns.quorvel_xpath_eval_ns_versioned(call.doc, call.context, call.text, namespaces.get(),
                                                              call.rules, nullptr),
                          call.document);
  }
  return finish_or_none(fns.quorvel_xpath_eval_ns(call.doc, call.context, call.text, namespaces.get()),
                        call.document);
}

PyObject *accel_nodeset_vars(PyObject *, PyObject *args) {
  TextCall call;
  VariableSet variables;
  PyObject *answer = nullptr;
  if (!read_text_call(args, Extra::Yes, TextFirst::No, &call, &answer)) return answer;
  if (!read_text(&call) || !build_variable_set(call.extra, &variables)) return nullptr;
  if (call.rules != kDefaultRules) return versioned_with_variables(call, variables.get());
  return finish_or_none(fns.quorvel_xpath_eval_with_vars_context(call.doc, call.context, call.text, variables.get()),
                        call.document);
}

PyObject *accel_compiled_eval(PyObject *, PyObject *args) {
  unsigned long long compiled_address = 0;
  unsigned long long document_address = 0;
  unsigned long long context_address = 0;
  PyObject *document = nullptr;
  PyObject *bindings = nullptr;
  PyObject *vars_flat = nullptr;
  if (!PyArg_ParseTuple(args, "KKKOOO", &compiled_address, &document_address, &context_address, &document, &bindings,
                        &vars_flat)) {
    return nullptr;
  }
  if (raise_if_poison(compiled_address) || raise_if_poison(document_address) || raise_if_poison(context_address))
    return nullptr;
  if (!state.bound) Py_RETURN_NONE;
  auto *compiled = reinterpret_cast<const QuorvelXPathCompiled *>(static_cast<uintptr_t>(compiled_address));
  QuorvelDocument *doc = as_document(document_address);
  QuorvelNode *context = as_node(context_address);
  VariableSet variables;
  if (!build_variable_set(vars_flat, &variables)) return nullptr;
  QuorvelXPathResult *result = nullptr;
  if (bindings == Py_None) {
    result = variables.get() != nullptr ? fns.quorvel_xpath_compiled_eval_vars(compiled, doc, context, variables.get())
                                        : fns.quorvel_xpath_compiled_eval(compiled, doc, context);
  } else {
    NamespaceSet namespaces;
    switch (bind_namespaces(bindings, &namespaces)) {
      case Binding::Failed:
        return nullptr;
      case Binding::Refused:
        if (namespaces.get() == nullptr) Py_RETURN_NONE;
        return raise_module_error("invalid namespace binding");
      case Binding::Done:
        break;
    }
    result = variables.get() != nullptr
                 ? fns.quorvel_xpath_compiled_eval_ns_vars(compiled, doc, context, namespaces.get(), variables.get())
                 : fns.quorvel_xpath_compiled_eval_ns(compiled, doc, context, namespaces.get());
  }
  return finish_or_none(result, document);
}

PyObject *accel_set_converter(PyObject *, PyObject *converter) {
  if (converter != Py_None && !PyCallable_Check(converter)) {
    PyErr_SetString(PyExc_TypeError, "the converter must be callable or None");
    return nullptr;
  }
  Py_XSETREF(state.typed_converter, converter == Py_None ? nullptr : Py_NewRef(converter));
  Py_RETURN_NONE;
}

PyObject *accel_xquery_eval(PyObject *, PyObject *args) {
  unsigned long long query_address = 0;
  unsigned long long document_address = 0;
  unsigned long long context_address = 0;
  PyObject *document = nullptr;
  if (!PyArg_ParseTuple(args, "KKKO", &query_address, &document_address, &context_address, &document)) return nullptr;
  if (raise_if_poison(query_address) || raise_if_poison(document_address) || raise_if_poison(context_address))
    return nullptr;
  if (!state.bound) Py_RETURN_NONE;
  auto *query = reinterpret_cast<QuorvelXQuery *>(static_cast<uintptr_t>(query_address));
  return finish_or_none(fns.quorvel_xquery_eval(query, as_document(document_address), as_node(context_address)),
                        document);
}

}  // namespace qv_accel
