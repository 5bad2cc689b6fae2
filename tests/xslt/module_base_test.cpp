// Stylesheets compiled from files resolve what their modules name against
// the module that names it, whatever the working directory: imports and
// includes, external parameter entities, document() with a relative URI
// and document('').
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "transform_run.h"
#include "xslt_fixture.h"

namespace {

constexpr const char *kOpen =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">";
constexpr const char *kClose = "</xsl:stylesheet>";

// A tree of files under a new temporary folder, removed afterwards; the
// working directory is a sibling folder, so nothing resolves against it.
class ModuleTree : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quorvel-modules-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_dir_ = cwd;
    mkdir_p("elsewhere");
    ASSERT_EQ(chdir((root_ + "/elsewhere").c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(old_dir_.c_str()), 0);
    for (auto it = files_.rbegin(); it != files_.rend(); ++it) std::remove(it->c_str());
    for (auto it = dirs_.rbegin(); it != dirs_.rend(); ++it) rmdir(it->c_str());
    rmdir(root_.c_str());
  }
  void mkdir_p(const std::string &relative) {
    std::string path = root_ + "/" + relative;
    if (mkdir(path.c_str(), 0755) == 0) dirs_.push_back(path);
  }
  std::string write(const std::string &relative, const std::string &text) {
    std::string path = root_ + "/" + relative;
    std::ofstream(path) << text;
    files_.push_back(path);
    return path;
  }
  // Compiles the file and applies it to the source; the whole serialized
  // result, or a marker saying what failed (with the last error).
  std::string result(const std::string &path, const std::string &source = "<r/>") {
    xslttest::XsltPtr xslt(quorvel_xslt_parse_file(path.c_str()));
    if (!xslt) return std::string("<no stylesheet: ") + quorvel_last_error() + ">";
    xslttest::DocumentPtr doc = xslttest::parse_document(source);
    char *text = quorvel_xslt_apply_string(xslt.get(), doc.get());
    if (!text) return std::string("<null: ") + quorvel_last_error() + ">";
    std::string result(text);
    quorvel_free_string(text);
    return result;
  }
  // The same, reduced to the result's <out> content.
  std::string run(const std::string &path, const std::string &source = "<r/>") {
    return xslttest::out_text(result(path, source));
  }
  std::string root_;
  std::string old_dir_;
  std::vector<std::string> files_;
  std::vector<std::string> dirs_;
};

TEST_F(ModuleTree, ImportsAndIncludesResolveAgainstTheModuleThatNamesThem) {
  mkdir_p("main");
  mkdir_p("common");
  write("common/inner.xsl", std::string(kOpen) + "<xsl:template name=\"inner\">I</xsl:template>" + kClose);
  write("common/c.xsl", std::string(kOpen) + "<xsl:include href=\"inner.xsl\"/>" +
                            "<xsl:template name=\"c\">C<xsl:call-template name=\"inner\"/></xsl:template>" + kClose);
  write("main/low.xsl", std::string(kOpen) + "<xsl:template name=\"low\">L</xsl:template>" + kClose);
  std::string main = write("main/main.xsl", std::string(kOpen) + "<xsl:import href=\"low.xsl\"/>" +
                                                "<xsl:include href=\"../common/c.xsl\"/>" +
                                                "<xsl:template match=\"/\"><out><xsl:call-template name=\"c\"/>"
                                                "<xsl:call-template name=\"low\"/></out></xsl:template>" +
                                                kClose);
  EXPECT_EQ(run(main), "CIL");
  // A relative path to the main file works from any folder too.
  ASSERT_EQ(chdir(root_.c_str()), 0);
  EXPECT_EQ(run("main/main.xsl"), "CIL");
}

