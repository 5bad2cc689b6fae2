// Runs tree-construction cases in the html5lib ".dat" format: blocks of
// "#data", "#errors" (ignored) and "#document" sections, whole documents
// with scripting off ("#document-fragment" and "#script-on" cases are
// skipped). Files whose name ends in "-html4.dat" run through the HTML4
// entry point, all others through the HTML5 one. The folder is the
// project's own tests/data/html_tree, or the one named by the environment
// variable QUORVEL_HTML_DAT_DIR (the html5lib tree-construction files can
// be run that way). The test prints how many cases built their tree, and
// lists the cases this parser knowingly builds otherwise, with the reason.
#include <gtest/gtest.h>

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
  bool skipped = false;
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
      if (section == "document-fragment" || section == "script-on") c.skipped = true;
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

constexpr KnownDifference kKnownDifferences[] = {
    {[](const DatCase &c) { return c.data.find('\r') != std::string::npos; },
     "carriage returns are kept as they come; the standard's input stream turns CR and CR LF into LF"},
};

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
  int run = 0, matched = 0, skipped = 0;
  std::vector<std::string> known;
  for (const auto &path : files) {
    std::string name = path.filename().string();
    bool html5 = !ends_with(name, "-html4.dat");
    for (const DatCase &c : read_cases(path)) {
      if (c.skipped) {
        ++skipped;
        continue;
      }
      if (std::string_view reason = known_difference(c); !reason.empty()) {
        known.push_back(name + ":" + std::to_string(c.line) + ": " + std::string(reason));
        continue;
      }
      ++run;
      std::string built = qvtest::html_parse_dump(c.data, html5);
      EXPECT_EQ(built, c.document) << name << ":" << c.line << " data: " << c.data;
      if (built == c.document) ++matched;
    }
  }
  std::cout << "html tree cases of " << folder.string() << ": " << matched << " of " << run
            << " built their tree; " << known.size() << " built otherwise on purpose; " << skipped
            << " fragment or scripting cases not run\n";
  for (const std::string &line : known) std::cout << "  built otherwise on purpose: " << line << "\n";
  EXPECT_GT(run, 0);
}

}  // namespace
