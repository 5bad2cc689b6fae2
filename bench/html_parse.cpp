// Parsing a large generated web page into a tree: throughput (bytes per
// second) and the peak resident memory of one parse as a multiple of the
// input size, for both HTML entry points beside libxml2's HTML parser
// (recovering, without errors, warnings or network) and gumbo.
//
// The page (about 20 MB, the same bytes on every run) looks like a real
// site: head matter with scripts and styles, navigation lists, articles with
// formatting and character references, tables and lists with omitted end
// tags, forms, comments, inline SVG and misnested formatting.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "bench/corpus.h"
#include "quorvel.h"

#if QUORVEL_HAVE_LIBXML2
#include <libxml/HTMLparser.h>
#endif
#if QUORVEL_HAVE_GUMBO
#include <gumbo.h>
#endif

namespace {

// Lower bound, 20,971,520 bytes: `make_page` tests the size between articles, so the finished page
// runs over by part of the last article plus the footer.
constexpr size_t kPageBytes = 20u << 20;

// A xorshift generator with a fixed seed. Each page starts from a new instance, so the process
// that times the parses and the child that measures memory build the same text, and the child's
// peak can be divided by the parent's page size. The state must not be zero: shifts and xors would
// then yield zero for ever.
class Random {
 public:
  uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<uint32_t>(state_ >> 11);
  }
  // Gives 0 to n - 1; `n` must not be zero, as it is the divisor.
  uint32_t below(uint32_t n) { return next() % n; }
  template <size_t N>
  const char *pick(const char *const (&list)[N]) {
    return list[below(N)];
  }

