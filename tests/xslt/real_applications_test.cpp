// The XSLT applications Debian ships, each run from its installed
// stylesheet (hrefs through the system catalog) the way its own wrapper
// runs xsltproc, over documents of this repository and small generated
// ones. Every file the run writes is compared with what xsltproc writes for
// the same run: the same names, and the same contents once normalised
// (markup parsed and compared by what a reader sees, text by lines).
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "markup_normalise.h"
#include "peer_process.h"
#include "xslt_fixture.h"

namespace {

// Where the packages install their stylesheets. A test whose entry stylesheet cannot be read under
// these roots is skipped, not failed.
constexpr const char *kDocbookXsl = "/usr/share/xml/docbook/stylesheet/docbook-xsl";
constexpr const char *kDocbookXslNs = "/usr/share/xml/docbook/stylesheet/docbook-xsl-ns";
constexpr const char *kYelpXsl = "/usr/share/yelp-xsl/xslt";
constexpr const char *kSlides = "/usr/share/xml/docbook/custom/slides/3.4.0/xsl";
constexpr const char *kGtkDoc = "/usr/share/gtk-doc/data";
#ifdef QUORVEL_DBLATEX_ROOT
// The root is joined to the path by literal concatenation, so the macro has to expand to a string
// literal.
constexpr const char *kDblatex = QUORVEL_DBLATEX_ROOT "/usr/share/dblatex/xsl";
#else
constexpr const char *kDblatex = "/usr/share/dblatex/xsl";
#endif

std::string data_file(const std::string &name) { return std::string(QUORVEL_TEST_DATA_DIR) + "/" + name; }

// Tests for read permission, not mere existence, so a stylesheet that is present but unreadable
// also leads to a skip.
bool readable(const std::string &path) { return access(path.c_str(), R_OK) == 0; }

// ---------------------------------------------------------------------------
// Generated documents.

// A dozen Mallard pages: a guide, topics linking to it and to each other,
// code blocks, a table, a list and inline markup.
std::vector<std::pair<std::string, std::string>> mallard_pages() {
  // The pages depend on nothing but the loop index, so repeated calls return the same list. The
  // Mallard test relies on this: it calls once to write the files, once through the cache input
  // and once to run them.
  std::vector<std::pair<std::string, std::string>> pages;
  pages.push_back({"index.page", R"(<page xmlns="http://projectmallard.org/1.0/" type="guide" id="index">
  <info><title type="text">Sample Help</title><desc>Help for the sample.</desc></info>
  <title>Sample Help</title>
  <p>Topics of the sample application.</p>
  <section id="basics" style="2column"><title>Basics</title></section>
  <section id="more"><title>More</title></section>
</page>
)"});
  // The `seealso` links form a ring: topic 10 points to 11, and 11 % 11 + 1 leads topic 11 back to
  // 1. Odd topics go to the `basics` section and even ones to `more`, six and five of them.
  for (int i = 1; i <= 11; ++i) {
    std::string n = std::to_string(i);
    std::string next = std::to_string(i % 11 + 1);
    std::string group = i % 2 ? "basics" : "more";
    // The revision date stays well formed for each index: the month is i % 9 + 1, one digit from 1
    // to 9 after the written zero, and the day is a 1 followed by the first digit of `n`. Topic 11
    // gets month 03 and day 11.
    std::string page = "<page xmlns=\"http://projectmallard.org/1.0/\" xmlns:ui=\"http://projectmallard.org/ui/1.0/\" type=\"topic\" id=\"topic" + n + "\">\n"
                       "  <info>\n    <link type=\"guide\" xref=\"index#" + group + "\"/>\n"
                       "    <link type=\"seealso\" xref=\"topic" + next + "\"/>\n"
                       "    <desc>What topic " + n + " is about.</desc>\n"
                       "    <revision version=\"1." + n + "\" date=\"2026-0" + std::to_string(i % 9 + 1) + "-1" + n.substr(0, 1) + "\" status=\"final\"/>\n  </info>\n"
                       "  <title>Topic " + n + "</title>\n"
                       "  <p>Press <key>Ctrl</key>+<key>" + n + "</key> or choose <gui>Menu</gui> ▸ <gui>Item " + n + "</gui>. See <link xref=\"topic" + next + "\"/>.</p>\n"
                       "  <code mime=\"text/x-csrc\">int topic_" + n + "(void)\n{\n  return " + n + " &lt; 10;\n}</code>\n"
                       "  <steps>\n    <item><p>Open <file>/etc/sample" + n + ".conf</file>.</p></item>\n    <item><p>Run <cmd>sample --" + n + "</cmd>.</p></item>\n  </steps>\n";
    // Topics 3, 6 and 9 get a table, topics 4 and 8 the note and list below. No topic up to 11 has
    // both, and the rest have neither, so the page shapes vary.
    if (i % 3 == 0)
      page += "  <table frame=\"all\" rules=\"rows\">\n    <tr><td><p>a" + n + "</p></td><td><p>b</p></td></tr>\n    <tr><td><p>c</p></td><td><p>d</p></td></tr>\n  </table>\n";
    if (i % 4 == 0) page += "  <note style=\"tip\"><p>A tip for " + n + ".</p></note>\n  <list><item><p>x</p></item><item><p>y</p></item></list>\n";
    page += "  <section id=\"s" + n + "\" ui:expanded=\"false\"><title>Details " + n + "</title><p>More on <em>" + n + "</em>.</p></section>\n</page>\n";
    pages.push_back({"topic" + n + ".page", page});
  }
  return pages;
}

// The cache input yelp-build gives mal-cache.xsl: one entry per page.
std::string mallard_cache_input(const std::string &dir) {
  std::string text =
      "<cache:cache xmlns:cache=\"http://projectmallard.org/cache/1.0/\" xmlns=\"http://projectmallard.org/1.0/\">\n";
  for (const auto &page : mallard_pages()) text += "<page cache:href=\"file://" + dir + "/" + page.first + "\"/>\n";
  return text + "</cache:cache>\n";
}

// Foils stand both directly under the root and inside a group, so the stylesheet has to handle
// both levels. The tests write this text to a file first, because a run takes its document by
// path.
constexpr const char *kSlidesDocument = R"(<?xml version="1.0"?>
<!DOCTYPE slides PUBLIC "-//Norman Walsh//DTD Slides XML V3.4.0//EN" "http://docbook.sourceforge.net/release/slides/3.4.0/schema/dtd/slides.dtd">
<slides>
  <slidesinfo><title>Sample Talk</title><author><firstname>Ada</firstname><surname>Byron</surname></author><date>2026-12-13</date></slidesinfo>
  <foil id="f1"><title>Opening</title><itemizedlist><listitem><para>One point</para></listitem><listitem><para>Another</para></listitem></itemizedlist></foil>
  <foilgroup id="g1"><title>Middle</title>
    <para>The middle part.</para>
    <foil id="f2"><title>Code</title><programlisting>int main(void) { return 0; }</programlisting></foil>
    <foil id="f3"><title>Table</title><para>A <emphasis>short</emphasis> foil.</para></foil>
  </foilgroup>
  <foil id="f4"><title>Closing</title><para>Thanks.</para></foil>
</slides>
)";

// A GTK-Doc style reference manual, as gtkdoc-mkdb leaves it: a book of
// reference entries with function synopses and an index.
constexpr const char *kGtkDocManual = R"(<?xml version="1.0"?>
<!DOCTYPE book PUBLIC "-//OASIS//DTD DocBook XML V4.3//EN" "http://www.oasis-open.org/docbook/xml/4.3/docbookx.dtd">
<book id="index">
  <bookinfo><title>Sample Reference Manual</title><releaseinfo>for Sample 1.0</releaseinfo></bookinfo>
  <chapter id="api"><title>API</title>
    <refentry id="sample-Widget">
      <refmeta><refentrytitle role="top_of_page" id="sample-Widget.top_of_page">Widget</refentrytitle><manvolnum>3</manvolnum><refmiscinfo>SAMPLE Library</refmiscinfo></refmeta>
      <refnamediv><refname>Widget</refname><refpurpose>a sample widget</refpurpose></refnamediv>
      <refsect1 id="sample-Widget.functions" role="functions_proto"><title role="functions_proto.title">Functions</title>
        <informaltable pgwide="1" frame="none"><tgroup cols="2"><colspec colname="functions_return" colwidth="150px"/><colspec colname="functions_name"/>
          <tbody><row><entry role="function_type"><returnvalue>int</returnvalue></entry><entry role="function_name"><link linkend="sample-widget-new">sample_widget_new</link>&#160;<phrase role="c_punctuation">()</phrase></entry></row></tbody>
        </tgroup></informaltable>
      </refsect1>
      <refsect1 id="sample-Widget.description" role="desc"><title role="desc.title">Description</title><para>A widget of the sample. See <link linkend="sample-Widget.functions">the functions</link>.</para></refsect1>
      <refsect1 id="sample-Widget.functions_details" role="details"><title role="details.title">Functions</title>
        <refsect2 id="sample-widget-new" role="function"><title>sample_widget_new&#160;()</title>
          <indexterm zone="sample-widget-new"><primary sortas="widget_new">sample_widget_new</primary></indexterm>
          <programlisting language="C"><returnvalue>int</returnvalue>
sample_widget_new (<parameter><type>void</type></parameter>);</programlisting>
          <para>Makes a widget.</para>
        </refsect2>
      </refsect1>
    </refentry>
  </chapter>
  <index id="api-index-full"><title>API Index</title></index>
</book>
)";

