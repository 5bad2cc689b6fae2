// The bound library entry points and the module's process-wide state.
#pragma once

#include <cstdint>

#include "py_compat.h"
#include "python/fns_list.h"

namespace qv_accel {

// One typed function pointer per slot, named after its library function;
// null until bind() stores an address there.
struct Fns {
#define QV_ACCEL_FIELD(slot, name) decltype(&::name) name;
#define QV_ACCEL_NONE_FIELD(slot) void *unused_##slot;
  QV_ACCEL_FNS(QV_ACCEL_FIELD, QV_ACCEL_NONE_FIELD)
#undef QV_ACCEL_FIELD
#undef QV_ACCEL_NONE_FIELD
};

extern Fns fns;

// Stores an address as the function pointer of slot `slot` (0 to 99).
void set_slot(int slot, void *address);

// Interned names of the document lock's attribute and methods.
struct LockNames {
  PyObject *lock = nullptr;
  PyObject *acquire = nullptr;
  PyObject *release = nullptr;
};

// Process-wide state; the interpreter's global lock guards all of it.
struct ModuleState {
  bool bound = false;              // set by the first completed bind(), never cleared
  PyObject *error_class = nullptr; // owned; the class last handed to bind()
  PyTypeObject *element_type = nullptr;
  PyTypeObject *readonly_dict_type = nullptr;  // the type of attrib values
  PyTypeObject *cursor_type = nullptr;         // SubtreeIterator
  PyTypeObject *document_lock_type = nullptr;  // DocumentLock
  // Owned dict or null: iterparse iterator address -> registry capsule of
  // the wrappers its last step handed out (poisoned at its next step).
  PyObject *iterator_registries = nullptr;
  // The entry of that dict used last (iterator address and its registry),
  // so that the steps of one iteration look it up once; cleared when the
  // entry goes.
  unsigned long long last_iterator = 0;
  struct ElementRegistry *last_registry = nullptr;
  // Owned or null: the package's typed conversion, called as
  // converter(document, result_address) for a result that holds items
  // other than elements (numbers, strings, maps, arrays...).
  PyObject *typed_converter = nullptr;
  LockNames lock_names;  // made on the first remove()
  // Memory of released Element wrappers (exactly of that type), reused by
  // the next wrappers made: a walk makes and drops one per element.
  static constexpr int kSpareWrappers = 32;
  PyObject *spare_wrappers[kSpareWrappers] = {};
  int spare_count = 0;
};

extern ModuleState state;

// Raises the module's error: the kept error class, RuntimeError while none
// is kept. Returns nullptr for use in return statements.
PyObject *raise_module_error(const char *message);

inline constexpr const char *kNotBound = "accelerator is not bound";
inline constexpr const char *kClosedDocument = "operation on a closed document";

}  // namespace qv_accel
