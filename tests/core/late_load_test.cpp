// The shared library loaded late into a host process, as CPython loads it
// through ctypes: its thread-local block uses the initial-exec model, so
// the block must fit the static space the C library keeps for modules
// loaded after start. The block's size is read from the library's own
// program headers, and a Python interpreter that has already loaded
// modules of its own loads the library and calls into it.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The size in memory of the file's PT_TLS segment; -1 when the file cannot
// be read as a 64-bit ELF file, 0 when it has no such segment.
long tls_block_size(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  Elf64_Ehdr header{};
  if (!file.read(reinterpret_cast<char *>(&header), sizeof header)) return -1;
  if (header.e_ident[EI_MAG0] != ELFMAG0 || header.e_ident[EI_MAG1] != ELFMAG1 || header.e_ident[EI_CLASS] != ELFCLASS64)
    return -1;
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment{};
    file.seekg(static_cast<std::streamoff>(header.e_phoff + i * header.e_phentsize));
    if (!file.read(reinterpret_cast<char *>(&segment), sizeof segment)) return -1;
    if (segment.p_type == PT_TLS) return static_cast<long>(segment.p_memsz);
  }
  return 0;
}

// Exit status and output of a shell command.
int run(const std::string &command, std::string *output) {
  FILE *pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) *output += buffer;
  return pclose(pipe);
}

TEST(LateLoad, ThreadLocalBlockStaysSmall) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers add thread-local state of their own";
  long size = tls_block_size(QUORVEL_SHARED_LIBRARY);
  ASSERT_GE(size, 0) << QUORVEL_SHARED_LIBRARY;
  // The C library keeps about 1.6 KB for every module loaded after start;
  // large per-thread buffers belong on the heap.
  EXPECT_LE(size, 1024) << "thread-local block of " << size << " bytes";
}

TEST(LateLoad, PythonLoadsTheLibraryAndCallsIt) {
  if (kSanitized) GTEST_SKIP() << "a sanitized library needs its runtime loaded first";
  std::string probe;
  if (run("test -x /usr/bin/python3", &probe) != 0) GTEST_SKIP() << "/usr/bin/python3 is not installed";
  const std::string script =
      "import ctypes, sys, json, decimal, ssl, sqlite3\n"
      "lib = ctypes.CDLL(sys.argv[1])\n"
      "lib.quorvel_parse_string.restype = ctypes.c_void_p\n"
      "lib.quorvel_parse_string.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_void_p]\n"
      "lib.quorvel_last_error.restype = ctypes.c_char_p\n"
      "text = b'<a><b></a>'\n"
      "doc = lib.quorvel_parse_string(text, len(text), None)\n"
      "print('refused' if not doc else 'parsed', lib.quorvel_last_error() is not None)\n";
  testsupport::ScratchDir scratch("late-load");
  std::string path = scratch.write("load.py", script);
  std::string output;
  int status = run("/usr/bin/python3 " + path + " " + QUORVEL_SHARED_LIBRARY, &output);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output, "refused True\n");
}

}  // namespace