// Two manual pages in a reference: synopsis, options, examples, authors.
constexpr const char *kManualPages = R"(<?xml version="1.0"?>
<!DOCTYPE reference PUBLIC "-//OASIS//DTD DocBook XML V4.5//EN" "http://www.oasis-open.org/docbook/xml/4.5/docbookx.dtd">
<reference id="tools"><title>Sample Tools</title>
  <refentry id="sample-tool">
    <refentryinfo><author><firstname>Ada</firstname><surname>Byron</surname><contrib>Wrote it.</contrib></author><date>2026-12-13</date></refentryinfo>
    <refmeta><refentrytitle>sample-tool</refentrytitle><manvolnum>1</manvolnum><refmiscinfo class="source">Sample 1.0</refmiscinfo><refmiscinfo class="manual">Sample Manual</refmiscinfo></refmeta>
    <refnamediv><refname>sample-tool</refname><refname>sample-alias</refname><refpurpose>transform samples &amp; more</refpurpose></refnamediv>
    <refsynopsisdiv><cmdsynopsis><command>sample-tool</command><arg choice="opt"><option>-v</option></arg><arg choice="plain" rep="repeat"><replaceable>FILE</replaceable></arg></cmdsynopsis></refsynopsisdiv>
    <refsect1><title>Description</title><para><command>sample-tool</command> reads each <replaceable>FILE</replaceable>. A line starting with a dot:</para>
      <programlisting>.TH not a macro
