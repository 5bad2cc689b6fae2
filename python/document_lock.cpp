// DocumentLock: a re-entrant lock whose state is read and changed only
// while the interpreter's global lock is held; a thread that must wait
// releases the global lock while it waits.
#include "python/document_lock.h"

#include <pythread.h>

#include "python/fns.h"
#include "python/module_functions.h"

namespace qv_accel {
namespace {

struct DocumentLockObject {
  PyObject_HEAD
  PyThread_type_lock lock;
  unsigned long owner;  // thread holding it; meaningful while count > 0
  unsigned long count;  // times the owner took it
};

// Takes the lock, waiting for it when `blocking`; false when it is held by
// another thread and the caller does not wait.
bool lock_take(DocumentLockObject *self, bool blocking) {
  unsigned long me = PyThread_get_thread_ident();
  if (self->count > 0 && self->owner == me) {
    ++self->count;
    return true;
  }
  if (!PyThread_acquire_lock(self->lock, NOWAIT_LOCK)) {
    if (!blocking) return false;
    Py_BEGIN_ALLOW_THREADS
    PyThread_acquire_lock(self->lock, WAIT_LOCK);
    Py_END_ALLOW_THREADS
  }
  self->owner = me;
  self->count = 1;
  return true;
}

// False with RuntimeError set when the calling thread does not hold it.
bool lock_give(DocumentLockObject *self) {
  if (self->count == 0 || self->owner != PyThread_get_thread_ident()) {
    PyErr_SetString(PyExc_RuntimeError, "cannot release un-acquired lock");
    return false;
  }
  if (--self->count == 0) {
    self->owner = 0;
    PyThread_release_lock(self->lock);
  }
  return true;
}

PyObject *lock_new(PyTypeObject *type, PyObject *args, PyObject *kwargs) {
  if ((args != nullptr && PyTuple_GET_SIZE(args) != 0) || (kwargs != nullptr && PyDict_GET_SIZE(kwargs) != 0)) {
    PyErr_SetString(PyExc_TypeError, "DocumentLock() takes no arguments");
    return nullptr;
  }
  auto *self = reinterpret_cast<DocumentLockObject *>(type->tp_alloc(type, 0));
  if (self == nullptr) return nullptr;
  self->lock = PyThread_allocate_lock();
  if (self->lock == nullptr) {
    Py_DECREF(self);
    return PyErr_NoMemory();
  }
  return reinterpret_cast<PyObject *>(self);
}

void lock_dealloc(PyObject *object) {
  auto *self = reinterpret_cast<DocumentLockObject *>(object);
  PyTypeObject *type = Py_TYPE(object);
  if (self->lock != nullptr) {
    if (self->count > 0) PyThread_release_lock(self->lock);
    PyThread_free_lock(self->lock);
  }
  type->tp_free(object);
  Py_DECREF(type);
}

PyObject *lock_acquire(PyObject *object, PyObject *args, PyObject *kwargs) {
  static const char *const keywords[] = {"blocking", "timeout", nullptr};
  int blocking = 1;
  double timeout = -1;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|pd:acquire", const_cast<char **>(keywords), &blocking, &timeout))
    return nullptr;
  if (timeout != -1) {
    PyErr_SetString(PyExc_ValueError, "a DocumentLock takes no timeout");
    return nullptr;
  }
  return PyBool_FromLong(lock_take(reinterpret_cast<DocumentLockObject *>(object), blocking != 0));
}

PyObject *lock_enter(PyObject *object, PyObject *) {
  lock_take(reinterpret_cast<DocumentLockObject *>(object), true);
  Py_RETURN_TRUE;
}

PyObject *lock_release(PyObject *object, PyObject *) {
  if (!lock_give(reinterpret_cast<DocumentLockObject *>(object))) return nullptr;
  Py_RETURN_NONE;
}

PyObject *lock_exit(PyObject *object, PyObject *const *, Py_ssize_t) {
  if (!lock_give(reinterpret_cast<DocumentLockObject *>(object))) return nullptr;
  Py_RETURN_FALSE;
}

PyMethodDef lock_methods[] = {
    {"acquire", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(lock_acquire)),
     METH_VARARGS | METH_KEYWORDS, "acquire(blocking=True) -> bool"},
    {"release", lock_release, METH_NOARGS, "release() -> None"},
    {"__enter__", lock_enter, METH_NOARGS, "takes the lock"},
    {"__exit__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(lock_exit)), METH_FASTCALL,
     "releases the lock"},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot lock_slots[] = {
    {Py_tp_new, reinterpret_cast<void *>(lock_new)},
    {Py_tp_dealloc, reinterpret_cast<void *>(lock_dealloc)},
    {Py_tp_methods, lock_methods},
    {Py_tp_doc, const_cast<char *>("The re-entrant lock of a document: one thread at a time edits or reads it.")},
    {0, nullptr},
};

PyType_Spec lock_spec = {
    "quorvel._quorvelaccel.DocumentLock",
    sizeof(DocumentLockObject),
    0,
    Py_TPFLAGS_DEFAULT,
    lock_slots,
};

// Interned names of the attribute and methods a foreign lock is reached by.
bool lock_names(LockNames *names) {
  LockNames &kept = state.lock_names;
  if (kept.release == nullptr) {
    kept.lock = PyUnicode_InternFromString("_lock");
    kept.acquire = PyUnicode_InternFromString("acquire");
    kept.release = PyUnicode_InternFromString("release");
    if (kept.lock == nullptr || kept.acquire == nullptr || kept.release == nullptr) {
      Py_CLEAR(kept.lock);
      Py_CLEAR(kept.acquire);
      Py_CLEAR(kept.release);
      return false;
    }
  }
  *names = kept;
  return true;
}

}  // namespace

PyTypeObject *make_document_lock_type() {
  return reinterpret_cast<PyTypeObject *>(PyType_FromSpec(&lock_spec));
}

HeldDocumentLock::~HeldDocumentLock() {
  if (lock_ == nullptr) return;
  PyObject *type = nullptr;
  PyObject *value = nullptr;
  PyObject *traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  if (own_type_) {
    if (!lock_give(reinterpret_cast<DocumentLockObject *>(lock_))) PyErr_WriteUnraisable(lock_);
  } else {
    LockNames names;
    PyObject *result = lock_names(&names) ? PyObject_CallMethodNoArgs(lock_, names.release) : nullptr;
    if (result == nullptr) PyErr_WriteUnraisable(lock_);
    Py_XDECREF(result);
  }
  Py_DECREF(lock_);
  PyErr_Restore(type, value, traceback);
}

bool HeldDocumentLock::take(PyObject *document) {
  if (document == nullptr || document == Py_None) return true;
  LockNames names;
  if (!lock_names(&names)) return false;
  PyObject *lock = PyObject_GetAttr(document, names.lock);
  if (lock == nullptr) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return false;
    PyErr_Clear();
    return true;
  }
  if (lock == Py_None) {
    Py_DECREF(lock);
    return true;
  }
  if (state.document_lock_type != nullptr && Py_TYPE(lock) == state.document_lock_type) {
    auto *own = reinterpret_cast<DocumentLockObject *>(lock);
    // Free, or this thread's: every holder marks it under the interpreter
    // lock before touching the document, and the caller keeps the
    // interpreter lock until it is done, so no other thread can start.
    if (own->count == 0 || own->owner == PyThread_get_thread_ident()) {
      Py_DECREF(lock);
      return true;
    }
    lock_take(own, true);
    own_type_ = true;
    lock_ = lock;
    return true;
  }
  PyObject *result = PyObject_CallMethodNoArgs(lock, names.acquire);
  if (result == nullptr) {
    Py_DECREF(lock);
    return false;
  }
  Py_DECREF(result);
  lock_ = lock;
  return true;
}

}  // namespace qv_accel
