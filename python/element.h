// The Element wrapper object and the per-document list of live wrappers.
#pragma once

#include <cstdint>

#include "python/fns.h"

namespace qv_accel {

struct ElementRegistry;
struct NameCache;
struct ShortStrings;

// A wrapper of one library element. It never owns the element; it holds
// the package's handle and document object and, while registered, sits in
// its document's registry list.
struct ElementObject {
  PyObject_HEAD
  uint64_t raw;            // element address; 0 none; kPoison after the document closed
  PyObject *ptr;           // owned or null: the package's handle, exposed as _ptr
  PyObject *document;      // owned or null: the Python document object
  ElementRegistry *registry;  // borrowed; the list this wrapper is linked into
  ElementObject *prev;     // borrowed neighbours in that list
  ElementObject *next;
  PyObject *tag_cache;     // owned or null: the Clark-notation tag, filled once
  PyObject *attrib_cache;  // owned or null: the attribute mapping, filled once
};

// The live wrappers of one document, linked through prev/next; allocated
// from the interpreter's allocator and owned by a "quorvel.registry" capsule.
struct ElementRegistry {
  ElementObject *first;
  ElementObject *last;
  NameCache *names;  // owned or null: made on the first name read (name_cache.h)
  ShortStrings *texts;  // owned or null: made on the first text read (short_strings.h)
};

inline constexpr uint64_t kPoison = ~uint64_t{0};
inline constexpr const char *kRegistryCapsuleName = "quorvel.registry";

inline bool is_poisoned(const ElementObject *self) { return self->raw == kPoison; }
// An inert wrapper answers neutrally without calling the library.
inline bool is_inert(const ElementObject *self) { return self->raw == 0 || !state.bound; }
inline QuorvelElement *element_of(const ElementObject *self) {
  return reinterpret_cast<QuorvelElement *>(static_cast<uintptr_t>(self->raw));
}

// An address argument that holds the poison value (what `_raw` reads once
// its document is closed) raises "operation on a closed document" instead
// of reaching the library with an address that points nowhere. True when
// it raised.
bool raise_if_poison(uint64_t address);

// Appends the wrapper at the tail of the registry.
void registry_link(ElementRegistry *registry, ElementObject *wrapper);
// Takes the wrapper out of its registry, if it is in one.
void registry_unlink(ElementObject *wrapper);
// The registry held by the document object's _accel_registry capsule, or
// null. Never fails: errors on the way are cleared.
ElementRegistry *registry_of(PyObject *document);
// A new capsule holding an empty registry, or null with the error set.
PyObject *new_registry_capsule();
// Frees a document that no Python object came to own; the error set, when
// one is, stays set.
void free_document_keeping_error(QuorvelDocument *document);
// Poisons every wrapper of the registry and empties it (what invalidate
// does to a registry).
void poison_registry(ElementRegistry *registry);

// A new wrapper of exactly the Element type with `ptr` None, the given
// document (None when null) and linked into `registry` when given; null
// with the error set when it cannot be allocated.
PyObject *wrap_element(uint64_t address, PyObject *document, ElementRegistry *registry);

// The address an int stands for: 0 to 2^64-1 as is, -2^63 to -1 wrapped
// modulo 2^64. False with OverflowError set outside those ranges.
bool address_from_int(PyObject *value, uint64_t *address);

// Creates the Element type (a heap type made from its slot table).
PyTypeObject *make_element_type();

// True for an Element or an instance of a subclass.
inline bool is_element(PyObject *object) { return PyObject_TypeCheck(object, state.element_type) != 0; }

// The library's NUL-terminated text as a str, strictly decoded from UTF-8;
// null reads as "". Null with the error set when it is not UTF-8.
PyObject *decode_strict(const char *text);

// True when the UTF-8 text holds only characters XML 1.0 allows: no
// control character but tab, line feed and carriage return, no U+FFFE or
// U+FFFF (the text is valid UTF-8, so it holds no surrogate).
bool xml_compatible(const char *text, size_t length);

// Whether a name from the library equals the `length` bytes of `name`
// exactly. A caller's name with a NUL inside matches nothing, as no
// library name holds one.
bool same_name(const char *library_name, const char *name, Py_ssize_t length);

}  // namespace qv_accel