TEST_F(ModuleTree, ExternalParameterEntitiesAreReadRelativeToTheModule) {
  mkdir_p("html");
  mkdir_p("common");
  write("common/entities.ent", "<!ENTITY sel \"concat('a', &quot;b&quot;)\">\n<!ENTITY lower \"'abc'\">\n");
  std::string doctype = "<!DOCTYPE xsl:stylesheet [<!ENTITY % common.entities SYSTEM \"../common/entities.ent\">"
                        "%common.entities;]>";
  write("html/mod.xsl", "<?xml version=\"1.0\"?>" + doctype + kOpen +
                            "<xsl:template name=\"m\"><xsl:value-of select=\"translate(&sel;, &lower;, 'ABC')\"/>"
                            "</xsl:template>" + kClose);
  std::string main = write("html/main.xsl", doctype + kOpen + "<xsl:include href=\"mod.xsl\"/>" +
                                                "<xsl:template match=\"/\"><out><xsl:value-of select=\"&sel;\"/>|"
                                                "<xsl:call-template name=\"m\"/></out></xsl:template>" +
                                                kClose);
  EXPECT_EQ(run(main), "ab|AB");
}

TEST_F(ModuleTree, EntitiesWhoseTextIsMarkupStandForThatMarkup) {
  mkdir_p("common");
  mkdir_p("html");
  // As DocBook's &setup-language-variable;: declarations of a template's
  // variables, in an entity declared in an external parameter entity.
  write("common/entities.ent",
        "<!ENTITY vars '<xsl:variable name=\"v\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:value-of select=\"1 + 1\"/></xsl:variable>'>\n<!ENTITY word \"w\">\n");
  std::string main = write(
      "html/main.xsl",
      "<?xml version=\"1.0\"?><!DOCTYPE xsl:stylesheet [<!ENTITY % common SYSTEM \"../common/entities.ent\">"
      "%common;<!ENTITY wrap '<b>&word;&vars;<xsl:value-of select=\"$v\" "
      "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"/></b>'>]>" +
          std::string(kOpen) +
          "<xsl:template match=\"/\"><out a=\"&word;\">&vars;<xsl:value-of select=\"$v\"/>|&wrap;|"
          "<!-- &vars; --><![CDATA[&vars;]]></out></xsl:template>" +
          kClose);
  EXPECT_EQ(result(main), "<?xml version=\"1.0\"?>\n<out a=\"w\">2|<b>w2</b>|&amp;vars;</out>");
}

TEST_F(ModuleTree, DocumentResolvesAgainstTheCallingModuleAndTheNodesDocument) {
  mkdir_p("main");
  mkdir_p("common");
  mkdir_p("common/lang");
  write("common/lang/en.xml", "<words><w>hello</w></words>");
  write("common/index.xml", "<index><lang href=\"lang/en.xml\"/></index>");
  write("common/lookup.xsl",
        std::string(kOpen) + "<xsl:param name=\"index\" select=\"document('index.xml')\"/>" +
            "<xsl:param name=\"self\" select=\"document('')\"/>" +
            "<xsl:template name=\"lookup\">"
            "<xsl:value-of select=\"document($index/index/lang/@href)/words/w\"/>,"
            "<xsl:value-of select=\"count($self//xsl:template)\"/>,"
            "<xsl:value-of select=\"count(document('missing.xml'))\"/>,"
            "<xsl:value-of select=\"count(document(/nothing))\"/>"
            "</xsl:template>" +
            kClose);
  std::string main = write("main/main.xsl", std::string(kOpen) + "<xsl:include href=\"../common/lookup.xsl\"/>" +
                                                "<xsl:template match=\"/\"><out><xsl:call-template name=\"lookup\"/>;"
                                                "<xsl:value-of select=\"count(document('')//xsl:template)\"/>"
                                                "</out></xsl:template>" +
                                                kClose);
  // lookup.xsl holds one template, main.xsl one: document('') is the module
  // that makes the call.
  EXPECT_EQ(run(main), "hello,1,0,0;1");
}

