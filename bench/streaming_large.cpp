// Streaming a 200 MB document: time and peak resident memory (in a fresh
// process, as the growth of its high-water mark) of the streaming readers
// beside libxml2's xmlTextReader and expat in the same run. The document is
// generated into the build folder the first time (items with
// attributes, accented text and nesting); every reader reads it from the
// file, except "pull-in-place", which maps the file and reads the mapping
// in place (its resident figure holds the mapped pages it has read, which
// are the caller's buffer, not the reader's memory). Each reader counts start tags, so all do the same minimum of
// work per event.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/corpus.h"
#include "quorvel.h"

#if QUORVEL_HAVE_LIBXML2
#include <libxml/xmlreader.h>
#endif
#if QUORVEL_HAVE_EXPAT
#include <expat.h>
#endif

namespace {

constexpr size_t kTarget = size_t{200} << 20;
constexpr size_t kPiece = 65536;

const std::string &path() {
  // Beside the corpus folder, not in it: the tests read every document there.
  static const std::string p = std::string(QUORVEL_CORPUS_DIR) + "/../stream-200mb.xml";
  return p;
}

// Writes the document unless a file of the full size is there already.
bool ensure_document() {
  struct stat st;
  if (stat(path().c_str(), &st) == 0 && static_cast<size_t>(st.st_size) >= kTarget) return true;
  const std::string partial = path() + ".part";
  std::FILE *out = std::fopen(partial.c_str(), "wb");
  if (!out) return false;
  size_t written = std::fwrite("<?xml version='1.0' encoding='UTF-8'?>\n<site>\n", 1, 46, out);
  std::string item;
  for (size_t i = 0; written < kTarget; ++i) {
    const std::string n = std::to_string(i);
    item = "<item id='i" + n + "' category='c" + std::to_string(i % 97) + "'><name>caf\xC3\xA9 " + n +
           "</name><description><text>Ein Stra\xC3\x9F" "e &amp; \xE2\x82\xAC" + n +
           " r\xC3\xA9sum\xC3\xA9 of the item, with a few words more to read</text></description>"
           "<price currency='EUR'>" + std::to_string(i % 1000) + ".50</price></item>\n";
    written += std::fwrite(item.data(), 1, item.size(), out);
  }
  written += std::fwrite("</site>\n", 1, 8, out);
  const bool ok = std::fclose(out) == 0;
  return ok && std::rename(partial.c_str(), path().c_str()) == 0;
}

size_t run_sax() {
  QuorvelSaxHandlers handlers{};
  size_t elements = 0;
  handlers.start_element = [](void *u, const char *, const char **) { ++*static_cast<size_t *>(u); };
  QuorvelSaxParser *p = quorvel_sax_parser_create(&handlers, &elements);
  quorvel_sax_parser_set_streaming(p, 1);
  std::FILE *in = std::fopen(path().c_str(), "rb");
  static char piece[kPiece];
  int result = in ? 0 : -1;
  for (size_t n; result == 0 && in && (n = std::fread(piece, 1, kPiece, in)) > 0;)
    result = quorvel_sax_parser_feed(p, piece, n, 0);
  if (result == 0) result = quorvel_sax_parser_feed(p, "", 0, 1);
  if (in) std::fclose(in);
  quorvel_sax_parser_free(p);
  return result == 0 ? elements : 0;
}

size_t drain(QuorvelPull *p) {
  size_t elements = 0;
  if (!p) return 0;
  while (const QuorvelPullEvent *e = quorvel_pull_next(p)) {
    if (e->kind == QUORVEL_PULL_ERROR) {
      elements = 0;
      break;
    }
    elements += e->kind == QUORVEL_PULL_START_ELEMENT;
  }
  quorvel_pull_free(p);
  return elements;
}

size_t run_pull_file() { return drain(quorvel_pull_new_file(path().c_str())); }

size_t run_pull_in_place() {
  const int fd = open(path().c_str(), O_RDONLY);
  if (fd < 0) return 0;
  struct stat st;
  fstat(fd, &st);
  const size_t length = static_cast<size_t>(st.st_size);
  void *map = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (map == MAP_FAILED) return 0;
  // Pages already read are given back as the reader moves on, so the
  // resident figure is the reader's own.
  madvise(map, length, MADV_SEQUENTIAL);
  const size_t elements = drain(quorvel_pull_new_in_place(static_cast<const char *>(map), length, 0));
  munmap(map, length);
  return elements;
}

size_t run_iterparse_file() {
  QuorvelIterparse *it = quorvel_iterparse_new_file(path().c_str());
  size_t items = 0;
  while (quorvel_iterparse_next(it)) ++items;
  const bool ok = quorvel_iterparse_error(it) == nullptr;
  quorvel_iterparse_free(it);
  return ok ? items : 0;
}

#if QUORVEL_HAVE_LIBXML2
size_t run_xml_reader() {
  xmlTextReaderPtr reader = xmlReaderForFile(path().c_str(), nullptr, XML_PARSE_NONET);
  if (!reader) return 0;
  size_t elements = 0;
  int result;
  while ((result = xmlTextReaderRead(reader)) == 1) elements += xmlTextReaderNodeType(reader) == 1;
  xmlFreeTextReader(reader);
  return result == 0 ? elements : 0;
}
#endif

#if QUORVEL_HAVE_EXPAT
size_t run_expat() {
  XML_Parser parser = XML_ParserCreate(nullptr);
  size_t elements = 0;
  XML_SetUserData(parser, &elements);
  XML_SetStartElementHandler(parser, [](void *u, const XML_Char *, const XML_Char **) { ++*static_cast<size_t *>(u); });
  std::FILE *in = std::fopen(path().c_str(), "rb");
  static char piece[kPiece];
  bool ok = in != nullptr;
  for (size_t n; ok && (n = std::fread(piece, 1, kPiece, in)) > 0;)
    ok = XML_Parse(parser, piece, static_cast<int>(n), 0) == XML_STATUS_OK;
  ok = ok && XML_Parse(parser, "", 0, 1) == XML_STATUS_OK;
  if (in) std::fclose(in);
  XML_ParserFree(parser);
  return ok ? elements : 0;
}
#endif

struct Reader {
  const char *name;
  size_t (*run)();
};

constexpr Reader kReaders[] = {
    {"quorvel-sax-streaming", run_sax},
    {"quorvel-pull-file", run_pull_file},
    {"quorvel-pull-in-place", run_pull_in_place},
    {"quorvel-iterparse-file", run_iterparse_file},
#if QUORVEL_HAVE_LIBXML2
    {"libxml2-xmlreader", run_xml_reader},
#endif
#if QUORVEL_HAVE_EXPAT
    {"expat", run_expat},
#endif
};

void BM_Stream(benchmark::State &state) {
  const Reader &reader = kReaders[state.range(0)];
  if (!ensure_document()) {
    state.SkipWithError("cannot write the document");
    return;
  }
  size_t counted = 0;
  for (auto _ : state) counted = reader.run();
  if (counted == 0) {
    state.SkipWithError("not read");
    return;
  }
  struct stat st;
  stat(path().c_str(), &st);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * st.st_size);
  state.counters["counted"] = static_cast<double>(counted);
  state.counters["peak_mb"] = qvbench::peak_in_fresh_process(reader.name) / 1048576.0;
  state.SetLabel(reader.name);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && std::strncmp(argv[1], "--peak=", 7) == 0) {
    for (const Reader &reader : kReaders)
      if (std::strcmp(argv[1] + 7, reader.name) == 0) return qvbench::peak_probe_main([&] { reader.run(); });
    return 1;
  }
  for (size_t i = 0; i < std::size(kReaders); ++i)
    benchmark::RegisterBenchmark(kReaders[i].name, BM_Stream)
        ->Arg(static_cast<int64_t>(i))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