\backslash and 'quote'</programlisting></refsect1>
    <refsect1><title>Options</title><variablelist>
      <varlistentry><term><option>-v</option>, <option>--verbose</option></term><listitem><para>Say more.</para></listitem></varlistentry>
      <varlistentry><term><option>--level=<replaceable>N</replaceable></option></term><listitem><para>Level <emphasis>N</emphasis>; see <citerefentry><refentrytitle>sample-conf</refentrytitle><manvolnum>5</manvolnum></citerefentry>.</para></listitem></varlistentry>
    </variablelist></refsect1>
    <refsect1><title>Examples</title><example><title>Two files</title><screen><prompt>$ </prompt><userinput>sample-tool a b</userinput></screen></example>
      <itemizedlist><listitem><para>first</para></listitem><listitem><para>second</para></listitem></itemizedlist></refsect1>
  </refentry>
  <refentry id="sample-conf">
    <refmeta><refentrytitle>sample-conf</refentrytitle><manvolnum>5</manvolnum></refmeta>
    <refnamediv><refname>sample-conf</refname><refpurpose>the configuration file</refpurpose></refnamediv>
    <refsect1><title>Format</title><para>Lines of <literal>key = value</literal>.</para><note><para>Comments start with #.</para></note></refsect1>
  </refentry>
</reference>
)";

// ---------------------------------------------------------------------------
// The runs.

struct Param {
  // Goes into the xsltproc command line without quoting, so it has to be a plain name with no
  // character special to the shell.
  const char *name;
  const char *value;  // a plain string, as xsltproc's --stringparam
};

// One application run: a stylesheet over a document, with parameters; the
// principal result goes to `output` in the output directory, secondary
// results beside it.
struct Run {
  // Both runners change into the output directory before they open the stylesheet and the
  // document, so these two paths should be absolute; a relative one would be looked up among the
  // results.
  std::string stylesheet;
  std::string document;
  // The parameters hold bare pointers, so a string whose `c_str()` is passed here has to outlive
  // the run.
  std::vector<Param> params;
  // A file name relative to the output directory; both runners put the directory and a slash in
  // front of it.
  const char *output;
};

