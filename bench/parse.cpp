// Parsing the XMark documents into trees: throughput (bytes per second) and
// the peak resident memory of one parse as a multiple of the input size,
// for quorvel_parse_string beside pugixml, libxml2 and expat (no callbacks)
// in the same run. Each document is also parsed without its XML
// declaration ("plain"), the form the two-phase tape parser takes; the
// rows "quorvel-tape" and "quorvel-single" run that parser and the
// single-pass parser directly, the tape parser on and off. The row
// "quorvel-drop-blank" leaves out white-space-only text, as pugixml does.
// Every quorvel row but "quorvel-recover" checks well-formedness; that one
// reads leniently (QUORVEL_PARSE_RECOVER) and lists the errors it passes.
// The default parse checks as it reads; "quorvel-check-first" runs the
// well-formedness checker over the whole text first and then the parse
// told that the text is checked (the cost of checking in a pass of its
// own). The "non-ASCII" document is the 12 MB one with letters of its
// text made two-, three- and four-byte characters, for the character check
// past ASCII.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <functional>
#include <string>

#include "bench/corpus.h"
#include "parser/direct_parse.h"
#include "parser/il_tape.h"
#include "parser/wf/wf_check.h"
#include "quorvel.h"

#if QUORVEL_HAVE_PUGIXML
#include <pugixml.hpp>
#endif
#if QUORVEL_HAVE_LIBXML2
#include <libxml/parser.h>
#endif
#if QUORVEL_HAVE_EXPAT
#include <expat.h>
#endif

namespace {

struct Input {
  const char *file;
  bool plain;      // without the XML declaration
  bool non_ascii;  // letters of the text made characters past ASCII
};
const Input kInputs[] = {{"xmark-1mb.xml", false, false}, {"xmark-12mb.xml", false, false},
                         {"xmark-1mb.xml", true, false},  {"xmark-12mb.xml", true, false},
                         {"xmark-12mb.xml", false, true}};

// The text with 'a', 'e' and 'o' of character data (outside markup and
// references) written as U+00E0, U+20AC and U+1F600.
std::string with_non_ascii_text(const std::string &text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  bool markup = false, reference = false;
  for (char c : text) {
    if (c == '<') markup = true;
    if (c == '&') reference = true;
    if (!markup && !reference && (c == 'a' || c == 'e' || c == 'o'))
      out += c == 'a' ? "\xC3\xA0" : c == 'e' ? "\xE2\x82\xAC" : "\xF0\x9F\x98\x80";
    else
      out += c;
    if (c == '>') markup = false;
    if (c == ';') reference = false;
  }
  return out;
}

std::string load(const Input &input) {
  std::string text = qvbench::load_corpus(input.file);
  if (input.plain && text.compare(0, 5, "<?xml") == 0) text.erase(0, text.find("?>") + 2);
  if (input.non_ascii) text = with_non_ascii_text(text);
  return text;
}

// The tape parser is opt-in: it runs only where QUORVEL_INTERLEAVED is set,
// read once per process. The rows of the other parsers run without it, as a
// program that does not set it parses; the tape rows run in a second
// process that sets it.
bool tape_enabled() {
  const char *value = std::getenv("QUORVEL_INTERLEAVED");
  return value && value[0];
}

// The tape parser alone; NULL when it declines.
bool parse_tape(const std::string &text) {
  QuorvelDocument *doc = dp_il_try(text.data(), text.size(), false, false, false);
  bool ok = doc != nullptr;
  quorvel_document_free(doc);
  return ok;
}

bool parse_single_pass(const std::string &text) {
  QuorvelDocument *doc =
      direct_parse_internal(text.data(), text.size(), 0, DirectParseMode::kCopy, false, false, false, false);
  bool ok = doc != nullptr;
  quorvel_document_free(doc);
  return ok;
}

bool parse_check_first(const std::string &text) {
  if (!qv::wf_check_document(text.data(), text.size())) return false;
  QuorvelDocument *doc = direct_parse_internal(text.data(), text.size(), kDpTextChecked, DirectParseMode::kCopy,
                                               false, false, false, false);
  bool ok = doc != nullptr;
  quorvel_document_free(doc);
  return ok;
}

bool parse_quorvel(const std::string &text) {
  QuorvelDocument *doc = quorvel_parse_string(text.data(), text.size(), nullptr);
  bool ok = doc != nullptr;
  quorvel_document_free(doc);
  return ok;
}

// Without the text nodes that hold only white space, as pugixml's default
// parse leaves them out: the same tree pugixml builds, for its memory figure.
bool parse_quorvel_drop_blank(const std::string &text) {
  QuorvelDocument *doc = quorvel_parse_string_flags(text.data(), text.size(), QUORVEL_PARSE_DROP_BLANK_TEXT, nullptr);
  bool ok = doc != nullptr;
  quorvel_document_free(doc);
  return ok;
}

// The lenient reading: the same tree, the errors listed instead of refused.
bool parse_quorvel_recover(const std::string &text) {
  QuorvelDocument *doc = quorvel_parse_string_flags(text.data(), text.size(), QUORVEL_PARSE_RECOVER, nullptr);
  bool ok = doc != nullptr;
  quorvel_document_free(doc);
  return ok;
}

#if QUORVEL_HAVE_PUGIXML
bool parse_pugixml(const std::string &text) {
  pugi::xml_document doc;
  return static_cast<bool>(doc.load_buffer(text.data(), text.size()));
}
#endif

#if QUORVEL_HAVE_LIBXML2
bool parse_libxml2(const std::string &text) {
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "in.xml", nullptr, XML_PARSE_NONET);
  bool ok = doc != nullptr;
  xmlFreeDoc(doc);
  return ok;
}
#endif