// Documents that document() and doc() read have their entities: those
// declared in an external parameter entity, and external parsed entities
// read from their files, relative to the document. An entity that cannot
// be read (its file is missing, or no declaration of it could be read) is
// never the text "&name;": document() gives no node, with a warning naming
// it, and doc() fails.
TEST_F(ModuleTree, DocumentsReadTheirEntitiesFromLocalFiles) {
  mkdir_p("data");
  mkdir_p("data/ent");
  mkdir_p("main");
  write("data/ent/names.ent", "<!ENTITY product \"Quill\">\n<!ENTITY part SYSTEM \"part.xml\">\n");
  write("data/ent/part.xml", "<p>&product; part</p>");
  const std::string doctype =
      "<!DOCTYPE words [<!ENTITY % names SYSTEM \"ent/names.ent\"> %names;"
      "<!ENTITY history SYSTEM \"ent/history.txt\">]>\n";
  write("data/ent/history.txt", "since 1999");
  write("data/words.xml", doctype + "<words><w>&product;</w>&part;<h>&history;</h></words>");
  write("data/missing.xml", doctype + "<words><w>&gone;</w></words>");
  write("data/unread.xml", "<!DOCTYPE words SYSTEM \"nowhere.dtd\">\n<words><w>&ldots;</w></words>");
  write("data/nofile.xml", "<!DOCTYPE words [<!ENTITY lost SYSTEM \"lost.xml\">]><words>&lost;</words>");
  // The same in attribute values and namespace declarations, beside a
  // reference that is read.
  write("data/attribute.xml", doctype + "<words><w n=\"&product;&gone;\">x</w></words>");
  write("data/unread-attribute.xml", "<!DOCTYPE words SYSTEM \"nowhere.dtd\">\n<words a=\"&amp;&ldots;\">x</words>");
  write("data/namespace.xml", doctype + "<words xmlns:q=\"urn:&gone;\">x</words>");
  for (const char *function : {"document", "doc"}) {
    SCOPED_TRACE(function);
    const std::string call = std::string(function) + "('../data/words.xml')";
    std::string open = kOpen;
    if (std::string(function) == "doc") open.replace(open.find("1.0"), 3, "2.0");
    const std::string main = write(std::string("main/") + function + ".xsl",
                 open + "<xsl:template match=\"/\"><out><xsl:value-of select=\"" + call +
                     "/words/w\"/>|<xsl:value-of select=\"" + call + "/words/p\"/>|<xsl:value-of select=\"" + call +
                     "/words/h\"/></out></xsl:template>" + kClose);
    EXPECT_EQ(run(main), "Quill|Quill part|since 1999");
  }
  for (const char *file : {"missing.xml", "unread.xml", "nofile.xml", "attribute.xml", "unread-attribute.xml",
                           "namespace.xml"}) {
    SCOPED_TRACE(file);
    const std::string main =
        write("main/bad.xsl", std::string(kOpen) + "<xsl:template match=\"/\"><out><xsl:value-of select=\"count(document('../data/" +
                                  file + "'))\"/>|<xsl:value-of select=\"document('../data/" + file +
                                  "')\"/></out></xsl:template>" + kClose);
    const std::string got = run(main);
    EXPECT_EQ(got, "0|") << got;
    EXPECT_EQ(got.find("&"), std::string::npos) << got;
  }
  // A value whose references are all read keeps its text.
  write("data/words-attribute.xml", doctype + "<words a=\"&product;&amp;&#38;\">x</words>");
  const std::string attribute_read = write("main/read.xsl", std::string(kOpen) +
                                     "<xsl:template match=\"/\"><out><xsl:value-of select=\"document('../data/words-attribute.xml')"
                                     "/words/@a\"/></out></xsl:template>" + kClose);
  EXPECT_EQ(run(attribute_read), "Quill&amp;&amp;");
}