// Inside single quotes the shell treats nothing but the quote itself as special. Each one
// therefore closes the string, adds an escaped quote and opens it again: `it's` becomes
// `'it'\''s'`.
std::string shell_quoted(const std::string &text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Every regular file under `dir`, as paths relative to it, sorted.
std::vector<std::string> files_under(const std::string &dir) {
  // Directories wait on a stack instead of being visited by recursion. The empty first entry
  // stands for `dir` itself, and what is found below it is named without a leading slash, as in
  // `OEBPS/ch01.html`.
  std::vector<std::string> found, pending{""};
  while (!pending.empty()) {
    std::string relative = pending.back();
    pending.pop_back();
    // A directory that cannot be opened contributes no names and does not stop the walk. In a
    // comparison, its files then show up as a difference between the two lists.
    DIR *d = opendir((dir + "/" + relative).c_str());
    if (!d) continue;
    while (dirent *entry = readdir(d)) {
      std::string name = entry->d_name;
      // Following `.` would queue the same directory again without end, and `..` would leave the
      // tree.
      if (name == "." || name == "..") continue;
      std::string path = relative.empty() ? name : relative + "/" + name;
      struct stat info;
      // `stat` follows symbolic links, so a link counts as what it points to, and a dangling one
      // is left out.
      if (stat((dir + "/" + path).c_str(), &info) != 0) continue;
      if (S_ISDIR(info.st_mode))
        pending.push_back(path);
      else
        found.push_back(path);
    }
    closedir(d);
  }
  // `readdir` gives no fixed order, and the two directories are filled by different programs.
  // Without sorting, equal sets of files could compare as different.
  std::sort(found.begin(), found.end());
  return found;
}

// xsltproc's run into `dir`, from inside it; its complaint when it fails.
std::string xsltproc_run(const Run &run, const std::string &dir) {
  // The `cd` makes file names that are resolved against the current directory land in `dir`.
  // `--nonet` keeps xsltproc from fetching DTDs or stylesheets over the network, so they have to
  // come from the local system.
  std::string command = "cd " + shell_quoted(dir) + " && " + xslttest::kXsltprocPath + " --nonet";
  for (const Param &p : run.params) command += std::string(" --stringparam ") + p.name + " " + shell_quoted(p.value);
  // Standard error is joined to standard output because `command_output` reads just the latter,
  // and the messages are needed for the complaint.
  command += " -o " + shell_quoted(dir + "/" + run.output) + " " + shell_quoted(run.stylesheet) + " " +
             shell_quoted(run.document) + " 2>&1";
  int status = 0;
  std::string said = xslttest::command_output(command, &status);
  // Zero is the one status taken as success; a failed `popen`, reported as -1, counts as a failure
  // too. Warnings printed by a successful run are dropped.
  return status == 0 ? "" : "xsltproc failed: " + said;
}

// An XPath string literal of the value (parameters are taken as XPath).
std::string xpath_literal(const std::string &value) {
  // XPath 1.0 literals have no escape for their own delimiter, so the quote that the value does
  // not contain is chosen: `en` becomes `'en'` and `it's` becomes `"it's"`. A value may therefore
  // hold one kind of quote, not both.
  if (value.find('\'') == std::string::npos) return "'" + value + "'";
  return "\"" + value + "\"";
}

// This library's run into `dir`, from inside it; its complaint when it fails.
std::string quorvel_run(const Run &run, const std::string &dir) {
  // The current directory belongs to the whole process, so it is saved here and restored before
  // returning. If it cannot be read, or `dir` cannot be entered, the function returns before
  // anything has to be undone.
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd) || chdir(dir.c_str()) != 0) return "cannot enter " + dir;
  std::string said;
  xslttest::XsltPtr xslt(quorvel_xslt_parse_file(run.stylesheet.c_str()));
  if (!xslt) {
    said = std::string("compile failed: ") + (quorvel_last_error() ? quorvel_last_error() : "");
  } else {
    // All the literals are built before a pointer to one is taken. Taking `c_str()` while `values`
    // still grows would leave dangling pointers once the vector moves its strings.
    std::vector<std::string> values;
    for (const Param &p : run.params) values.push_back(xpath_literal(p.value));
    std::vector<const char *> flat;
    // Names and values alternate in `flat`: two parameters give four entries. The count passed to
    // the transform is the number of pairs, not of pointers.
    for (size_t i = 0; i < run.params.size(); ++i) {
      flat.push_back(run.params[i].name);
      flat.push_back(values[i].c_str());
    }
    QuorvelStatus status = quorvel_xslt_transform_file(xslt.get(), run.document.c_str(),
                                                       (dir + "/" + run.output).c_str(), flat.data(),
                                                       run.params.size());
    if (status != 0) said = "transform failed: " + std::string(quorvel_last_error() ? quorvel_last_error() : "");
  }
  // Reached after a failed compile or transform as well, so that later runs start from the
  // original directory. A failure to return is appended to the complaint and makes even a
  // successful run count as failed.
  if (chdir(cwd) != 0) said += " (cannot return to " + std::string(cwd) + ")";
  return said;
}

