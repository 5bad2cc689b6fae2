// Test helper: text placed so that its last byte is the last readable
// byte before a page that may not be read, so a kernel that reads past
// the end of its input faults.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace qvtest {

class GuardedText {
 public:
  GuardedText() {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void *map = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return;
    base_ = static_cast<char *>(map);
    if (mprotect(base_ + page_, page_, PROT_NONE) != 0) {
      munmap(base_, 2 * page_);
      base_ = nullptr;
    }
  }
  ~GuardedText() {
    if (base_) munmap(base_, 2 * page_);
  }
  GuardedText(const GuardedText &) = delete;
  GuardedText &operator=(const GuardedText &) = delete;

  bool ok() const { return base_ != nullptr; }
  // Copies text (at most a page) so that its last byte is the last
  // accessible byte.
  const char *place(const std::string &text) {
    char *at = base_ + page_ - text.size();
    std::memcpy(at, text.data(), text.size());
    return at;
  }

 private:
  size_t page_ = 0;
  char *base_ = nullptr;
};

}  // namespace qvtest
