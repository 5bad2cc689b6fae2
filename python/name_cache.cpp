// A direct-mapped table of name strings per document registry. The slot is
// chosen by a hash of the name's bytes (each element holds its own copy of
// its name, so addresses tell nothing), and an entry is used only when its
// copy of the bytes equals the name read now; two names that share a slot
// take turns in it.
#include "python/name_cache.h"

#include <cstdint>
#include <cstring>

#include "python/element.h"

namespace qv_accel {

namespace {

constexpr size_t kSlots = 512;

struct NameEntry {
  char *bytes;           // owned: uri, NUL, local, NUL (uri empty when none)
  size_t uri_length;     // kNoUri when the name has no namespace
  PyObject *text;        // owned
};

constexpr size_t kNoUri = ~size_t{0};

// FNV-1a over the URI's bytes, a separator, then the local name's.
size_t slot_of(const char *local, const char *uri) {
  uint32_t hash = 2166136261u;
  if (uri != nullptr) {
    for (const char *at = uri; *at != '\0'; ++at) hash = (hash ^ static_cast<unsigned char>(*at)) * 16777619u;
    hash = (hash ^ 0x7Bu) * 16777619u;
  }
  for (const char *at = local; *at != '\0'; ++at) hash = (hash ^ static_cast<unsigned char>(*at)) * 16777619u;
  return static_cast<size_t>(hash ^ (hash >> 16)) & (kSlots - 1);
}

bool entry_matches(const NameEntry &entry, const char *uri, const char *local) {
  if (entry.text == nullptr) return false;
  if (uri == nullptr) {
    if (entry.uri_length != kNoUri) return false;
  } else if (entry.uri_length == kNoUri || std::strcmp(entry.bytes, uri) != 0) {
    return false;
  }
  size_t offset = entry.uri_length == kNoUri ? 1 : entry.uri_length + 1;
  return std::strcmp(entry.bytes + offset, local) == 0;
}

PyObject *make_name(const char *uri, const char *local) {
  if (uri != nullptr) return PyUnicode_FromFormat("{%s}%s", uri, local);
  return PyUnicode_DecodeUTF8(local, static_cast<Py_ssize_t>(std::strlen(local)), "strict");
}

void clear_entry(NameEntry &entry) {
  PyMem_Free(entry.bytes);
  Py_CLEAR(entry.text);
  entry = NameEntry{};
}

// Fills the entry with the name; on failure to copy the bytes the entry
// stays empty (the name is still answered, only not kept).
void keep(NameEntry &entry, const char *uri, const char *local, PyObject *text) {
  clear_entry(entry);
  size_t uri_length = uri != nullptr ? std::strlen(uri) : 0;
  size_t local_length = std::strlen(local);
  auto *bytes = static_cast<char *>(PyMem_Malloc(uri_length + local_length + 2));
  if (bytes == nullptr) return;
  if (uri_length != 0) std::memcpy(bytes, uri, uri_length);
  bytes[uri_length] = '\0';
  std::memcpy(bytes + uri_length + 1, local, local_length + 1);
  entry.bytes = bytes;
  entry.uri_length = uri != nullptr ? uri_length : kNoUri;
  entry.text = Py_NewRef(text);
}

}  // namespace

struct NameCache {
  NameEntry entries[kSlots];
};

PyObject *cached_name(ElementRegistry *registry, const char *uri, const char *local) {
  if (local == nullptr) local = "";
  if (registry == nullptr) return make_name(uri, local);
  if (registry->names == nullptr) {
    registry->names = static_cast<NameCache *>(PyMem_Calloc(1, sizeof(NameCache)));
    if (registry->names == nullptr) return make_name(uri, local);
  }
  NameEntry &entry = registry->names->entries[slot_of(local, uri)];
  if (entry_matches(entry, uri, local)) {
    return Py_NewRef(entry.text);
  }
  PyObject *text = make_name(uri, local);
  if (text != nullptr) keep(entry, uri, local, text);
  return text;
}

void name_cache_free(ElementRegistry *registry) {
  if (registry->names == nullptr) return;
  for (NameEntry &entry : registry->names->entries) clear_entry(entry);
  PyMem_Free(registry->names);
  registry->names = nullptr;
}

}  // namespace qv_accel
