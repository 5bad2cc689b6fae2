// docbook.rng (docbook5-xml) over DocBook 5 documents, each verdict
// compared with jing's (the Debian package) in the same run: the documents
// of tests/data/docbook5, DocBook 5 documents other Debian packages ship,
// a set of valid documents of our own covering the common structures, and
// for every valid one variants with one defect each. jing reads all of them
// in one run. Skipped, saying so, when docbook5-xml or jing is absent.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "quorvel.h"

namespace {

namespace fs = std::filesystem;

const std::string kSchema = "/usr/share/xml/docbook/schema/rng/5.0/docbook.rng";
const std::string kData = std::string(QUORVEL_TEST_DATA_DIR) + "/docbook5";
const char *kJing = "/usr/bin/jing";

// DocBook 5 documents of other packages (docbook-xsl-ns); those present are
// read. Several are not valid DocBook: jing's verdict decides either way.
const char *kShipped[] = {
    "/usr/share/doc/docbook-xsl-ns/examples/foo.1.example_manpage.xml",
    "/usr/share/xml/docbook/stylesheet/docbook-xsl-ns/roundtrip/specifications.xml",
    "/usr/share/xml/docbook/stylesheet/docbook-xsl-ns/slides/doc/slides.xml",
};

const std::string kOpen =
    "<?xml version=\"1.0\"?>\n<ROOT xmlns=\"http://docbook.org/ns/docbook\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"5.0\">";

// Valid documents: a root name and its content.
struct Body {
  const char *name;
  const char *root;
  const char *content;
};

constexpr Body kBodies[] = {
    {"article-sections", "article",
     "<title>T</title><section xml:id=\"s1\"><title>One</title><para>See <xref linkend=\"s2\"/>.</para>"
     "<section><title>Inner</title><simpara>x</simpara></section></section>"
     "<section xml:id=\"s2\"><title>Two</title><para>back to <link linkend=\"s1\">one</link></para></section>"},
    {"book-chapters", "book",
     "<info><title>B</title><authorgroup><author><personname>A B</personname></author>"
     "<editor><orgname>Org</orgname></editor></authorgroup><copyright><year>2026</year><holder>H</holder></copyright>"
     "</info><preface><title>P</title><para>p</para></preface>"
     "<chapter><title>C</title><para>c<footnote><para>f</para></footnote></para></chapter>"
     "<appendix><title>A</title><para>a</para></appendix><index/>"},
    {"cals-table", "article",
     "<title>T</title><table frame=\"all\"><title>Tab</title><tgroup cols=\"2\"><colspec colname=\"c1\"/>"
     "<colspec colname=\"c2\"/><thead><row><entry>h1</entry><entry>h2</entry></row></thead>"
     "<tbody><row><entry namest=\"c1\" nameend=\"c2\">span</entry></row></tbody></tgroup></table>"},
    {"html-table", "article",
     "<title>T</title><informaltable><tr><td>a</td><td>b</td></tr></informaltable>"
     "<table><caption>c</caption><thead><tr><th>h</th></tr></thead><tbody><tr><td>d</td></tr></tbody></table>"},
    {"lists", "article",
     "<title>T</title><itemizedlist><listitem><para>i</para></listitem></itemizedlist>"
     "<orderedlist numeration=\"upperroman\" startingnumber=\"3\"><listitem><para>o</para></listitem></orderedlist>"
     "<variablelist><varlistentry><term>t</term><term>u</term><listitem><para>v</para></listitem>"
     "</varlistentry></variablelist><simplelist type=\"inline\"><member>m</member></simplelist>"
     "<segmentedlist><segtitle>s</segtitle><seglistitem><seg>g</seg></seglistitem></segmentedlist>"},
    {"procedure", "article",
     "<title>T</title><procedure><title>Do</title><step><para>one</para></step>"
     "<step><substeps><step><para>inner</para></step></substeps></step></procedure>"},
    {"media", "article",
     "<title>T</title><figure><title>F</title><mediaobject><imageobject><imagedata fileref=\"a.png\" "
     "width=\"3cm\"/></imageobject><textobject><phrase>alt</phrase></textobject></mediaobject></figure>"
     "<informalfigure><mediaobject><videoobject><videodata fileref=\"v.mp4\"/></videoobject></mediaobject>"
     "</informalfigure>"},
    {"code", "article",
     "<title>T</title><programlisting language=\"c\" linenumbering=\"numbered\">int <emphasis>x</emphasis>;"
     "</programlisting><screen><prompt>$</prompt> <userinput>ls</userinput></screen>"
     "<example><title>E</title><programlisting>y</programlisting></example>"
     "<para><command>ls</command> <option>-l</option> <filename>/tmp</filename> <replaceable>n</replaceable>"
     " <function>f</function> <varname>v</varname> <literal>l</literal> <code>c</code></para>"},
    {"admonitions", "article",
     "<title>T</title><note><para>n</para></note><warning><title>W</title><para>w</para></warning>"
     "<caution><para>c</para></caution><important><para>i</para></important><tip><para>t</para></tip>"
     "<sidebar><title>S</title><para>s</para></sidebar><blockquote><attribution>A</attribution>"
     "<para>q</para></blockquote>"},
    {"glossary", "article",
     "<title>T</title><para><glossterm linkend=\"g1\">term</glossterm></para><glossary><title>G</title>"
     "<glossentry xml:id=\"g1\"><glossterm>term</glossterm><glossdef><para>d</para></glossdef></glossentry>"
     "<glossentry><glossterm>other</glossterm><glosssee otherterm=\"g1\"/></glossentry></glossary>"},
    {"bibliography", "article",
     "<title>T</title><para><citation>B1</citation></para><bibliography><bibliomixed xml:id=\"b1\">"
     "<abbrev>B1</abbrev><title>Book</title>, <publishername>P</publishername>.</bibliomixed>"
     "<biblioentry><title>E</title><author><personname><surname>S</surname></personname></author>"
     "</biblioentry></bibliography>"},
    {"refentry", "refentry",
     "<refmeta><refentrytitle>tool</refentrytitle><manvolnum>1</manvolnum></refmeta>"
     "<refnamediv><refname>tool</refname><refpurpose>does</refpurpose></refnamediv>"
     "<refsynopsisdiv><cmdsynopsis><command>tool</command><arg choice=\"opt\">-v</arg>"
     "<arg choice=\"plain\" rep=\"repeat\"><replaceable>file</replaceable></arg></cmdsynopsis></refsynopsisdiv>"
     "<refsect1><title>Description</title><para>d</para></refsect1>"},
    {"qandaset", "article",
     "<title>T</title><qandaset defaultlabel=\"qanda\"><qandaentry><question><para>q?</para></question>"
     "<answer><para>a</para></answer></qandaentry></qandaset>"},
    {"links-and-inlines", "article",
     "<title>T</title><para><link xlink:href=\"https://example.org/\">e</link> <uri>https://x/</uri> "
     "<email>a@b</email> <emphasis role=\"bold\">b</emphasis> <quote>q</quote> <subscript>2</subscript> "
     "<superscript>3</superscript> <trademark class=\"registered\">TM</trademark> <acronym>XML</acronym> "
     "<guimenu>File</guimenu> <keycap>F1</keycap> <phrase xml:lang=\"de\">Wort</phrase> <date>2026</date>"
     "<indexterm><primary>p</primary><secondary>s</secondary></indexterm><anchor xml:id=\"a\"/></para>"},
    {"info-rich", "article",
     "<info><title>T</title><subtitle>S</subtitle><abstract><para>a</para></abstract>"
     "<revhistory><revision><revnumber>1</revnumber><date>2026-01-01</date><revremark>r</revremark>"
     "</revision></revhistory><legalnotice><para>l</para></legalnotice><keywordset><keyword>k</keyword>"
     "</keywordset><releaseinfo>r</releaseinfo></info><para>p</para>"},
    {"equations", "article",
     "<title>T</title><equation><title>E</title><mathphrase>x = 1</mathphrase></equation>"
     "<para><inlineequation><mathphrase>y</mathphrase></inlineequation></para>"
     "<informalequation><mathphrase>z</mathphrase></informalequation>"},
    {"set-of-books", "set",
     "<title>S</title><book><title>B1</title><chapter><title>C</title><para>p</para></chapter></book>"
     "<book><title>B2</title><article><title>A</title><para>p</para></article></book>"},
    {"part-and-reference", "book",
     "<title>B</title><part><title>P</title><partintro><para>i</para></partintro>"
     "<chapter><title>C</title><para>c</para></chapter></part><reference><title>R</title>"
     "<refentry><refnamediv><refname>r</refname><refpurpose>p</refpurpose></refnamediv>"
     "<refsection><title>S</title><para>x</para></refsection></refentry></reference>"},
    {"callouts", "article",
     "<title>T</title><programlistingco><areaspec><area xml:id=\"ar1\" linkends=\"co1\" coords=\"1\"/>"
     "</areaspec><programlisting>line</programlisting><calloutlist><callout arearefs=\"ar1\" xml:id=\"co1\">"
     "<para>c</para></callout></calloutlist></programlistingco>"},
    {"task-and-sections", "article",
     "<title>T</title><task><title>Task</title><tasksummary><para>s</para></tasksummary><procedure>"
     "<step><para>x</para></step></procedure></task><simplesect><title>S</title><para>p</para></simplesect>"
     "<bridgehead renderas=\"sect2\">B</bridgehead><para>after</para>"},
};

// One defect each, made from a valid document's text by replacing the
// first `what` with `with`.
struct Defect {
  const char *name;
  const char *what;
  const char *with;
};

constexpr Defect kDefects[] = {
    // An element no pattern knows, inside the first para.
    {"unknown-element", "<para>", "<para><blink/>"},
    // An attribute no pattern allows, on the root.
    {"unknown-attribute", " version=\"5.0\"", " version=\"5.0\" bogus=\"1\""},
    // Text where only elements may stand: right after the root's start tag.
    {"stray-text", " version=\"5.0\">", " version=\"5.0\">stray"},
    // A title doubled.
    {"second-title", "<title>", "<title>x</title><title>"},
    // A wrong value of a closed attribute.
    {"bad-override", "<listitem>", "<listitem override=\"no-such\">"},
    // An element of another namespace where DocBook's content goes.
    {"foreign-element", "</para>", "</para><x:y xmlns:x=\"urn:x\"/>"},
    // A link to an ID no element has.
    {"dangling-idref", "<para>", "<para><xref linkend=\"nowhere\"/>"},
    // The same xml:id twice.
    {"duplicate-id", "<para>", "<para xml:id=\"dup\"><anchor xml:id=\"dup\"/>"},
};

// The text with its first `what` replaced; "" when it has none.
std::string with_defect(const std::string &text, const Defect &defect) {
  size_t at = text.find(defect.what);
  if (at == std::string::npos) return "";
  return text.substr(0, at) + defect.with + text.substr(at + std::strlen(defect.what));
}

std::string document_text(const Body &body) {
  std::string open = kOpen;
  open.replace(open.find("ROOT"), 4, body.root);
  return open + body.content + "</" + body.root + ">\n";
}

struct Verdict {
  std::string path;
  bool jing_valid = true;
};

// jing's verdicts on every file in one run: a file is invalid when jing
// reports an error in it.
bool run_jing(std::vector<Verdict> &files) {
  std::string command = std::string(kJing) + " " + kSchema;
  for (const Verdict &f : files) command += " '" + f.path + "'";
  command += " 2>/dev/null";
  FILE *out = popen(command.c_str(), "r");
  if (!out) return false;
  std::map<std::string, bool> invalid;
  char line[8192];
  while (std::fgets(line, sizeof line, out)) {
    std::string text = line;
    for (const Verdict &f : files)
      if (text.rfind(f.path + ":", 0) == 0) invalid[f.path] = true;
  }
  int status = pclose(out);
  if (status == -1) return false;
  for (Verdict &f : files) f.jing_valid = !invalid.count(f.path);
  return true;
}

struct RngFree {
  void operator()(QuorvelRng *r) const { quorvel_rng_free(r); }
};

class DocbookJing : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kSchema)) GTEST_SKIP() << "docbook5-xml is not installed: no docbook.rng";
    if (!fs::exists(kJing)) GTEST_SKIP() << "jing is not installed: no verdicts to compare with";
    std::string pattern = (fs::temp_directory_path() / "quorvel_dbjing_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  std::string write(const std::string &name, const std::string &text) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string dir_;
};

