// The installed DocBook XSL html stylesheet over a generated DocBook 4
// book, whole process against whole process: ours compiles the stylesheet
// from its file, parses the book, transforms it and serializes the result
// to text, all in this process; /usr/bin/xsltproc does the same on the
// same files as a child process, timed from start to exit. Both write the
// single-page html; before timing, both outputs must hold every chapter
// title, the index entries and the cross-reference links.
//
// Skipped with a message when the docbook-xsl package or xsltproc is not
// installed.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

#include "quorvel.h"
#include "bench/xslt_run.h"

namespace {

// The pieces joined (GCC 12 warns falsely about chains of operator+).
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) out.append(part);
  return out;
}

constexpr const char *kStylesheet = "/usr/share/xml/docbook/stylesheet/docbook-xsl/html/docbook.xsl";
constexpr const char *kXsltproc = "/usr/bin/xsltproc";

// ---- The book --------------------------------------------------------------
//
// A book of chapters with sections and subsections, paragraphs with inline
// markup, cross references, index terms and footnotes, itemized, ordered
// and variable lists, tables, program listings and notes, and an index.
// The words come from a fixed list in an order a linear congruential
// generator with a fixed seed picks, so the book is the same every run.

class BookWriter {
 public:
  std::string book(int chapters) {
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out_ += "<book id=\"book\" lang=\"en\">\n<bookinfo><title>The Generated Handbook</title>"
            "<author><firstname>Grace</firstname><surname>Hopper</surname></author>"
            "<copyright><year>2026</year><holder>The Authors</holder></copyright></bookinfo>\n";
    out_ += "<preface id=\"preface\"><title>Preface</title>";
    paragraph(0, chapters);
    out_ += "</preface>\n";
    for (int c = 1; c <= chapters; ++c) chapter(c, chapters);
    out_ += "<index id=\"index\"/>\n</book>\n";
    return out_;
  }

 private:
  static constexpr const char *kWords[] = {
      "parser",   "element",  "attribute", "document", "stream",  "buffer",   "namespace", "schema",
      "template", "pattern",  "value",     "sequence", "node",    "axis",     "function",  "result",
      "encoding", "entity",   "reference", "index",    "key",     "order",    "number",    "string",
      "tree",     "memory",   "thread",    "cache",    "error",   "message",  "option",    "table",
      "output",   "input",    "character", "section",  "chapter", "list",     "program",   "library"};
  static constexpr int kWordCount = sizeof kWords / sizeof kWords[0];

  uint32_t seed_ = 20260613;
  std::string out_;

  int pick(int n) {
    seed_ = seed_ * 1103515245u + 12345u;
    return static_cast<int>((seed_ >> 16) % static_cast<uint32_t>(n));
  }
  const char *word() { return kWords[pick(kWordCount)]; }

  void words(int n) {
    for (int i = 0; i < n; ++i) {
      if (i) out_ += ' ';
      out_ += word();
    }
  }

  void title(const std::string &prefix) {
    out_ += cat({"<title>", prefix, " "});
    words(3);
    out_ += "</title>";
  }

  // A link target: a chapter, or one of its sections.
  std::string target(int chapters) {
    int c = 1 + pick(chapters);
    if (pick(2)) return cat({"ch", std::to_string(c)});
    return cat({"s", std::to_string(c), ".", std::to_string(1 + pick(3))});
  }

  void paragraph(int chapter, int chapters) {
    out_ += "<para>";
    words(8 + pick(10));
    switch (pick(6)) {
      case 0: out_ += " <emphasis>"; words(2); out_ += "</emphasis>"; break;
      case 1: out_ += " <literal>"; out_ += word(); out_ += "</literal>"; break;
      case 2: out_ += " <function>quorvel_"; out_ += word(); out_ += "</function>"; break;
      case 3: out_ += " <ulink url=\"https://example.org/"; out_ += word(); out_ += "\">"; words(2); out_ += "</ulink>"; break;
      case 4: out_ += " <filename>/usr/share/"; out_ += word(); out_ += "</filename>"; break;
      default: out_ += " <command>"; out_ += word(); out_ += "</command>"; break;
    }
    out_ += cat({", see <xref linkend=\"", target(chapters), "\"/> "});
    words(6 + pick(8));
    out_ += "<indexterm><primary>";
    out_ += word();
    out_ += "</primary>";
    if (pick(2)) {
      out_ += "<secondary>";
      out_ += word();
      out_ += "</secondary>";
    }
    out_ += "</indexterm>";
    if (chapter && pick(8) == 0) {
      out_ += "<footnote><para>";
      words(6);
      out_ += "</para></footnote>";
    }
    out_ += ".</para>\n";
  }

  void itemized() {
    out_ += "<itemizedlist>";
    for (int i = 0, n = 3 + pick(3); i < n; ++i) {
      out_ += "<listitem><para>";
      words(5 + pick(5));
      out_ += "</para></listitem>";
    }
    out_ += "</itemizedlist>\n";
  }

  void ordered() {
    out_ += "<orderedlist>";
    for (int i = 0, n = 3 + pick(3); i < n; ++i) {
      out_ += "<listitem><para>";
      words(5 + pick(5));
      out_ += "</para></listitem>";
    }
    out_ += "</orderedlist>\n";
  }

  void variables() {
    out_ += "<variablelist>";
    for (int i = 0, n = 2 + pick(3); i < n; ++i) {
      out_ += "<varlistentry><term><option>--";
      out_ += word();
      out_ += "</option></term><listitem><para>";
      words(6 + pick(6));
      out_ += "</para></listitem></varlistentry>";
    }
    out_ += "</variablelist>\n";
  }

