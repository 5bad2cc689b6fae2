// Every entry point that reads a file refuses what is not a readable file
// (a directory, a missing path, a device) with a message naming the path
// and the reason, and reads a pipe of unknown size in pieces.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "quorvel.h"

namespace {

// Runs the library's file-reading calls on real paths, with a fresh temporary directory for each
// test that is removed afterwards. A table wraps eight of those calls in one yes-or-no form, so a
// single loop can try each against each unreadable path and then look at the last error message.
// The remaining tests cover input that can be read but is unusual, namely an empty file, a named
// pipe and a /proc file, and an XInclude whose target is a directory.
class FileInput : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel_files_XXXXXX").string();
    // mkdtemp overwrites the trailing X characters in place, so it needs the string's own writable
    // buffer, and the finished name is copied to dir_ only after it succeeds.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The temporary stream is destroyed at the end of its statement, which flushes and closes the
  // file before the path is handed back. An existing file of that name is replaced.
  std::string write(const std::string &name, const std::string &content) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  std::string dir_;
};

// Each entry point, answering whether it produced its result from `path`;
// whatever it made is released.
struct EntryPoint {
  const char *name;
  // Only a bool comes out, so each lambda has to free its own result. On failure that means
  // calling the free function with null, and the error message is still expected to be there
  // afterwards.
  std::function<bool(const char *)> read;
};

const EntryPoint kEntryPoints[] = {
    {"quorvel_load_file",
     [](const char *path) {
       // Starts at a nonzero value so that a failed load which leaves the length untouched is
       // caught by the check for 0 below.
       size_t length = 7;
       char *bytes = quorvel_load_file(path, &length);
       bool ok = bytes != nullptr;
       if (!ok) {
         EXPECT_EQ(length, 0u);
       }
       quorvel_free_string(bytes);
       return ok;
     }},
    {"quorvel_parse_file",
     [](const char *path) {
       int status = 0;
       QuorvelDocument *doc = quorvel_parse_file(path, &status);
       if (!doc) {
         EXPECT_NE(status, QUORVEL_OK);
       }
       quorvel_document_free(doc);
       return doc != nullptr;
     }},
    {"quorvel_pull_new_file",
     [](const char *path) {
       QuorvelPull *pull = quorvel_pull_new_file(path);
       quorvel_pull_free(pull);
       return pull != nullptr;
     }},
    {"quorvel_iterparse_new_file",
     [](const char *path) {
       QuorvelIterparse *it = quorvel_iterparse_new_file(path);
       quorvel_iterparse_free(it);
       return it != nullptr;
     }},
    {"quorvel_xslt_parse_file",
     [](const char *path) {
       QuorvelXslt *xslt = quorvel_xslt_parse_file(path);
       quorvel_xslt_free(xslt);
       return xslt != nullptr;
     }},
    {"quorvel_rng_parse_file",
     [](const char *path) {
       int status = 0;
       QuorvelRng *rng = quorvel_rng_parse_file(path, &status);
       quorvel_rng_free(rng);
       return rng != nullptr;
     }},
    {"quorvel_xsd_compile_file",
     [](const char *path) {
       int status = 0;
       QuorvelXsd *xsd = quorvel_xsd_compile_file(path, &status);
       quorvel_xsd_free(xsd);
       return xsd != nullptr;
     }},
    {"quorvel_schematron_parse_file",
     [](const char *path) {
       int status = 0;
       QuorvelSchematron *schema = quorvel_schematron_parse_file(path, &status);
       if (!schema) {
         EXPECT_NE(status, QUORVEL_OK);
       }
       quorvel_schematron_free(schema);
       return schema != nullptr;
     }},
};

