// Secondary results: resolving their hrefs and writing them out.
#include "xslt/output/secondary_output.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "xslt/model/xslt_model.h"

namespace {

// Turns the href of a secondary result into a path and delivers serialized text either to the
// caller's writer or to a file whose parent directories are made first. Delivery uses the href
// exactly as passed and does not consult the base, so resolving is a separate step that has to
// come before it. Failures on both routes gather in the XsltSecondaryOutput as one growing text
// and a count, which last until they are cleared.
constexpr std::string_view kFileScheme = "file://";

// Creates every directory on the path before its last "/" (mode 0755);
// directories that exist or cannot be made are passed over (opening the
// file then reports the reason).
void make_parent_directories(const char *path) {
  size_t length = std::strlen(path);
  char *prefix = static_cast<char *>(qv::rt_alloc(length + 1));
  if (!prefix) return;
  // Starting at 1 keeps a leading "/" from yielding an empty prefix. "/a/b/c.xml" makes "/a", then
  // "/a/b": parents must come first because mkdir creates one level only.
  for (size_t i = 1; i < length; ++i) {
    if (path[i] != '/') continue;
    std::memcpy(prefix, path, i);
    prefix[i] = '\0';
    mkdir(prefix, 0755);
  }
  qv::rt_free(prefix);
}

bool is_directory(const char *path) {
  struct stat info {};
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Appends "href: reason\n" to the failure list.
void record_failure(XsltSecondaryOutput *output, const char *href, const char *reason) {
  if (!output) return;
  // Counted before any allocation, so a failure still shows in the count when its line cannot be
  // stored.
  ++output->failure_count;
  int needed = std::snprintf(nullptr, 0, "cannot write %s: %s\n", href, reason);
  if (needed <= 0) return;
  // failure_length leaves out the terminating NUL, so the next line overwrites it and the list
  // stays one string. The fields change only once the realloc has succeeded; until then the old
  // list remains valid.
  size_t grown_length = output->failure_length + static_cast<size_t>(needed);
  auto *grown = static_cast<char *>(qv::rt_realloc(output->failures, grown_length + 1));
  if (!grown) return;
  std::snprintf(grown + output->failure_length, static_cast<size_t>(needed) + 1, "cannot write %s: %s\n", href,
                reason);
  output->failures = grown;
  output->failure_length = grown_length;
}

bool write_file(XsltSecondaryOutput *output, const char *path, const char *data, size_t length) {
  make_parent_directories(path);
  FILE *file = std::fopen(path, "wb");
  if (!file) {
    record_failure(output, path, std::strerror(errno));
    return false;
  }
  // The text goes out in one write: no stdio buffer (a 4 KiB request of
  // the C allocator, which first merges every small free chunk).
  std::setvbuf(file, nullptr, _IONBF, 0);
  bool written = std::fwrite(data, 1, length, file) == length;
  // fclose may change errno, so the reason for a short write is kept first. A failing close counts
  // as a failure too, but replaces the reason only when the write itself succeeded.
  int saved = errno;
  if (std::fclose(file) != 0 && written) {
    written = false;
    saved = errno;
  }
  if (!written) record_failure(output, path, std::strerror(saved));
  return written;
}

}  // namespace

char *xslt_resolve_output_href(const char *base, const char *href) {
  std::string_view target(href);
  if (target.substr(0, kFileScheme.size()) == kFileScheme) target.remove_prefix(kFileScheme.size());
  if (!base || !*base || (!target.empty() && target.front() == '/')) return qv::rt_strndup(target.data(), target.size());
  std::string_view directory(base);
  if (directory.substr(0, kFileScheme.size()) == kFileScheme) directory.remove_prefix(kFileScheme.size());
  // With href "a.xml", base "/out/main.xml" is cut after its last "/" and gives "/out/a.xml"; base
  // "/out", when it is an existing directory, is kept whole and gets a separator; base "main.xml"
  // has no "/" and leaves just "a.xml".
  bool whole = directory.back() == '/' || is_directory(base);
  if (!whole) {
    size_t slash = directory.rfind('/');
    directory = slash == std::string_view::npos ? std::string_view() : directory.substr(0, slash + 1);
  }
  bool separator = !directory.empty() && directory.back() != '/';
  size_t length = directory.size() + separator + target.size();
  auto *path = static_cast<char *>(qv::rt_alloc(length + 1));
  if (!path) return nullptr;
  std::memcpy(path, directory.data(), directory.size());
  if (separator) path[directory.size()] = '/';
  std::memcpy(path + directory.size() + separator, target.data(), target.size());
  path[length] = '\0';
  return path;
}

bool xslt_file_ends_line(const XsltCompiledStylesheet *stylesheet) {
  return !stylesheet->method_text && stylesheet->version < 2;
}

bool xslt_write_secondary(XsltSecondaryOutput *output, const char *href, const char *text, bool line_ended) {
  size_t length = std::strlen(text);
  char *ended = nullptr;
  if (line_ended && length > 0 && text[length - 1] != '\n') {
    // Two extra bytes: the line end and the NUL. Empty text never gets here and stays empty.
    ended = static_cast<char *>(qv::rt_alloc(length + 2));
    if (!ended) {
      record_failure(output, href, "out of memory");
      return false;
    }
    std::memcpy(ended, text, length);
    ended[length++] = '\n';
    ended[length] = '\0';
    text = ended;
  }
  bool written = true;
  if (output && output->writer) {
    // The writer reports success with 0; any other answer is recorded as a refusal.
    written = output->writer(href, text, length, output->user_data) == 0;
    if (!written) record_failure(output, href, "the writer refused it");
  } else {
    written = write_file(output, href, text, length);
  }
  qv::rt_free(ended);
  return written;
}

void xslt_secondary_output_clear(XsltSecondaryOutput *output) {
  qv::rt_free(output->failures);
  output->failures = nullptr;
  output->failure_length = 0;
  output->failure_count = 0;
}
