// Registry lists, the capsule that owns them, and their invalidation.
#include "python/element.h"
#include "python/module_functions.h"
#include "python/name_cache.h"
#include "python/short_strings.h"

namespace qv_accel {

void registry_link(ElementRegistry *registry, ElementObject *wrapper) {
  wrapper->registry = registry;
  wrapper->prev = registry->last;
  wrapper->next = nullptr;
  if (registry->last != nullptr) {
    registry->last->next = wrapper;
  } else {
    registry->first = wrapper;
  }
  registry->last = wrapper;
}

void registry_unlink(ElementObject *wrapper) {
  ElementRegistry *registry = wrapper->registry;
  if (registry == nullptr) return;
  if (wrapper->prev != nullptr) {
    wrapper->prev->next = wrapper->next;
  } else {
    registry->first = wrapper->next;
  }
  if (wrapper->next != nullptr) {
    wrapper->next->prev = wrapper->prev;
  } else {
    registry->last = wrapper->prev;
  }
  wrapper->registry = nullptr;
  wrapper->prev = nullptr;
  wrapper->next = nullptr;
}

ElementRegistry *registry_of(PyObject *document) {
  if (document == nullptr || document == Py_None) return nullptr;
  PyObject *capsule = PyObject_GetAttrString(document, "_accel_registry");
  if (capsule == nullptr) {
    PyErr_Clear();
    return nullptr;
  }
  ElementRegistry *registry = nullptr;
  if (PyCapsule_CheckExact(capsule) && PyCapsule_IsValid(capsule, kRegistryCapsuleName)) {
    registry = static_cast<ElementRegistry *>(PyCapsule_GetPointer(capsule, kRegistryCapsuleName));
  }
  Py_DECREF(capsule);
  PyErr_Clear();
  return registry;
}

// The capsule's destructor. Wrappers still linked keep their document
// object alive, but not this capsule once the document object's
// _accel_registry no longer holds it (replaced or deleted): invalidate can
// no longer reach them, so they are poisoned here, and unlinked, so that
// neither their use nor their own unlinking touches the freed record.
static void registry_capsule_free(PyObject *capsule) {
  auto *registry = static_cast<ElementRegistry *>(PyCapsule_GetPointer(capsule, kRegistryCapsuleName));
  if (registry == nullptr) return;
  ElementObject *wrapper = registry->first;
  while (wrapper != nullptr) {
    ElementObject *following = wrapper->next;
    wrapper->raw = kPoison;
    wrapper->registry = nullptr;
    wrapper->prev = nullptr;
    wrapper->next = nullptr;
    wrapper = following;
  }
  name_cache_free(registry);
  if (registry->texts != nullptr) {
    short_strings_clear(registry->texts);
    PyMem_Free(registry->texts);
  }
  PyMem_Free(registry);
}

PyObject *new_registry_capsule() {
  auto *registry = static_cast<ElementRegistry *>(PyMem_Malloc(sizeof(ElementRegistry)));
  if (registry == nullptr) return PyErr_NoMemory();
  registry->first = nullptr;
  registry->last = nullptr;
  registry->names = nullptr;
  registry->texts = nullptr;
  PyObject *capsule = PyCapsule_New(registry, kRegistryCapsuleName, registry_capsule_free);
  if (capsule == nullptr) PyMem_Free(registry);
  return capsule;
}

PyObject *accel_new_registry(PyObject *, PyObject *) { return new_registry_capsule(); }

// Two passes. The first poisons every wrapper and holds a reference to it,
// so the wrappers stay alive and chained through `next` while the second
// pass releases their handles: releasing a handle can run any code, even
// code that drops the last reference to another wrapper of the list.
void poison_registry(ElementRegistry *registry) {
  ElementObject *head = registry->first;
  registry->first = nullptr;
  registry->last = nullptr;
  for (ElementObject *wrapper = head; wrapper != nullptr; wrapper = wrapper->next) {
    Py_INCREF(wrapper);
    wrapper->raw = kPoison;
    wrapper->registry = nullptr;
    wrapper->prev = nullptr;
  }
  ElementObject *wrapper = head;
  while (wrapper != nullptr) {
    ElementObject *following = wrapper->next;
    wrapper->next = nullptr;
    PyObject *old = wrapper->ptr;
    wrapper->ptr = Py_NewRef(Py_None);
    Py_XDECREF(old);
    Py_DECREF(wrapper);
    wrapper = following;
  }
}

PyObject *accel_invalidate(PyObject *, PyObject *capsule) {
  if (!PyCapsule_CheckExact(capsule)) {
    PyErr_SetString(PyExc_TypeError, "expected a registry capsule");
    return nullptr;
  }
  auto *registry = static_cast<ElementRegistry *>(PyCapsule_GetPointer(capsule, kRegistryCapsuleName));
  if (registry == nullptr) return nullptr;
  poison_registry(registry);
  Py_RETURN_NONE;
}

}  // namespace qv_accel