TEST_F(FileInput, EveryEntryPointRefusesDirectoriesMissingPathsAndDevices) {
  const std::string missing = dir_ + "/missing.xml";
  // /dev/zero has no end, so a reader that accepted it would not finish by reaching end of file.
  const struct {
    std::string path;
    const char *reason;
  } cases[] = {
      {dir_, "is a directory"},
      {missing, "no such file"},
      {"/dev/zero", "not a regular file"},
  };
  for (const EntryPoint &entry : kEntryPoints) {
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(entry.name) + " " + c.path);
      EXPECT_FALSE(entry.read(c.path.c_str()));
      const char *message = quorvel_last_error();
      // Ends the test on null, because building a std::string from a null pointer below would be
      // undefined.
      ASSERT_NE(message, nullptr);
      // The reading helper's message, or the entry point's own one built
      // on it: either names the path and the reason.
      EXPECT_NE(std::string(message).find(c.path), std::string::npos) << message;
      EXPECT_NE(std::string(message).find(c.reason), std::string::npos) << message;
    }
  }
}

TEST_F(FileInput, EmptyFileReadsAsNothing) {
  std::string path = write("empty.xml", "");
  size_t length = 7;
  char *bytes = quorvel_load_file(path.c_str(), &length);
  // An empty file is a success for the loader: a non-null buffer holding just the terminator, with
  // length 0. The parser, given the same file, returns null with a parse error.
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(bytes[0], '\0');
  quorvel_free_string(bytes);
  int status = 0;
  EXPECT_EQ(quorvel_parse_file(path.c_str(), &status), nullptr);
  EXPECT_EQ(status, QUORVEL_ERROR_PARSE);
}

TEST_F(FileInput, PipeIsReadInPiecesToItsEnd) {
  std::string path = dir_ + "/pipe";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // More than one piece of the reader, so the buffer has to grow.
  std::string text = "<doc>";
  // The items make about 329,000 bytes in all, so the writer below needs at least 81 rounds of up
  // to 4096 bytes.
  for (int i = 0; i < 20000; ++i) text += "<item n=\"" + std::to_string(i) + "\"/>";
  text += "</doc>";
  // Opening a FIFO blocks until its other end is opened too, so writer and parser must run on
  // different threads.
  std::thread writer([&] {
    int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0) return;
    for (size_t done = 0; done < text.size();) {
      // The leading :: is needed because the fixture's own write hides the system call. A call may
      // accept fewer bytes than offered, so done advances by what was really written.
      ssize_t n = ::write(fd, text.data() + done, std::min<size_t>(4096, text.size() - done));
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    // Closing the last write end is what gives the reader its end of file.
    close(fd);
  });
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_file(path.c_str(), &status);
  // Joined before the assertion, since an early return with the thread still joinable would
  // terminate the program.
  writer.join();
  ASSERT_NE(doc, nullptr) << status;
  EXPECT_EQ(quorvel_element_child_count(quorvel_document_root(doc)), 20000u);
  quorvel_document_free(doc);
}

TEST_F(FileInput, ProcFileOfUnknownSizeIsReadWhole) {
  // /proc files report size 0 and still hold text.
  size_t length = 0;
  char *bytes = quorvel_load_file("/proc/self/status", &length);
  if (!bytes) GTEST_SKIP() << "no /proc here";
  EXPECT_GT(length, 0u);
  EXPECT_NE(std::string(bytes, length).find("Name:"), std::string::npos);
  quorvel_free_string(bytes);
}

TEST_F(FileInput, XIncludeOfADirectoryTakesTheFallback) {
  std::string host =
      "<doc xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"" + dir_ +
      "\" parse=\"text\"><xi:fallback>none</xi:fallback></xi:include></doc>";
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string(host.data(), host.size(), &status);
  ASSERT_NE(doc, nullptr);
  // Taking the fallback counts as success, so the result must not be negative even though the
  // target could not be read.
  EXPECT_GE(quorvel_xinclude_process(doc, dir_.c_str()), 0);
  char *text = quorvel_element_serialize(quorvel_document_root(doc), nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "<doc xmlns:xi=\"http://www.w3.org/2001/XInclude\">none</doc>");
  quorvel_free_string(text);
  quorvel_document_free(doc);
}

}  // namespace
