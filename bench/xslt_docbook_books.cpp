// The installed DocBook XSL stylesheets over generated DocBook documents,
// this library against the whole xsltproc process, in one run:
//
//   docbook-xsl html, xhtml and fo over a DocBook 4 book, a DocBook 4
//   article and a one-paragraph DocBook 4 article (the fixed cost);
//   docbook-xsl-ns html and fo over the same three in DocBook 5;
//   docbook-xsl fo over a quarter and a half of the DocBook 4 book, which
//   beside the whole book show how the run grows with the document.
//
// Ours compiles the stylesheet from its file, parses the document,
// transforms it and serializes the result to text, all in this process;
// xsltproc does the same on the same files as a child process, timed from
// fork to exit. Ours is timed twice: warm, in this process (`Quorvel/`), and
// the way xsltproc is, as a whole run in a fresh child forked from a small
// process, timed from fork to exit and writing its output file
// (`QuorvelProcess/`). Each row runs 5 times and reports the median.
// Counters: `peak_MB`, the peak resident memory of a process doing one whole
// run (ours in a child forked from a small process, so it includes this
// program's image), and `load1`, the machine's one-minute load when the row
// started.
// Before timing, each output must hold the document's first title.
//
// Rows are skipped with a message when their stylesheet package or
// xsltproc is not installed.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "quorvel.h"
#include "bench/xslt_run.h"

namespace {

constexpr const char *kXsltproc = "/usr/bin/xsltproc";
constexpr const char *kRoot = "/usr/share/xml/docbook/stylesheet/";

// ---- The documents ---------------------------------------------------------
//
// Chapters (books) or top sections (articles) of nested sections holding
// paragraphs with inline markup, cross references, index terms and
// footnotes, lists, tables, program listings and admonitions. Words are
// drawn by a linear congruential generator with a fixed seed, so every run
// writes the same documents. DocBook 5 puts the same content in its
// namespace, with xml:id, info and link.

class DocumentWriter {
 public:
  explicit DocumentWriter(bool docbook5) : five_(docbook5) {}

  std::string book(int chapters) {
    open_root("book", "The Generated Handbook");
    part("preface", "pre", "Preface", 0, 1);
    for (int c = 1; c <= chapters; ++c) part("chapter", "ch" + std::to_string(c), "Chapter " + std::to_string(c), c, 3);
    out_ += five_ ? "<index/>\n</book>\n" : "<index id=\"index\"/>\n</book>\n";
    return out_;
  }

  std::string article(int sections) {
    open_root("article", "The Generated Article");
    for (int s = 1; s <= sections; ++s) part("section", "ch" + std::to_string(s), "Section " + std::to_string(s), s, 2);
    out_ += "</article>\n";
    return out_;
  }

  // One short paragraph: what a run costs before any content.
  std::string tiny() {
    open_root("article", "Only Title");
    out_ += "<para>One paragraph.</para>\n</article>\n";
    return out_;
  }

 private:
  static constexpr const char *kWords[] = {"parser", "element", "attribute", "document", "stream",  "buffer",
                                           "schema", "pattern", "sequence",  "function", "encoding", "entity",
                                           "index",  "key",     "number",    "string",   "tree",    "memory",
                                           "cache",  "message", "table",     "output",   "chapter", "library"};
  static constexpr int kWordCount = sizeof kWords / sizeof kWords[0];

  bool five_;
  uint32_t seed_ = 20261213;
  int targets_ = 1;
  std::string out_;

  int pick(int n) {
    seed_ = seed_ * 1103515245u + 12345u;
    return static_cast<int>((seed_ >> 16) % static_cast<uint32_t>(n));
  }
  void words(int n) {
    for (int i = 0; i < n; ++i) {
      if (i) out_ += ' ';
      out_ += kWords[pick(kWordCount)];
    }
  }
  std::string id_attribute(const std::string &id) { return (five_ ? " xml:id=\"" : " id=\"") + id + "\""; }

  void open_root(const char *name, const char *title) {
    out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<";
    out_ += name;
    if (five_) out_ += " xmlns=\"http://docbook.org/ns/docbook\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"5.0\"";
    out_ += " lang=\"en\">\n";
    out_ += five_ ? "<info>" : (std::string("<") + name + "info>");
    out_ += std::string("<title>") + title + "</title><author><personname><firstname>Grace</firstname>"
            "<surname>Hopper</surname></personname></author><copyright><year>2026</year><holder>The Authors"
            "</holder></copyright>";
    out_ += five_ ? "</info>\n" : (std::string("</") + name + "info>\n");
    if (!five_) {  // DocBook 4 authors have no personname
      size_t at;
      while ((at = out_.find("<personname>")) != std::string::npos) out_.erase(at, 12);
      while ((at = out_.find("</personname>")) != std::string::npos) out_.erase(at, 13);
    }
  }

