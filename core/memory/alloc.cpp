#include "core/memory/alloc.h"

#include <cstdlib>
#include <cstring>

#include "core/memory/settings.h"
#include "core/memory/thread_state.h"

namespace qv {
namespace {

QV_THREAD_LOCAL long t_fault_countdown = 0;
QV_THREAD_LOCAL long t_fault_counted = 0;
QV_THREAD_LOCAL bool t_fault_fired = false;
QV_THREAD_LOCAL unsigned long t_failed_allocations = 0;

// Counts a request that found no memory.
inline void *counted(void *block) {
  if (!block) ++t_failed_allocations;
  return block;
}

// Counts one request and tells whether it is the one armed to fail.
inline bool fault_now() {
  if (t_fault_countdown <= 0) return false;
  ++t_fault_counted;
  if (--t_fault_countdown == 0) {
    t_fault_fired = true;
    return true;
  }
  return false;
}

}  // namespace

void fault_injection_arm(long n) {
  t_fault_countdown = n > 0 ? n : 0;
  t_fault_counted = 0;
  t_fault_fired = false;
}
long fault_injection_counted() { return t_fault_counted; }
bool fault_injection_fired() { return t_fault_fired; }
unsigned long failed_allocations() { return t_failed_allocations; }

void *hook_alloc(size_t size) {
  if (size == 0) return nullptr;
  if (fault_now()) return counted(nullptr);
  QuorvelAllocFunction fn = settings_alloc_hook();
  return counted(fn ? fn(size) : std::malloc(size));
}

void hook_free(void *block) {
  if (!block) return;
  QuorvelDeallocFunction fn = settings_dealloc_hook();
  if (fn)
    fn(block);
  else
    std::free(block);
}

bool hooks_active() { return settings_alloc_hook() != nullptr || settings_dealloc_hook() != nullptr; }

void *rt_alloc(size_t size) {
  if (fault_now()) return counted(nullptr);
  return counted(std::malloc(size ? size : 1));
}

void *rt_calloc(size_t count, size_t size) {
  if (fault_now()) return counted(nullptr);
  if (count == 0 || size == 0) return counted(std::calloc(1, 1));
  return counted(std::calloc(count, size));
}

void *rt_realloc(void *block, size_t size) {
  if (fault_now()) return counted(nullptr);
  return counted(std::realloc(block, size ? size : 1));
}

void rt_free(void *block) { std::free(block); }

char *rt_strndup(const char *text, size_t length) {
  if (!text) return nullptr;
  char *copy = static_cast<char *>(rt_alloc(length + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

char *rt_strdup(const char *text) { return text ? rt_strndup(text, std::strlen(text)) : nullptr; }

char *rt_qualified_name(const char *prefix, const char *local) {
  if (!prefix || !*prefix) return rt_strdup(local);
  size_t prefix_length = std::strlen(prefix), local_length = std::strlen(local);
  auto *name = static_cast<char *>(rt_alloc(prefix_length + local_length + 2));
  if (!name) return nullptr;
  std::memcpy(name, prefix, prefix_length);
  name[prefix_length] = ':';
  std::memcpy(name + prefix_length + 1, local, local_length + 1);
  return name;
}

}  // namespace qv
