// Runs tree-construction cases in the html5lib ".dat" format: blocks of
// "#data", "#errors" (ignored) and "#document" sections, whole documents
// with scripting off through quorvel_parse_html_string, "#document-fragment"
// cases (the line after it names the context element) and "#script-on"
// cases through quorvel_parse_html_fragment. Files whose name ends in "-html4.dat" run through the HTML4
// entry point, all others through the HTML5 one. The folder is the
// project's own tests/data/html_tree, or the one named by the environment
// variable QUORVEL_HTML_DAT_DIR (the html5lib tree-construction files can
// be run that way). The test prints how many cases built their tree, and
// lists the cases this parser knowingly builds otherwise, with the reason.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/html_tree_dump.h"

namespace {

struct DatCase {
  std::string data;
  std::string document;
  std::string context;  // the fragment's context element, empty for a whole document
  bool fragment = false;
  bool scripting = false;
  int line = 0;
};

bool ends_with(const std::string &text, const std::string &tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Splits a .dat file into cases. The data of a case is everything between
// its "#data" line and the next section line, without the last newline.
std::vector<DatCase> read_cases(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<DatCase> cases;
  std::string line, section;
  int number = 0;
  while (std::getline(file, line)) {
    ++number;
    if (line == "#data") {
      cases.emplace_back();
      cases.back().line = number;
      section = "data";
      continue;
    }
    if (cases.empty()) continue;
    DatCase &c = cases.back();
    if (!line.empty() && line[0] == '#' && (section != "data" || line == "#errors" || line == "#document" ||
                                            line == "#document-fragment" || line == "#script-on" ||
                                            line == "#script-off" || line == "#new-errors")) {
      section = line.substr(1);
      if (section == "document-fragment") c.fragment = true;
      if (section == "script-on") c.scripting = true;
      continue;
    }
    if (section == "document-fragment" && c.context.empty()) {
      c.context = line;
      continue;
    }
    if (section == "data") {
      c.data += line;
      c.data += '\n';
    } else if (section == "document" && !line.empty()) {
      c.document += line;
      c.document += '\n';
    }
  }
  for (DatCase &c : cases)
    if (!c.data.empty()) c.data.pop_back();
  return cases;
}

// Cases this parser builds otherwise on purpose: they are listed, not
// compared.
struct KnownDifference {
  bool (*applies)(const DatCase &);
  std::string_view reason;
};

// None at present (carriage returns, kept as they came before, now become
// LF as the standard's input stream makes them).
constexpr std::array<KnownDifference, 0> kKnownDifferences{};

std::string_view known_difference(const DatCase &c) {
  for (const KnownDifference &known : kKnownDifferences)
    if (known.applies(c)) return known.reason;
  return {};
}

std::filesystem::path dat_folder() {
  if (const char *named = std::getenv("QUORVEL_HTML_DAT_DIR"); named && *named) return named;
  return std::filesystem::path(QUORVEL_TEST_DATA_DIR) / "html_tree";
}

TEST(HtmlTreeDat, EveryCaseOfTheFolderBuildsItsTree) {
  std::filesystem::path folder = dat_folder();
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  std::vector<std::filesystem::path> files;
  for (const auto &entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".dat") files.push_back(entry.path());
  ASSERT_FALSE(files.empty());
  int run = 0, matched = 0, fragments = 0;
  std::vector<std::string> known;
  for (const auto &path : files) {
    std::string name = path.filename().string();
    bool html5 = !ends_with(name, "-html4.dat");
    for (const DatCase &c : read_cases(path)) {
      if ((c.fragment || c.scripting) && !html5) continue;
      if (std::string_view reason = known_difference(c); !reason.empty()) {
        known.push_back(name + ":" + std::to_string(c.line) + ": " + std::string(reason));
        continue;
      }
      ++run;
      std::string built;
      if (c.fragment || c.scripting) {
        ++fragments;
        built = qvtest::html_fragment_dump(c.data, c.fragment ? c.context.c_str() : nullptr, c.scripting);
      } else {
        built = qvtest::html_parse_dump(c.data, html5);
      }
      EXPECT_EQ(built, c.document) << name << ":" << c.line << " context: " << c.context
                                   << (c.scripting ? " (scripting)" : "") << " data: " << c.data;
      if (built == c.document) ++matched;
    }
  }
  std::cout << "html tree cases of " << folder.string() << ": " << matched << " of " << run
            << " built their tree (" << fragments << " of them fragments or with scripting); " << known.size()
            << " built otherwise on purpose\n";
  for (const std::string &line : known) std::cout << "  built otherwise on purpose: " << line << "\n";
  EXPECT_GT(run, 0);
}

}  // namespace