  // A footnote or an admonition: one paragraph of `count` words.
  void note(const char *name, int count) {
    out_ += std::string("<") + name + "><para>";
    words(count);
    out_ += std::string("</para></") + name + ">";
  }

  void paragraph(bool footnotes) {
    out_ += "<para>";
    words(8 + pick(10));
    switch (pick(5)) {
      case 0: out_ += " <emphasis>"; words(2); out_ += "</emphasis>"; break;
      case 1: out_ += " <literal>"; words(1); out_ += "</literal>"; break;
      case 2:
        out_ += five_ ? " <link xlink:href=\"https://example.org/\">" : " <ulink url=\"https://example.org/\">";
        words(2);
        out_ += five_ ? "</link>" : "</ulink>";
        break;
      case 3: out_ += " <filename>/usr/share/"; words(1); out_ += "</filename>"; break;
      default: out_ += " <command>"; words(1); out_ += "</command>"; break;
    }
    out_ += " see <xref linkend=\"ch" + std::to_string(1 + pick(targets_)) + "\"/> ";
    words(5 + pick(6));
    out_ += "<indexterm><primary>";
    words(1);
    out_ += "</primary></indexterm>";
    if (footnotes && pick(8) == 0) note("footnote", 6);
    out_ += ".</para>\n";
  }

  void block() {
    switch (pick(5)) {
      case 0:
      case 1: {
        const char *list = pick(2) ? "itemizedlist" : "orderedlist";
        out_ += std::string("<") + list + ">";
        for (int i = 0, n = 3 + pick(3); i < n; ++i) {
          out_ += "<listitem><para>";
          words(5 + pick(5));
          out_ += "</para></listitem>";
        }
        out_ += std::string("</") + list + ">\n";
        break;
      }
      case 2:
        out_ += "<informaltable><tgroup cols=\"2\"><thead><row><entry>Name</entry><entry>Size</entry></row></thead>"
                "<tbody>";
        for (int i = 0, n = 3 + pick(4); i < n; ++i) {
          out_ += "<row><entry>";
          words(1);
          out_ += "</entry><entry>" + std::to_string(pick(10000)) + "</entry></row>";
        }
        out_ += "</tbody></tgroup></informaltable>\n";
        break;
      case 3:
        out_ += "<programlisting>";
        for (int i = 0, n = 3 + pick(4); i < n; ++i) out_ += "int v" + std::to_string(i) + " = run(doc, &amp;options);\n";
        out_ += "</programlisting>\n";
        break;
      default:
        note("note", 10);
        out_ += "\n";
        break;
    }
  }