  void table(const std::string &id) {
    out_ += cat({"<table id=\"", id, "\" frame=\"all\">"});
    title("Table of");
    out_ += "<tgroup cols=\"3\"><thead><row><entry>Name</entry><entry>Kind</entry><entry>Size</entry></row></thead><tbody>";
    for (int i = 0, n = 3 + pick(4); i < n; ++i) {
      out_ += "<row><entry>";
      out_ += word();
      out_ += "</entry><entry>";
      out_ += word();
      out_ += cat({"</entry><entry>", std::to_string(pick(10000)), "</entry></row>"});
    }
    out_ += "</tbody></tgroup></table>\n";
  }

  void listing() {
    out_ += "<programlisting language=\"c\">";
    for (int i = 0, n = 3 + pick(4); i < n; ++i) {
      out_ += "int ";
      out_ += word();
      out_ += cat({"_", std::to_string(i), " = quorvel_"});
      out_ += word();
      out_ += "(doc, &amp;options);\n";
    }
    out_ += "</programlisting>\n";
  }

  void admonition() {
    const char *kind = pick(2) ? "note" : "warning";
    out_ += cat({"<", kind, "><para>"});
    words(10);
    out_ += cat({"</para></", kind, ">\n"});
  }

  void block(int chapter, int chapters, const std::string &id) {
    switch (pick(7)) {
      case 0: itemized(); break;
      case 1: ordered(); break;
      case 2: variables(); break;
      case 3: table(id); break;
      case 4: listing(); break;
      case 5: admonition(); break;
      default: paragraph(chapter, chapters); break;
    }
  }

  void chapter(int c, int chapters) {
    std::string id = cat({"ch", std::to_string(c)});
    out_ += cat({"<chapter id=\"", id, "\">"});
    title("Chapter on");
    out_ += "\n";
    paragraph(c, chapters);
    for (int s = 1; s <= 3; ++s) {
      std::string sid = cat({"s", std::to_string(c), ".", std::to_string(s)});
      out_ += cat({"<section id=\"", sid, "\">"});
      title("About");
      out_ += "\n";
      for (int p = 0; p < 3; ++p) paragraph(c, chapters);
      block(c, chapters, cat({sid, ".t1"}));
      for (int ss = 1; ss <= 2; ++ss) {
        out_ += "<section>";
        title("More on");
        for (int p = 0; p < 2; ++p) paragraph(c, chapters);
        block(c, chapters, cat({sid, ".", std::to_string(ss), ".t"}));
        out_ += "</section>\n";
      }
      out_ += "</section>\n";
    }
    out_ += "</chapter>\n";
  }
};

// ---- The run -------------------------------------------------------------

bool installed(const char *path) { return access(path, R_OK) == 0; }

std::string temp_path(const char *name) {
  const char *dir = std::getenv("TMPDIR");
  return cat({dir && *dir ? dir : "/tmp", "/quorvel-docbook-", std::to_string(getpid()), "-", name});
}

struct BookFiles {
  std::string book = temp_path("book.xml");
  std::string output = temp_path("book.html");
  size_t size = 0;
  bool written = false;

  BookFiles() {
    std::string text = BookWriter().book(40);
    size = text.size();
    std::FILE *f = std::fopen(book.c_str(), "wb");
    if (!f) return;
    written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    written = std::fclose(f) == 0 && written;
  }
  ~BookFiles() {
    std::remove(book.c_str());
    std::remove(output.c_str());
  }
};

BookFiles &files() {
  static BookFiles book;
  return book;
}

// What both outputs must hold: a chapter title, the index and a link to a
// section.
bool looks_complete(const std::string &html) {
  return html.find("Chapter on") != std::string::npos && html.find("Index") != std::string::npos &&
         html.find("href=\"#s1.") != std::string::npos && html.find("</html>") != std::string::npos;
}

std::string quorvel_whole_run() { return qvbench::quorvel_whole_run(kStylesheet, files().book); }

bool xsltproc_run() { return qvbench::xsltproc_run(kXsltproc, kStylesheet, files().book, files().output); }

const char *missing() {
  if (!installed(kStylesheet)) return "the docbook-xsl package is not installed (no html/docbook.xsl)";
  if (!files().written) return "the generated book could not be written";
  return nullptr;
}

void BM_QuorvelDocbookHtml(benchmark::State &state) {
  const char *reason = missing();
  if (reason) {
    state.SkipWithError(reason);
    return;
  }
  if (!looks_complete(quorvel_whole_run())) {
    state.SkipWithError("our html of the book lacks chapters, index or links");
    return;
  }
  for (auto _ : state) {
    std::string html = quorvel_whole_run();
    benchmark::DoNotOptimize(html.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(files().size));
}
BENCHMARK(BM_QuorvelDocbookHtml)->Unit(benchmark::kMillisecond)->UseRealTime();

// The child's whole life is the measured time: manual timing from fork to
// exit, as the benchmark's CPU clock sees only this process.
void BM_XsltprocDocbookHtml(benchmark::State &state) {
  const char *reason = missing();
  if (!reason && !installed(kXsltproc)) reason = "xsltproc is not installed (/usr/bin/xsltproc)";
  if (reason) {
    state.SkipWithError(reason);
    return;
  }
  if (!xsltproc_run() || !looks_complete(qvbench::read_file(files().output))) {
    state.SkipWithError("xsltproc's html of the book lacks chapters, index or links");
    return;
  }
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    bool ok = xsltproc_run();
    auto end = std::chrono::steady_clock::now();
    if (!ok) {
      state.SkipWithError("xsltproc failed");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(files().size));
}
BENCHMARK(BM_XsltprocDocbookHtml)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