#if QUORVEL_HAVE_EXPAT
bool parse_expat(const std::string &text) {
  XML_Parser parser = XML_ParserCreate(nullptr);
  bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  return ok;
}
#endif

struct Library {
  const char *name;
  bool (*parse)(const std::string &);
};

constexpr Library kLibraries[] = {
    {"quorvel", parse_quorvel},
    {"quorvel-tape", parse_tape},
    {"quorvel-single", parse_single_pass},
    {"quorvel-drop-blank", parse_quorvel_drop_blank},
    {"quorvel-recover", parse_quorvel_recover},
    {"quorvel-check-first", parse_check_first},
#if QUORVEL_HAVE_PUGIXML
    {"pugixml", parse_pugixml},
#endif
#if QUORVEL_HAVE_LIBXML2
    {"libxml2", parse_libxml2},
#endif
#if QUORVEL_HAVE_EXPAT
    {"expat", parse_expat},
#endif
};

void BM_Parse(benchmark::State &state) {
  const Library &library = kLibraries[state.range(0)];
  const Input &input = kInputs[state.range(1)];
  const std::string text = load(input);
  if (text.empty()) {
    state.SkipWithError("corpus not found");
    return;
  }
  if (!library.parse(text)) {
    state.SkipWithError("not parsed (the tape parser declines documents with declarations)");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(library.parse(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  std::string probe = std::string(library.name) + ":" + std::to_string(state.range(1));
  state.counters["peak_x_input"] = qvbench::peak_in_fresh_process(probe) / static_cast<double>(text.size());
  state.SetLabel(std::string(library.name) + " " + input.file + (input.plain ? " plain" : "") +
                 (input.non_ascii ? " non-ASCII" : ""));
}

void register_benchmarks() {
  for (size_t lib = 0; lib < std::size(kLibraries); ++lib) {
    if (kLibraries[lib].parse == parse_tape && !tape_enabled()) continue;
    for (size_t file = 0; file < std::size(kInputs); ++file)
      benchmark::RegisterBenchmark(kLibraries[lib].name, BM_Parse)
          ->Args({static_cast<int64_t>(lib), static_cast<int64_t>(file)})
          ->Unit(benchmark::kMillisecond);
  }
}

// `--peak=<library>:<file index>`: one parse in this fresh process.
int probe(const char *argument) {
  std::string request(argument);
  size_t colon = request.find(':');
  std::string text = load(kInputs[std::stoi(request.substr(colon + 1))]);
  for (const Library &library : kLibraries)
    if (request.compare(0, colon, library.name) == 0)
      return qvbench::peak_probe_main([&] { library.parse(text); });
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && std::strncmp(argv[1], "--peak=", 7) == 0) return probe(argv[1] + 7);
  const bool whole_run = argc == 1;
  register_benchmarks();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!whole_run || tape_enabled()) return 0;
  // The tape parser's rows, in a process where it is enabled.
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return 1;
  exe[n] = '\0';
  std::fflush(stdout);
  std::string command = std::string("QUORVEL_INTERLEAVED=1 '") + exe + "' --benchmark_filter=quorvel-tape";
  return std::system(command.c_str()) == 0 ? 0 : 1;
}