  // A chapter or section with `sections` sections of two subsections each.
  void part(const char *name, const std::string &id, const std::string &title, int number, int sections) {
    if (number > 0 && number >= targets_) targets_ = number;
    out_ += std::string("<") + name + id_attribute(id) + "><title>" + title + " on ";
    words(2);
    out_ += "</title>\n";
    paragraph(true);
    for (int s = 1; s <= sections && number > 0; ++s) {
      out_ += "<section><title>About ";
      words(3);
      out_ += "</title>\n";
      for (int p = 0; p < 3; ++p) paragraph(true);
      block();
      for (int ss = 0; ss < 2; ++ss) {
        out_ += "<section><title>More on ";
        words(2);
        out_ += "</title>\n";
        paragraph(true);
        paragraph(false);
        block();
        out_ += "</section>\n";
      }
      out_ += "</section>\n";
    }
    out_ += std::string("</") + name + ">\n";
  }
};

// ---- Files, processes, measures -------------------------------------------

std::string temp_path(const std::string &name) {
  const char *dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/quorvel-dbbooks-" + std::to_string(getpid()) + "-" + name;
}

struct DocumentFile {
  std::string path;
  std::string first_title;  // what every output must hold
  bool written = false;
};

DocumentFile write_document(const std::string &name, const std::string &text, const char *first_title) {
  DocumentFile file{temp_path(name), first_title, false};
  file.written = qvbench::write_file(file.path, text);
  return file;
}

double load1() { return std::atof(qvbench::loadavg_line().c_str()); }

// Peak memory is measured on runs forked from a small process started
// before this program holds any document: a child's peak counts the pages
// of the process it was forked from (across exec too), so a child of this
// program would report this program's own growth.
class Launcher {
 public:
  bool start() {
    int requests[2], answers[2];
    if (pipe(requests) != 0 || pipe(answers) != 0) return false;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      close(requests[1]);
      close(answers[0]);
      serve(requests[0], answers[1]);
    }
    close(requests[0]);
    close(answers[1]);
    to_ = fdopen(requests[1], "w");
    from_ = fdopen(answers[0], "r");
    return to_ && from_;
  }
  ~Launcher() {
    if (to_) std::fclose(to_);
    if (from_) std::fclose(from_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }

  // One whole run in a fresh child, by xsltproc (`peer`) or by this
  // library: its peak resident memory and its time from fork to exit.
  struct Measure {
    double peak_mb = 0;  // 0 when the run failed
    double seconds = 0;
  };
  Measure run(bool peer, const std::string &sheet, const std::string &document, const std::string &output) {
    Measure measure;
    if (!to_ || !from_) return measure;
    std::fprintf(to_, "%d\n%s\n%s\n%s\n", peer ? 1 : 0, sheet.c_str(), document.c_str(), output.c_str());
    std::fflush(to_);
    if (std::fscanf(from_, "%lf %lf", &measure.peak_mb, &measure.seconds) != 2) return Measure{};
    return measure;
  }

 private:
  pid_t pid_ = -1;
  std::FILE *to_ = nullptr;
  std::FILE *from_ = nullptr;

  static std::string line(std::FILE *in) {
    char buffer[4096];
    if (!std::fgets(buffer, sizeof buffer, in)) return "";
    std::string text(buffer);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  [[noreturn]] static void serve(int request_fd, int answer_fd) {
    std::FILE *in = fdopen(request_fd, "r");
    std::FILE *out = fdopen(answer_fd, "w");
    while (in && out) {
      std::string peer = line(in), sheet = line(in), document = line(in), output = line(in);
      if (peer.empty()) break;
      auto start = std::chrono::steady_clock::now();
      pid_t child = fork();
      if (child == 0) {
        if (peer == "1") {
          execl(kXsltproc, kXsltproc, "--nonet", "--novalid", "-o", output.c_str(), sheet.c_str(), document.c_str(),
                static_cast<char *>(nullptr));
          _exit(127);
        }
        std::string text = qvbench::quorvel_whole_run(sheet, document);
        _exit(!text.empty() && qvbench::write_file(output, text) ? 0 : 1);
      }
      double peak = 0;
      if (child < 0 || !qvbench::wait_child(child, &peak)) peak = 0;
      double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::fprintf(out, "%.1f %.6f\n", peak, seconds);
      std::fflush(out);
    }
    _exit(0);
  }
};

Launcher &launcher() {
  static Launcher instance;
  return instance;
}

struct Row {
  std::string sheet;     // full path
  const DocumentFile *document;
  std::string output;    // xsltproc's output file
  std::string fresh_output;  // our output file in a fresh process
  // Our output checked and our peak memory measured (once per row, not
  // per repetition); -1 before, 0 when the check failed.
  double quorvel_peak = -1;
};

const char *missing(const Row &row, bool peer) {
  if (access(row.sheet.c_str(), R_OK) != 0) return "the stylesheet package is not installed";
  if (!row.document->written) return "the generated document could not be written";
  if (peer && access(kXsltproc, X_OK) != 0) return "xsltproc is not installed (/usr/bin/xsltproc)";
  return nullptr;
}

void run_quorvel(benchmark::State &state, Row &row) {
  if (const char *reason = missing(row, false)) {
    state.SkipWithError(reason);
    return;
  }
  double load = load1();
  if (row.quorvel_peak < 0) {
    double peak = 0;
    bool complete = qvbench::quorvel_whole_run(row.sheet, row.document->path).find(row.document->first_title) !=
                        std::string::npos &&
                    (peak = launcher().run(false, row.sheet, row.document->path, row.fresh_output).peak_mb) > 0;
    row.quorvel_peak = complete ? peak : 0;
  }
  double peak = row.quorvel_peak;
  if (peak <= 0) {
    state.SkipWithError("our output lacks the document's title");
    return;
  }
  for (auto _ : state) {
    std::string text = qvbench::quorvel_whole_run(row.sheet, row.document->path);
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["peak_MB"] = peak;
  state.counters["load1"] = load;
}

// The child's whole life is the measured time: manual timing from fork to
// exit, as the benchmark's CPU clock sees only this process.
void run_xsltproc(benchmark::State &state, const Row &row) {
  if (const char *reason = missing(row, true)) {
    state.SkipWithError(reason);
    return;
  }
  double load = load1();
  double peak = launcher().run(true, row.sheet, row.document->path, row.output).peak_mb;
  if (peak <= 0 || qvbench::read_file(row.output).find(row.document->first_title) == std::string::npos) {
    state.SkipWithError("xsltproc's output lacks the document's title");
    return;
  }
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    bool ok = qvbench::xsltproc_run(kXsltproc, row.sheet, row.document->path, row.output);
    auto end = std::chrono::steady_clock::now();
    if (!ok) {
      state.SkipWithError("xsltproc failed");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.counters["peak_MB"] = peak;
  state.counters["load1"] = load;
}

// Ours as xsltproc is timed: each run a fresh child forked from the small
// process, from fork to exit, its output written to a file.
void run_quorvel_process(benchmark::State &state, const Row &row) {
  if (const char *reason = missing(row, false)) {
    state.SkipWithError(reason);
    return;
  }
  double load = load1();
  double peak = 0;
  for (auto _ : state) {
    Launcher::Measure measure = launcher().run(false, row.sheet, row.document->path, row.fresh_output);
    if (measure.peak_mb <= 0) {
      state.SkipWithError("our run in a fresh process failed");
      break;
    }
    peak = measure.peak_mb;
    state.SetIterationTime(measure.seconds);
  }
  if (peak > 0 && qvbench::read_file(row.fresh_output).find(row.document->first_title) == std::string::npos)
    state.SkipWithError("our output lacks the document's title");
  state.counters["peak_MB"] = peak;
  state.counters["load1"] = load;
}

// The row's three benchmarks: this library warm and in a fresh process, and
// xsltproc, five runs each.
void register_pair(const std::string &label, Row *row) {
  benchmark::RegisterBenchmark(("Quorvel/" + label).c_str(), [row](benchmark::State &state) { run_quorvel(state, *row); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1)
      ->Repetitions(5)
      ->ReportAggregatesOnly(true);
  benchmark::RegisterBenchmark(("QuorvelProcess/" + label).c_str(),
                               [row](benchmark::State &state) { run_quorvel_process(state, *row); })
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(1)
      ->Repetitions(5)
      ->ReportAggregatesOnly(true);
  benchmark::RegisterBenchmark(("Xsltproc/" + label).c_str(), [row](benchmark::State &state) { run_xsltproc(state, *row); })
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(1)
      ->Repetitions(5)
      ->ReportAggregatesOnly(true);
}

}  // namespace

int main(int argc, char **argv) {
  if (!launcher().start()) std::fprintf(stderr, "no process to measure peak memory in: peak_MB reads 0\n");
  static const DocumentFile kDocuments[] = {
      write_document("db4-book.xml", DocumentWriter(false).book(40), "The Generated Handbook"),
      write_document("db4-article.xml", DocumentWriter(false).article(12), "The Generated Article"),
      write_document("db4-tiny.xml", DocumentWriter(false).tiny(), "Only Title"),
      write_document("db5-book.xml", DocumentWriter(true).book(40), "The Generated Handbook"),
      write_document("db5-article.xml", DocumentWriter(true).article(12), "The Generated Article"),
      write_document("db5-tiny.xml", DocumentWriter(true).tiny(), "Only Title"),
      // A quarter and a half of the book: beside the whole book, they show
      // how the run grows with the document.
      write_document("db4-book-10.xml", DocumentWriter(false).book(10), "The Generated Handbook"),
      write_document("db4-book-20.xml", DocumentWriter(false).book(20), "The Generated Handbook"),
  };
  static const char *const kDocumentNames[] = {"book", "article", "one-paragraph"};
  struct Family {
    const char *package;
    const char *formats[3];
    const DocumentFile *documents;
  } families[] = {
      {"docbook-xsl", {"html", "xhtml", "fo"}, kDocuments},
      {"docbook-xsl-ns", {"html", "fo", nullptr}, kDocuments + 3},
  };
  static std::vector<Row> rows;
  rows.reserve(20);
  for (const Family &family : families)
    for (const char *format : family.formats) {
      if (!format) continue;
      for (int d = 0; d < 3; ++d) {
        std::string label = std::string(family.package) + "/" + format + "/" + kDocumentNames[d];
        std::string stem = std::string(family.package) + "-" + format + "-" + kDocumentNames[d];
        rows.push_back({std::string(kRoot) + family.package + "/" + format + "/docbook.xsl", &family.documents[d],
                        temp_path(stem + ".out"), temp_path(stem + ".ours.out")});
        register_pair(label, &rows.back());
      }
    }
  // docbook-xsl fo over a quarter and a half of the book (the whole book
  // is the fo/book row above).
  for (int part = 0; part < 2; ++part) {
    std::string label = std::string("docbook-xsl/fo/book-") + (part ? "half" : "quarter");
    std::string stem = std::string("docbook-xsl-fo-book-") + (part ? "half" : "quarter");
    rows.push_back({std::string(kRoot) + "docbook-xsl/fo/docbook.xsl", &kDocuments[6 + part], temp_path(stem + ".out"),
                    temp_path(stem + ".ours.out")});
    register_pair(label, &rows.back());
  }
  int status = qvbench::run_benchmarks_with_load(argc, argv);
  for (const DocumentFile &file : kDocuments) std::remove(file.path.c_str());
  for (const Row &row : rows) {
    std::remove(row.output.c_str());
    std::remove(row.fresh_output.c_str());
  }
  return status;
}
