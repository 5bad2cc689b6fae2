// A scratch folder for tests that read files: removed with everything in it
// when the object goes; and a guard that restores an environment variable.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace testsupport {

class ScratchDir {
 public:
  explicit ScratchDir(const char *tag = "quorvel-test") {
    std::string pattern = "/tmp/" + std::string(tag) + "-XXXXXX";
    if (mkdtemp(pattern.data())) dir_ = pattern;
  }
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;
  ~ScratchDir() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  const std::string &dir() const { return dir_; }
  // Writes the bytes to name (folders made as needed); the file's path.
  std::string write(const std::string &name, const std::string &bytes) const {
    std::string path = dir_ + "/" + name;
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string read(const std::string &name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string dir_;
};

class EnvGuard {
 public:
  explicit EnvGuard(const char *name) : name_(name) {
    const char *old = std::getenv(name);
    had_ = old != nullptr;
    if (old) old_ = old;
  }
  EnvGuard(const EnvGuard &) = delete;
  EnvGuard &operator=(const EnvGuard &) = delete;
  ~EnvGuard() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  void set(const std::string &value) const { setenv(name_.c_str(), value.c_str(), 1); }

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

}  // namespace testsupport
