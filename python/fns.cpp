/*
 * Holds the process-wide function table and module state, fills the table slot by slot from
 * untyped addresses, and raises the module's Python errors. Both objects have static storage, so a
 * table pointer is null until set_slot() stores it.
 */
#include "python/fns.h"

namespace qv_accel {

Fns fns;
ModuleState state;

void set_slot(int slot, void *address) {
  switch (slot) {
// The cast takes its type from the field, so the compiler cannot tell whether the address belongs
// to that function: addresses handed over in another order than the list's would compile and then
// call the wrong entry point.
#define QV_ACCEL_STORE(slot, name) \
  case slot:                       \
    fns.name = reinterpret_cast<decltype(fns.name)>(address); \
    break;
#define QV_ACCEL_NONE_STORE(slot) \
  case slot:                      \
    fns.unused_##slot = address;  \
    break;
    QV_ACCEL_FNS(QV_ACCEL_STORE, QV_ACCEL_NONE_STORE)
#undef QV_ACCEL_STORE
#undef QV_ACCEL_NONE_STORE
    default:
      // A slot number outside the list, such as -1 or 122, stores nothing and reports nothing.
      break;
  }
}

PyObject *raise_module_error(const char *message) {
  PyErr_SetString(state.error_class != nullptr ? state.error_class : PyExc_RuntimeError, message);
  return nullptr;
}

}  // namespace qv_accel