TEST_F(DocbookJing, VerdictsAsJingsOnRealAndGeneratedDocuments) {
  std::vector<Verdict> files;
  for (const auto &entry : fs::directory_iterator(kData))
    if (entry.path().extension() == ".xml") files.push_back({entry.path().string()});
  for (const char *shipped : kShipped)
    if (fs::exists(shipped)) files.push_back({shipped});
  size_t valid_made = 0;
  for (const Body &body : kBodies) {
    const std::string text = document_text(body);
    files.push_back({write(std::string(body.name) + ".xml", text)});
    ++valid_made;
    for (const Defect &defect : kDefects) {
      std::string broken = with_defect(text, defect);
      if (!broken.empty()) files.push_back({write(std::string(body.name) + "." + defect.name + ".xml", broken)});
    }
  }
  ASSERT_GE(files.size(), 26u);
  ASSERT_TRUE(run_jing(files));

  int status = 99;
  std::unique_ptr<QuorvelRng, RngFree> rng(quorvel_rng_parse_file(kSchema.c_str(), &status));
  ASSERT_TRUE(rng) << quorvel_last_error();
  size_t same = 0;
  size_t jing_valid = 0;
  for (const Verdict &f : files) {
    int parse_status = 0;
    QuorvelDocument *doc = quorvel_parse_file(f.path.c_str(), &parse_status);
    ASSERT_NE(doc, nullptr) << f.path;
    int verdict = quorvel_rng_validate(rng.get(), doc);
    quorvel_document_free(doc);
    const char *summary = quorvel_rng_error(rng.get());
    EXPECT_EQ(verdict, f.jing_valid ? 1 : 0) << f.path << "\n" << (summary ? summary : "");
    same += verdict == (f.jing_valid ? 1 : 0);
    jing_valid += f.jing_valid;
  }
  // Every generated valid document is valid for jing too: the set tests
  // what it means to.
  EXPECT_GE(jing_valid, valid_made);
  std::printf("docbook.rng: %zu of %zu verdicts as jing's (%zu valid)\n", same, files.size(), jing_valid);
}

