// The lock of one document object: re-entrant, as threading.RLock, and
// reachable from the module's own calls without a Python call.
#pragma once

#include <Python.h>

namespace qv_accel {

// The DocumentLock type, made once at module initialisation.
PyTypeObject *make_document_lock_type();

// Holds the document object's `_lock` for its lifetime. The module's own
// lock type is taken directly, and only when another thread holds it: the
// caller must then keep the interpreter lock from take() to the end of
// the holder's life (no call that may release it). Any other lock object
// (a threading.RLock) is taken through its acquire and release methods; a
// document object without one (the bare module's) is not locked. An
// error raised while the lock was held survives its release.
class HeldDocumentLock {
 public:
  HeldDocumentLock() = default;
  HeldDocumentLock(const HeldDocumentLock &) = delete;
  HeldDocumentLock &operator=(const HeldDocumentLock &) = delete;
  ~HeldDocumentLock();
  // False with the error set when the lock exists and cannot be taken.
  bool take(PyObject *document);

 private:
  PyObject *lock_ = nullptr;  // owned while held
  bool own_type_ = false;
};

}  // namespace qv_accel
