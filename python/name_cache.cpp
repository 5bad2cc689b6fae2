// A direct-mapped table of name strings per document registry. The slot is
// chosen from the name's lengths and a few of its bytes (each element holds
// its own copy of its name, so addresses tell nothing, and a hash over every
// byte cost more than the rest of a tag read), and an entry is used only
// when its copy of the bytes equals the name read now; two names that share
// a slot take turns in it.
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
  size_t local_length;
  PyObject *text;        // owned
};

constexpr size_t kNoUri = ~size_t{0};

// A name as read from the library: the URI (null for none) and the local
// name with their lengths.
struct NameView {
  const char *uri;
  size_t uri_length;
  const char *local;
  size_t local_length;
};

// Mixes the local name's length, first, middle and last bytes and the
// URI's length and last byte: names of one vocabulary seldom agree on all.
size_t slot_of(const NameView &name) {
  auto byte = [](const char *text, size_t at) { return static_cast<uint32_t>(static_cast<unsigned char>(text[at])); };
  uint32_t key = static_cast<uint32_t>(name.local_length) * 0x9E3779B1u;
  if (name.local_length != 0) {
    size_t last = name.local_length - 1;
    key ^= byte(name.local, 0) | byte(name.local, last / 2) << 8 | byte(name.local, last) << 16;
  }
  if (name.uri != nullptr) {
    key += static_cast<uint32_t>(name.uri_length + 1) * 0x85EBCA77u;
    if (name.uri_length != 0) key ^= byte(name.uri, name.uri_length - 1) << 24;
  }
  key *= 0xC2B2AE3Du;
  return static_cast<size_t>(key ^ (key >> 15)) & (kSlots - 1);
}

bool entry_matches(const NameEntry &entry, const NameView &name) {
  if (entry.text == nullptr || entry.local_length != name.local_length) return false;
  if (name.uri == nullptr) {
    if (entry.uri_length != kNoUri) return false;
  } else if (entry.uri_length != name.uri_length || std::memcmp(entry.bytes, name.uri, name.uri_length) != 0) {
    return false;
  }
  size_t offset = entry.uri_length == kNoUri ? 1 : entry.uri_length + 1;
  return std::memcmp(entry.bytes + offset, name.local, name.local_length) == 0;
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
void keep(NameEntry &entry, const NameView &name, PyObject *text) {
  clear_entry(entry);
  size_t uri_length = name.uri != nullptr ? name.uri_length : 0;
  auto *bytes = static_cast<char *>(PyMem_Malloc(uri_length + name.local_length + 2));
  if (bytes == nullptr) return;
  if (uri_length != 0) std::memcpy(bytes, name.uri, uri_length);
  bytes[uri_length] = '\0';
  std::memcpy(bytes + uri_length + 1, name.local, name.local_length);
  bytes[uri_length + 1 + name.local_length] = '\0';
  entry.bytes = bytes;
  entry.uri_length = name.uri != nullptr ? uri_length : kNoUri;
  entry.local_length = name.local_length;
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
  NameView name{uri, uri != nullptr ? std::strlen(uri) : 0, local, std::strlen(local)};
  NameEntry &entry = registry->names->entries[slot_of(name)];
  if (entry_matches(entry, name)) {
    return Py_NewRef(entry.text);
  }
  PyObject *text = make_name(uri, local);
  if (text != nullptr) keep(entry, name, text);
  return text;
}

void name_cache_free(ElementRegistry *registry) {
  if (registry->names == nullptr) return;
  for (NameEntry &entry : registry->names->entries) clear_entry(entry);
  PyMem_Free(registry->names);
  registry->names = nullptr;
}

}  // namespace qv_accel