// jing's first message for each file: "line:column" and the first quoted
// name of the message (the element or attribute it is about).
struct FirstMessage {
  std::string position;
  std::string name;  // its local part
  bool about_ids = false;
};

FirstMessage first_of(const std::string &message) {
  FirstMessage out;
  const size_t colon = message.find(':');
  const size_t second = colon == std::string::npos ? colon : message.find(':', colon + 1);
  if (second != std::string::npos) out.position = message.substr(0, second);
  const size_t open = message.find('"');
  const size_t close = open == std::string::npos ? open : message.find('"', open + 1);
  if (close != std::string::npos) out.name = message.substr(open + 1, close - open - 1);
  if (out.name.find(':') != std::string::npos) out.name = out.name.substr(out.name.find(':') + 1);
  out.about_ids = message.find("ID \"") != std::string::npos;
  return out;
}

std::map<std::string, FirstMessage> jing_first_messages(const std::string &schema,
                                                        const std::vector<std::string> &paths) {
  std::string command = std::string(kJing) + " " + schema;
  for (const std::string &path : paths) command += " '" + path + "'";
  command += " 2>/dev/null";
  std::map<std::string, FirstMessage> out;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char line[16384];
  while (std::fgets(line, sizeof line, pipe)) {
    const std::string text = line;
    for (const std::string &path : paths)
      if (text.rfind(path + ":", 0) == 0 && !out.count(path)) out[path] = first_of(text.substr(path.size() + 1));
  }
  pclose(pipe);
  return out;
}