// A difference between xsltproc's files and this library's that is kept,
// with its reason: in files whose name ends with `file_suffix`, xsltproc's
// text `xsltproc_text` (within a normalised line) stands where this library
// writes `text`.
struct KeptDifference {
  // An empty `application` applies to every run and an empty `file_suffix` to every file name. A
  // filled `application` must equal the label passed to `expect_as_xsltproc` exactly.
  const char *application;
  const char *file_suffix;
  const char *xsltproc_text;
  const char *text;
  const char *reason;
};

// Applied to xsltproc's normalised lines, never to this library's, so the library still has to
// write exactly the second text. A new entry should be as narrow as its reason allows, since it
// changes what is expected.
constexpr KeptDifference kKeptDifferences[] = {
    {"", "", "font-size=\"20.736pt\"", "font-size=\"20.735999999999997pt\"",
     "a 1.0 stylesheet writes a number with the digits that tell it from every other double (XPath 1.0, "
     "string()), as Saxon-HE does; xsltproc rounds to 15 significant digits"},
};

// The length is checked first because the subtraction is unsigned and would wrap for a text
// shorter than the ending. An empty ending matches any text.
bool ends_with(const std::string &text, const char *end) {
  std::string e(end);
  return text.size() >= e.size() && text.compare(text.size() - e.size(), e.size(), e) == 0;
}

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty: an empty string is found at every position and the
// loop would not end.
void replace_all(std::string &line, const std::string &from, const std::string &to) {
  for (size_t at = line.find(from); at != std::string::npos; at = line.find(from, at + to.size()))
    line.replace(at, from.size(), to);
}

// How a written file is compared: markup parsed as HTML or XML, else text
// by lines.
enum class Form { kHtml, kXml, kText };

// The content decides before the name does. A file that is blank or does not start with `<` is
// text even when it is called `.html`, and an XML declaration makes an `.html` file XML, as with
// XHTML chunks.
Form form_of(const std::string &name, const std::string &text) {
  size_t start = text.find_first_not_of(" \t\r\n");
  bool markup = start != std::string::npos && text[start] == '<';
  if (!markup) return Form::kText;
  if (text.compare(start, 5, "<?xml") == 0) return Form::kXml;
  // HTML Help's contents and index files are HTML without end tags.
  if (ends_with(name, ".html") || ends_with(name, ".htm") || ends_with(name, ".hhc") || ends_with(name, ".hhk"))
    return Form::kHtml;
  // Other markup without a declaration is held to XML's rules, so an unclosed tag in it is an
  // error and not something to repair.
  return Form::kXml;
}