TEST_F(ModuleTree, OutputDeclarationsMergeByImportPrecedence) {
  // low < mid < main in import precedence; each sets some attributes only.
  write("low.xsl", std::string(kOpen) +
                       "<xsl:output method=\"xml\" encoding=\"ISO-8859-1\" indent=\"no\" "
                       "doctype-system=\"low.dtd\" cdata-section-elements=\"a\"/>" +
                       kClose);
  write("mid.xsl", std::string(kOpen) + "<xsl:import href=\"low.xsl\"/>" +
                       "<xsl:output cdata-section-elements=\"b\" indent=\"no\" doctype-system=\"mid.dtd\"/>" +
                       kClose);
  std::string main = write("main.xsl", std::string(kOpen) + "<xsl:import href=\"mid.xsl\"/>" +
                                           "<xsl:output indent=\"yes\"/><xsl:template match=\"/\">"
                                           "<out><a>&lt;</a><b x=\"1\">&lt;</b><c>&lt;\u00e9</c></out></xsl:template>" +
                                           kClose);
  std::string text = result(main);
  // The imported encoding and method stay, the highest doctype-system wins,
  // both modules' cdata-section-elements hold, the importer's indent holds.
  EXPECT_NE(text.find("encoding=\"ISO-8859-1\""), std::string::npos) << text;
  EXPECT_NE(text.find("<c>&lt;\xe9</c>"), std::string::npos) << text;
  EXPECT_NE(text.find("<!DOCTYPE out SYSTEM \"mid.dtd\">"), std::string::npos) << text;
  // CDATA-section elements are indented like the others.
  EXPECT_NE(text.find("\n  <a><![CDATA[<]]></a>\n  <b x=\"1\"><![CDATA[<]]></b>\n  <c>"), std::string::npos) << text;
}

TEST_F(ModuleTree, OutputOfAnIncludedModulesImportsStaysBelowTheIncluder) {
  // main imports first.xsl, then includes inc.xsl after its own xsl:output;
  // inc.xsl imports second.xsl, which imports third.xsl. The imports of an
  // included module rank as the includer's later imports: below main, above
  // first.xsl, and third.xsl below second.xsl.
  write("first.xsl", std::string(kOpen) +
                         "<xsl:output indent=\"no\" doctype-system=\"first.dtd\" doctype-public=\"-//first\"/>" +
                         kClose);
  write("third.xsl", std::string(kOpen) + "<xsl:output doctype-public=\"-//third\"/>" +
                         kClose);
  write("second.xsl", std::string(kOpen) + "<xsl:import href=\"third.xsl\"/>" +
                          "<xsl:output indent=\"no\" doctype-system=\"second.dtd\"/>" + kClose);
  write("inc.xsl", std::string(kOpen) + "<xsl:import href=\"second.xsl\"/>" + kClose);
  std::string main = write("main.xsl", std::string(kOpen) + "<xsl:import href=\"first.xsl\"/>" +
                                           "<xsl:output indent=\"yes\"/><xsl:include href=\"inc.xsl\"/>"
                                           "<xsl:template match=\"/\"><out><a/></out></xsl:template>" +
                                           kClose);
  std::string text = result(main);
  // main's indent holds over both imported ones; second.xsl's doctype-system
  // and third.xsl's doctype-public hold over first.xsl's.
  EXPECT_NE(text.find("<!DOCTYPE out PUBLIC \"-//third\" \"second.dtd\">"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  <a/>"), std::string::npos) << text;
}

TEST_F(ModuleTree, AModuleThatCannotBeReadIsNamedInTheError) {
  mkdir_p("main");
  std::string main = write("main/main.xsl", std::string(kOpen) + "<xsl:include href=\"nowhere.xsl\"/>" + kClose);
  EXPECT_EQ(quorvel_xslt_parse_file(main.c_str()), nullptr);
  std::string error = quorvel_last_error();
  EXPECT_NE(error.find("xsl:include"), std::string::npos) << error;
  EXPECT_NE(error.find("main/nowhere.xsl"), std::string::npos) << error;
}

}  // namespace