// A DocBook chapter of about 150 KB (sections of paragraphs, lists,
// listings, notes and cross references), with `defect` put into its fifth
// section.
std::string long_chapter(const std::string &defect) {
  std::string out = std::string(kOpen).replace(kOpen.find("ROOT"), 4, "chapter") + "<title>Chapter</title>\n";
  for (int section = 1; out.size() < 150000; ++section) {
    out += "<section xml:id=\"s" + std::to_string(section) + "\"><title>Section</title>\n";
    for (int item = 0; item < 6; ++item) {
      const std::string n = std::to_string(section * 10 + item);
      switch ((section + item) % 4) {
        case 0:
          out += "<para xml:id=\"p" + n + "\">Text with <emphasis>stress</emphasis>, <literal>code</literal> and "
                 "<link xlink:href=\"http://example.org/" + n + "\">a link</link>.</para>\n";
          break;
        case 1:
          out += "<itemizedlist><listitem><para>one <command>ls</command></para></listitem>"
                 "<listitem><para>two <filename>/etc</filename></para></listitem></itemizedlist>\n";
          break;
        case 2:
          out += "<programlisting language=\"c\">int main() { return " + n + "; }</programlisting>\n";
          break;
        default:
          out += "<note><para>See <xref linkend=\"s" + std::to_string(section > 1 ? section - 1 : 1) +
                 "\"/>.</para></note>\n";
      }
      if (section == 5 && item == 2) out += defect + "\n";
    }
    out += "</section>\n";
  }
  return out + "</chapter>\n";
}