std::vector<std::string> text_lines(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The `<=` lets the loop take the piece after the last line feed, so a final line without one is
  // kept. That piece is empty for text ending in a line feed, and the trimming below removes it:
  // `a\nb\n` and `a\nb` both give two lines.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The time of the run (an EPUB package's dcterms:modified, "2026-01-02T03:04:05Z")
// differs between two runs: each such stamp reads as one placeholder.
void mask_run_times(std::vector<std::string> &lines) {
  // A `d` in the shape stands for any digit and every other character for itself. The shape is 20
  // characters long, so shorter lines are never examined.
  constexpr const char *kShape = "dddd-dd-ddTdd:dd:ddZ";
  const size_t width = std::strlen(kShape);
  for (std::string &line : lines)
    for (size_t at = 0; at + width <= line.size(); ++at) {
      // Counts how many characters match from this position; the stamp is found only when the
      // count reaches the full width. A date without a time stops at the `T` and is left alone, so
      // fixed dates from the documents are still compared.
      size_t i = 0;
      while (i < width && (kShape[i] == 'd' ? line[at + i] >= '0' && line[at + i] <= '9' : line[at + i] == kShape[i]))
        ++i;
      // The placeholder has 17 characters, which shortens the line; the loop condition reads the
      // size anew each time. Scanning goes on inside the placeholder, but it holds no digit, so no
      // match can start there.
      if (i == width) line.replace(at, width, "<time of the run>");
    }
}

std::vector<std::string> normalised(const std::string &name, const std::string &text, std::string *error) {
  // The form is worked out for each side from its own content. If one program writes a declaration
  // and the other does not, an `.html` file may be parsed as XML on one side and as HTML on the
  // other.
  Form form = form_of(name, text);
  std::vector<std::string> lines =
      form == Form::kText ? text_lines(text) : xslttest::normalised_markup(text, form == Form::kHtml, error);
  // Masking comes after parsing, because the placeholder contains angle brackets and would be read
  // as a tag if it were put into the markup.
  mask_run_times(lines);
  return lines;
}

// Runs both and compares every file written.
void expect_as_xsltproc(const char *application, const Run &run) {
  // Each run gets an empty directory of its own, so files from an earlier document cannot be
  // mistaken for results. Both directories go when the function returns, also after a failed
  // assertion.
  xslttest::ScratchDirectory peer, mine;
  ASSERT_FALSE(peer.path().empty() || mine.path().empty());
  // xsltproc goes first, and its failure ends the comparison because there is nothing to compare
  // with. A failure of the library is recorded without stopping, so the files it did write are
  // still checked. An assertion here leaves this function alone; the calling test goes on with its
  // next document.
  std::string peer_failure = xsltproc_run(run, peer.path());
  ASSERT_EQ(peer_failure, "") << application;
  EXPECT_EQ(quorvel_run(run, mine.path()), "") << application;
  std::vector<std::string> expected_files = files_under(peer.path());
  std::vector<std::string> actual_files = files_under(mine.path());
  EXPECT_EQ(expected_files, actual_files) << application << ": the files written";
  for (const std::string &name : expected_files) {
    // A file the library did not write has already been reported by the comparison of the lists,
    // so it is passed over instead of being read as empty.
    if (std::find(actual_files.begin(), actual_files.end(), name) == actual_files.end()) continue;
    std::string error;
    std::vector<std::string> expected = normalised(name, xslttest::read_text_file(peer.path() + "/" + name), &error);
    // No lines means that the file did not parse or holds nothing to compare. Either would let two
    // broken files pass as equal, so it is a failure on both sides.
    ASSERT_FALSE(expected.empty()) << application << " " << name << ": xsltproc's file: " << error;
    for (const KeptDifference &kept : kKeptDifferences)
      if ((!*kept.application || std::string(application) == kept.application) && ends_with(name, kept.file_suffix))
        for (std::string &line : expected) replace_all(line, kept.xsltproc_text, kept.text);
    std::string text = xslttest::read_text_file(mine.path() + "/" + name);
    std::vector<std::string> actual = normalised(name, text, &error);
    ASSERT_FALSE(actual.empty()) << application << " " << name << ": " << error << "\n" << text.substr(0, 2000);
    // An empty string means no differences; otherwise the returned text becomes the failure
    // message.
    EXPECT_EQ(xslttest::markup_differences(expected, actual, 6), "") << application << ": " << name;
  }
}

#ifdef QUORVEL_HAVE_LIBXML2
// A constant instead of a conditional around the tests, so that they compile in both builds and
// report a skip when the parser is absent.
constexpr bool kNormaliser = true;
#else
constexpr bool kNormaliser = false;
#endif

// Skips unless xsltproc, the normaliser and the application's files are there.
#define REQUIRE_APPLICATION(path, package)                                                                   \
  if (!xslttest::xsltproc_available()) GTEST_SKIP() << "xsltproc is not installed";                          \
  if (!kNormaliser) GTEST_SKIP() << "libxml2's development files were not found when the tests were built"; \
  if (!readable(path)) GTEST_SKIP() << "the " << package << " package is not installed (" << (path) << ")"

// For example, `html` and `chunk.xsl` give `/html/chunk.xsl` below the package's root.
std::string docbook(const char *flavour, const char *sheet) { return std::string(kDocbookXsl) + "/" + flavour + "/" + sheet; }

TEST(RealApplications, DocbookXslChunkEpubAndManpages) {
  // One stylesheet is probed for the whole package; the epub, javahelp and manpages ones used
  // below are taken to be installed with it.
  REQUIRE_APPLICATION(docbook("html", "chunk.xsl"), "docbook-xsl");
  for (const char *document : {"docbook/book.xml", "docbook/reference.xml", "docbook/sections.xml"})
    expect_as_xsltproc("docbook-xsl html/chunk.xsl", {docbook("html", "chunk.xsl"), data_file(document), {}, "out.html"});
  expect_as_xsltproc("docbook-xsl epub/docbook.xsl",
                     {docbook("epub", "docbook.xsl"), data_file("docbook/book.xml"), {}, "out.html"});
  expect_as_xsltproc("docbook-xsl javahelp/javahelp.xsl",
                     {docbook("javahelp", "javahelp.xsl"), data_file("docbook/book.xml"), {}, "out.html"});
  // A DocBook 5 book: the namespace is stripped and the whole document is
  // processed as a fragment.
  expect_as_xsltproc("docbook-xsl html/chunk.xsl",
                     {docbook("html", "chunk.xsl"), data_file("docbook5/book.xml"), {}, "out.html"});
  // Holds the input apart from the output directories, which are compared file by file; a source
  // file placed there would be counted as a result.
  xslttest::ScratchDirectory source;
  xslttest::write_text_file(source.path() + "/pages.xml", kManualPages);
  expect_as_xsltproc("docbook-xsl manpages/docbook.xsl",
                     {docbook("manpages", "docbook.xsl"), source.path() + "/pages.xml", {}, "out.txt"});
}

// htmlhelp and epub3 build their project and package files from fragments
// holding text written with escaping disabled, then copied.
TEST(RealApplications, DocbookHtmlHelpAndEpub3) {
  REQUIRE_APPLICATION(docbook("htmlhelp", "htmlhelp.xsl"), "docbook-xsl");
  for (const char *document : {"docbook/book.xml", "docbook/article.xml"}) {
    expect_as_xsltproc("docbook-xsl htmlhelp/htmlhelp.xsl",
                       {docbook("htmlhelp", "htmlhelp.xsl"), data_file(document), {}, "out.html"});
    expect_as_xsltproc("docbook-xsl epub3/chunk.xsl", {docbook("epub3", "chunk.xsl"), data_file(document), {}, "out.html"});
  }
  // Checked only after the first loop, so the un-namespaced stylesheets are tested even without
  // this package. The skip then ends the test here, but failures already recorded still make it
  // fail.
  std::string ns_epub3 = std::string(kDocbookXslNs) + "/epub3/chunk.xsl";
  if (!readable(ns_epub3)) GTEST_SKIP() << "the docbook-xsl-ns package is not installed (" << ns_epub3 << ")";
  for (const char *document : {"docbook5/book.xml", "docbook5/article.xml"})
    expect_as_xsltproc("docbook-xsl-ns epub3/chunk.xsl", {ns_epub3, data_file(document), {}, "out.html"});
}

TEST(RealApplications, DocbookXslNsHtmlAndChunk) {
  // Ends in a slash, so the sheet names are appended directly.
  std::string base = std::string(kDocbookXslNs) + "/html/";
  REQUIRE_APPLICATION(base + "chunk.xsl", "docbook-xsl-ns");
  for (const char *document : {"docbook5/article.xml", "docbook5/book.xml"}) {
    expect_as_xsltproc("docbook-xsl-ns html/docbook.xsl", {base + "docbook.xsl", data_file(document), {}, "out.html"});
    expect_as_xsltproc("docbook-xsl-ns html/chunk.xsl", {base + "chunk.xsl", data_file(document), {}, "out.html"});
  }
  // Lies outside `html/`, so the path is built from the package root and not from `base`.
  expect_as_xsltproc("docbook-xsl-ns epub/docbook.xsl",
                     {std::string(kDocbookXslNs) + "/epub/docbook.xsl", data_file("docbook5/book.xml"), {}, "out.html"});
}

TEST(RealApplications, YelpXslMallardPages) {
  std::string mal2html = std::string(kYelpXsl) + "/mallard/html/mal2html.xsl";
  REQUIRE_APPLICATION(mal2html, "yelp-xsl");
  xslttest::ScratchDirectory source;
  // All the pages have to be on disk before the cache is made, since its input refers to them by
  // file URL, and the pages also link to each other.
  for (const auto &page : mallard_pages()) xslttest::write_text_file(source.path() + "/" + page.first, page.second);
  xslttest::write_text_file(source.path() + "/cache.in.xml", mallard_cache_input(source.path()));
  std::string cache_xsl = std::string(kYelpXsl) + "/mallard/cache/mal-cache.xsl";
  // mal-cache.xsl calls templates that only the page stylesheets define
  // (utils.email_address, l10n.gettext). It is a 1.0 stylesheet, so the
  // calls are errors only if they are reached, as xsltproc has it: the
  // stylesheet compiles.
  xslttest::XsltPtr cache_sheet(quorvel_xslt_parse_file(cache_xsl.c_str()));
  // This sheet is just compiled by the library, not run: the cache used below comes from xsltproc.
  // A failure is recorded and the page runs still follow.
  EXPECT_NE(cache_sheet, nullptr) << quorvel_last_error();
  // The pages are written with the cache xsltproc made, as yelp-build does.
  ASSERT_EQ(xsltproc_run({cache_xsl, source.path() + "/cache.in.xml", {}, "cache.xml"}, source.path()), "");
  // Named instead of built in the call because the parameter keeps only its `c_str()`. Both
  // programs read this same cache, so a difference in a page cannot come from different caches.
  std::string cache = source.path() + "/cache.xml";
  for (const auto &page : mallard_pages())
    expect_as_xsltproc("yelp-xsl mal2html.xsl",
                       {mal2html, source.path() + "/" + page.first,
                        {{"mal.cache.file", cache.c_str()}, {"html.extension", ".html"}}, "out.html"});
}

TEST(RealApplications, YelpXslDocbook) {
  std::string db2html = std::string(kYelpXsl) + "/docbook/html/db2html.xsl";
  REQUIRE_APPLICATION(db2html, "yelp-xsl");
  // Covers DocBook 4 input and a namespaced DocBook 5 article with the same stylesheet.
  for (const char *document : {"docbook/book.xml", "docbook/article.xml", "docbook5/article.xml"})
    expect_as_xsltproc("yelp-xsl db2html.xsl", {db2html, data_file(document), {{"html.extension", ".html"}}, "out.html"});
}

TEST(RealApplications, GtkDocManual) {
  std::string sheet = std::string(kGtkDoc) + "/gtk-doc.xsl";
  REQUIRE_APPLICATION(sheet, "gtk-doc-tools");
  xslttest::ScratchDirectory source;
  // Written to a file because both runners take the document by path; the directory lives to the
  // end of the test, past both runs.
  xslttest::write_text_file(source.path() + "/sample-docs.xml", kGtkDocManual);
  // The parameters gtkdoc-mkhtml passes.
  expect_as_xsltproc("gtk-doc gtk-doc.xsl",
                     {sheet, source.path() + "/sample-docs.xml",
                      {{"gtkdoc.bookname", "sample"}, {"gtkdoc.version", "1.33.2"}}, "out.html"});
}

TEST(RealApplications, DocbookSlides) {
  std::string sheet = std::string(kSlides) + "/html/plain.xsl";
  // The slides path contains a version number, so another installed version of the package leads
  // to a skip here.
  REQUIRE_APPLICATION(sheet, "docbook-slides");
  xslttest::ScratchDirectory source;
  xslttest::write_text_file(source.path() + "/slides.xml", kSlidesDocument);
  expect_as_xsltproc("docbook-slides html/plain.xsl", {sheet, source.path() + "/slides.xml", {}, "out.html"});
}

TEST(RealApplications, DblatexBook) {
  std::string sheet = std::string(kDblatex) + "/latex_book_fast.xsl";
  REQUIRE_APPLICATION(sheet, "dblatex (its stylesheets are unpacked from the package file by make deps)");
  // The result is LaTeX, which `form_of` treats as text when it does not start with `<`. It is
  // then compared line by line, so spaces within a line count, while blank lines at the end do
  // not.
  for (const char *document : {"docbook/book.xml", "docbook/sections.xml"})
    expect_as_xsltproc("dblatex latex_book_fast.xsl", {sheet, data_file(document), {}, "out.tex"});
}

}  // namespace