 private:
  uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

const char *const kWords[] = {"lorem", "ipsum", "dolor", "sit", "amet", "data", "market", "city", "report",
                              "weather", "update", "open", "source", "library", "quick", "brown", "fox",
                              "river", "north", "value", "garden", "travel", "music", "science"};
const char *const kEntities[] = {"&amp;", "&nbsp;", "&copy;", "&mdash;", "&lt;", "&#8217;", "&#x20AC;", "&eacute;"};
const char *const kInline[] = {"b", "i", "em", "strong", "span", "a", "code", "small"};

// Appends `n` words with single spaces between them and none at the ends. About one word in twelve
// has a character reference joined on directly, as in `data&amp;`, so references also occur in the
// middle of text runs.
void words(std::string &out, Random &r, int n) {
  for (int i = 0; i < n; ++i) {
    if (i) out += ' ';
    out += r.pick(kWords);
    if (r.below(12) == 0) out += r.pick(kEntities);
  }
}

void paragraph(std::string &out, Random &r) {
  out += "<p>";
  // Two to five parts, each of 4 to 13 plain words followed by an inline element holding 1 to 4
  // words.
  int parts = 2 + static_cast<int>(r.below(4));
  for (int i = 0; i < parts; ++i) {
    words(out, r, 4 + static_cast<int>(r.below(10)));
    const char *tag = r.pick(kInline);
    out += " <";
    out += tag;
    // Comparing the terminator too makes this an exact match for `a`. The test below needs two
    // letters because `strong`, `small` and `span` all begin with `s`.
    if (tag[0] == 'a' && tag[1] == '\0') out += " href=\"/item?id=" + std::to_string(r.below(100000)) + "&amp;ref=x\"";
    if (tag[0] == 's' && tag[1] == 'p') out += " class='note'";
    out += '>';
    words(out, r, 1 + static_cast<int>(r.below(4)));
    out += "</";
    out += tag;
    out += "> ";
  }
  // Misnested formatting now and then.
  if (r.below(8) == 0) out += "<b>bold <i>both</b> italic</i> ";
  // Paragraphs often end without their end tag.
  out += r.below(3) ? "</p>\n" : "\n";
}

void table(std::string &out, Random &r) {
  out += "<table class=data>\n<tr><th>Name<th>Value<th>Change\n";
  int rows = 5 + static_cast<int>(r.below(20));
  for (int i = 0; i < rows; ++i) {
    out += "<tr><td>";
    words(out, r, 2);
    out += "<td>" + std::to_string(r.below(10000)) + "<td>" + (r.below(2) ? "+" : "&minus;") +
           std::to_string(r.below(100)) + "%\n";
  }
  out += "</table>\n";
}

void list(std::string &out, Random &r) {
  out += r.below(2) ? "<ul>\n" : "<ol>\n";
  int items = 3 + static_cast<int>(r.below(8));
  for (int i = 0; i < items; ++i) {
    out += "<li>";
    words(out, r, 3 + static_cast<int>(r.below(6)));
    out += "\n";
  }
  out += "</ul>\n";
}

// Mixes unquoted, single-quoted and double-quoted attribute values, so one form takes the
// tokenizer through all three styles.
void form(std::string &out, Random &r) {
  out += "<form action=/search method=get><input type=hidden name=token value=\"" + std::to_string(r.next()) +
         "\"><label>Search <input type=text name=q placeholder='Find&hellip;'></label>"
         "<select name=s><option value=1>One<option value=2 selected>Two<option>Three</select>"
         "<textarea name=t rows=3>Write here</textarea><button type=submit>Go</button></form>\n";
}

void svg(std::string &out, Random &r) {
  out += "<svg width=24 height=24 viewBox=\"0 0 24 24\"><path d=\"M" + std::to_string(r.below(24)) +
         " 2L2 22h20z\" fill=\"currentColor\"/><circle cx=12 cy=12 r=4 /></svg>\n";
}

std::string make_page() {
  Random r;
  std::string out;
  // The slack of 65,536 bytes leaves room for the overrun past `kPageBytes`, so the string need
  // not be reallocated. A regrowth would hold two copies at once and raise the high-water mark
  // that the memory probe later reads.
  out.reserve(kPageBytes + (1 << 16));
  out += "<!DOCTYPE html>\n<html lang=en>\n<head>\n<meta charset=utf-8>\n<title>News &amp; Reports</title>\n"
         "<meta name=viewport content=\"width=device-width, initial-scale=1\">\n"
         "<link rel=stylesheet href=/site.css>\n<style>body{margin:0} .note>b{color:red}</style>\n"
         "<script>window.dataLayer=[];if(a<b&&c>d){track('x')}</script>\n</head>\n<body class=home>\n";
  out += "<header><nav><ul>";
  for (int i = 0; i < 12; ++i) out += "<li><a href=\"/section/" + std::to_string(i) + "\">Section " + std::to_string(i) + "</a>";
  out += "</ul></nav></header>\n<main>\n";
  // Whole articles are added until the size is reached, so the page is never cut inside a tag.
  while (out.size() < kPageBytes) {
    out += "<!-- article " + std::to_string(r.below(1000000)) + " -->\n<article><h2>";
    words(out, r, 5);
    out += "</h2>\n";
    int blocks = 3 + static_cast<int>(r.below(6));
    for (int b = 0; b < blocks; ++b) {
      // Of eight equally likely draws, 0 to 3 give one table, list, form or drawing each and 4 to
      // 7 a paragraph, so about half of the blocks are paragraphs.
      switch (r.below(8)) {
        case 0: table(out, r); break;
        case 1: list(out, r); break;
        case 2: form(out, r); break;
        case 3: svg(out, r); break;
        default: paragraph(out, r); break;
      }
    }
    out += "<div class=meta><span>By <a href=/author>Writer</a></span> &middot; <time>2024-01-01</time></div>"
           "</article>\n";
  }
  out += "</main>\n<footer><p>&copy; 2024 Example<br>All rights reserved</footer>\n"
         "<script src=/app.js></script>\n</body>\n</html>\n";
  return out;
}

// Built on the first call and then shared, so the cost of generating the page is paid once per
// process.
const std::string &page() {
  static const std::string text = make_page();
  return text;
}

// The tree is freed before returning, so a timed call covers building and tearing down. The other
// parse functions follow the same pattern, which keeps the figures comparable.
bool parse_quorvel_html5(const std::string &text) {
  QuorvelDocument *doc = quorvel_parse_html_string(text.data(), text.size(), nullptr);
  bool ok = doc != nullptr;
  quorvel_document_free(doc);
  return ok;
}

bool parse_quorvel_html4(const std::string &text) {
  QuorvelDocument *doc = quorvel_parse_html4_string(text.data(), text.size(), nullptr);
  bool ok = doc != nullptr;
  quorvel_document_free(doc);
  return ok;
}

#if QUORVEL_HAVE_LIBXML2
bool parse_libxml2(const std::string &text) {
  htmlDocPtr doc = htmlReadMemory(text.data(), static_cast<int>(text.size()), "page.html", "UTF-8",
                                  HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
  bool ok = doc != nullptr;
  xmlFreeDoc(doc);
  return ok;
}
#endif

#if QUORVEL_HAVE_GUMBO
bool parse_gumbo(const std::string &text) {
  GumboOutput *output = gumbo_parse_with_options(&kGumboDefaultOptions, text.data(), text.size());
  bool ok = output != nullptr;
  // Takes the same options as the parse, since they carry the deallocator that matches the
  // allocator used.
  gumbo_destroy_output(&kGumboDefaultOptions, output);
  return ok;
}
#endif

// `name` serves as benchmark name, label and `--peak=` key. It is placed unquoted in a shell
// command, so it must hold no spaces or shell characters.
struct Library {
  const char *name;
  bool (*parse)(const std::string &);
};

constexpr Library kLibraries[] = {
    {"quorvel_html5", parse_quorvel_html5},
    {"quorvel_html4", parse_quorvel_html4},
#if QUORVEL_HAVE_LIBXML2
    {"libxml2_html", parse_libxml2},
#endif
#if QUORVEL_HAVE_GUMBO
    {"gumbo", parse_gumbo},
#endif
};

void BM_HtmlParse(benchmark::State &state) {
  const Library &library = kLibraries[state.range(0)];
  const std::string &text = page();
  for (auto _ : state) benchmark::DoNotOptimize(library.parse(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  // Runs after the timed loop, so starting the child does not count as parse time. A growth of
  // 52,428,800 bytes on a page of 20,971,520 would give 2.5; a failed probe returns -1 and shows
  // as a tiny negative ratio.
  state.counters["peak_x_input"] = qvbench::peak_in_fresh_process(library.name) / static_cast<double>(text.size());
  state.SetLabel(std::string(library.name) + " " + std::to_string(text.size() >> 20) + " MB page");
}

// Pages whose cost must grow linearly with their size: many top-level
// paragraphs without html or body tags, one table of many rows with
// omitted end tags, and a block of many children inside a formatting
// element whose end tag comes last (the adoption agency moves them all).
std::string scaling_page(int64_t kind, int64_t count) {
  std::string out;
  if (kind == 0) {
    for (int64_t i = 0; i < count; ++i) out += "<p>paragraph " + std::to_string(i) + "</p>\n";
  } else if (kind == 2) {
    // With a count of 2 this makes `<b><div><span>0</span>`, `<span>1</span>`, then `</b>after`:
    // the `div` is still open when `</b>` arrives, which is what triggers the adoption.
    out += "<b><div>";
    for (int64_t i = 0; i < count; ++i) out += "<span>" + std::to_string(i) + "</span>\n";
    out += "</b>after\n";
  } else {
    out += "<table>\n";
    for (int64_t i = 0; i < count; ++i) out += "<tr><td>" + std::to_string(i) + "<td>cell\n";
    out += "</table>\n";
  }
  return out;
}

void BM_HtmlScaling(benchmark::State &state) {
  const std::string text = scaling_page(state.range(0), state.range(1));
  for (auto _ : state) benchmark::DoNotOptimize(parse_quorvel_html5(text));
  // Linear cost shows as equal bytes per second across the three counts of one kind.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  // Indexed by the kind, so the order must match the branches of `scaling_page`, where 1 falls to
  // the final `else`.
  const char *kinds[] = {"top-level p elements: ", "table rows: ", "adopted block children: "};
  state.SetLabel(kinds[state.range(0)] + std::to_string(state.range(1)));
}

// `--peak=<library>`: one parse in this fresh process.
int probe(const char *name) {
  // Fetched before the probe starts, so the page's own memory is already in the starting figure
  // and the growth is that of the parse.
  const std::string &text = page();
  for (const Library &library : kLibraries)
    if (std::strcmp(name, library.name) == 0) return qvbench::peak_probe_main([&] { library.parse(text); });
  // An unknown name prints nothing, which the parent process reads as -1.
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  // Handled before the benchmark library starts, because the parent expects a bare number as the
  // first thing on standard output. The 7 is the length of `--peak=`, so the rest is the library
  // name.
  if (argc == 2 && std::strncmp(argv[1], "--peak=", 7) == 0) return probe(argv[1] + 7);
  // The argument is the index into `kLibraries`, which `BM_HtmlParse` reads back through
  // `range(0)`.
  for (size_t lib = 0; lib < std::size(kLibraries); ++lib)
    benchmark::RegisterBenchmark(kLibraries[lib].name, BM_HtmlParse)
        ->Arg(static_cast<int64_t>(lib))
        ->Unit(benchmark::kMillisecond);
  // Nine cases under one name, told apart by their arguments: kind first, then count.
  for (int64_t kind : {0, 1, 2})
    for (int64_t count : {25000, 50000, 100000})
      benchmark::RegisterBenchmark("quorvel_html5_scaling", BM_HtmlScaling)
          ->Args({kind, count})
          ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