// The first message of a refused document names the node jing's first
// message names, at the same position: the defects above in every valid
// document, and in a long chapter, against docbookxi.rng (after an error
// the validation keeps every alternative open, so a name the grammar
// allows elsewhere is not reported). Kept differences, with their reason:
// - names are compared by their local part: jing writes an element's name
//   as the document does ("x:y"), the library its local name;
// - text where none may stand: jing reports it where the next event comes,
//   naming what it expected, the library names the element holding the
//   text, at that element (stray-text is not compared);
// - jing checks IDs and references as it reads, so its first message may
//   be about an ID before a later structural error; the library checks
//   them once the structure is valid (such files are not compared).
TEST_F(DocbookJing, FirstMessageAsJings) {
  const std::string schema = "/usr/share/xml/docbook/schema/rng/5.0/docbookxi.rng";
  if (!fs::exists(schema)) GTEST_SKIP() << "docbook5-xml has no docbookxi.rng";
  std::vector<std::string> paths;
  for (const Body &body : kBodies) {
    const std::string text = document_text(body);
    for (const Defect &defect : kDefects) {
      std::string broken = with_defect(text, defect);
      if (!broken.empty()) paths.push_back(write(std::string(body.name) + "." + defect.name + ".xml", broken));
    }
  }
  const char *const chapter_defects[] = {"<bogus>x</bogus>", "<para badattr=\"1\">x</para>",
                                         "<para>x<title>late</title></para>", "<title>again</title>",
                                         "<para xml:id=\"p52\">taken</para>"};
  int chapter = 0;
  for (const char *defect : chapter_defects)
    paths.push_back(write("chapter-" + std::to_string(++chapter) + ".xml", long_chapter(defect)));
  const std::map<std::string, FirstMessage> jing = jing_first_messages(schema, paths);
  ASSERT_FALSE(jing.empty());
  int status = 99;
  std::unique_ptr<QuorvelRng, RngFree> rng(quorvel_rng_parse_file(schema.c_str(), &status));
  ASSERT_TRUE(rng) << quorvel_last_error();
  size_t compared = 0;
  for (const std::string &path : paths) {
    auto found = jing.find(path);
    if (found == jing.end()) continue;  // valid for jing: the verdict test compares those
    if (path.find("stray-text") != std::string::npos || found->second.about_ids) continue;
    QuorvelDocument *doc = quorvel_parse_file(path.c_str(), nullptr);
    ASSERT_NE(doc, nullptr) << path;
    EXPECT_EQ(quorvel_rng_validate(rng.get(), doc), 0) << path;
    quorvel_document_free(doc);
    const char *summary = quorvel_rng_error(rng.get());
    const FirstMessage ours = first_of(summary != nullptr ? summary : "");
    EXPECT_EQ(ours.position, found->second.position) << path << "\n" << (summary ? summary : "");
    EXPECT_EQ(ours.name, found->second.name) << path << "\n" << (summary ? summary : "");
    ++compared;
  }
  EXPECT_GE(compared, paths.size() / 2);
}

}  // namespace
