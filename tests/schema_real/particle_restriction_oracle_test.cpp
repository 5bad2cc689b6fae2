// Complex types derived by restriction, generated: a base content model of
// nested sequences and choices over a few elements and wildcards, and a
// derived one made from it by narrowing or widening occurrence ranges,
// renaming, dropping and reordering members, changing a group's kind or
// putting an element for a wildcard. Each schema is compiled here and by
// python3-xmlschema (XSD 1.0), run as a subprocess on the same texts.
//
// Compared are the cases both answer by the restriction rules alone:
// schemas either side rejects for another reason (unique particle
// attribution above all) are left out. The generator keeps every group at
// two members or more, no particle at maxOccurs="0" and no group occurring
// once inside a group of its kind: xmlschema keeps such pointless groups
// and absent particles, which the recommendation takes out.
//
// Kept difference: xmlschema does not check MapAndSum's occurrence clause
// (a sequence restricting a choice may occur only as often, counted by its
// members, as the choice may), so it accepts a sequence (a, b) for a choice
// (a | b) occurring once. Those cases are counted, not compared.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "quorvel.h"
#include "support/seeded_rng.h"

namespace {

struct Node {
  std::string kind;  // "element", "any", "sequence", "choice"
  std::string name;  // element name or wildcard namespace
  int min = 1;
  int max = 1;  // -1 unbounded
  std::vector<Node> members;
};

const char *const kNames[] = {"a", "b", "c", "d"};
const char *const kNamespaces[] = {"##any", "##other", "##targetNamespace", "##local"};

void occurrence(qv_test::Rng &rng, Node *n) {
  const int mins[] = {0, 1, 1, 2};
  n->min = rng.pick(mins);
  const int maxes[] = {n->min, n->min + 1, -1, n->min > 1 ? n->min : 1};
  n->max = n->min == 0 ? (rng.below(3) == 0 ? -1 : static_cast<int>(1 + rng.below(2))) : rng.pick(maxes);
}

Node generate(qv_test::Rng &rng, int depth) {
  Node n;
  size_t k = rng.below(100);
  if (depth >= 2 || k < 55) {
    n.kind = "element";
    n.name = rng.pick(kNames);
    occurrence(rng, &n);
  } else if (k < 62) {
    n.kind = "any";
    n.name = rng.pick(kNamespaces);
    occurrence(rng, &n);
  } else {
    n.kind = rng.below(2) ? "sequence" : "choice";
    const int ranges[][2] = {{1, 1}, {1, 1}, {0, 1}, {1, -1}, {0, -1}};
    const auto &r = rng.pick(ranges);
    n.min = r[0];
    n.max = r[1];
    for (size_t i = 0, count = 2 + rng.below(2); i < count; ++i) n.members.push_back(generate(rng, depth + 1));
  }
  return n;
}

Node mutate(qv_test::Rng &rng, Node n) {
  size_t r = rng.below(100);
  if (n.kind == "element" || n.kind == "any") {
    const int mins[] = {0, 1, 2};
    const int maxes[] = {1, 2, -1};
    if (r < 30) n.min = rng.pick(mins);
    else if (r < 50) n.max = rng.pick(maxes);
    else if (r < 60 && n.kind == "element") n.name = rng.pick(kNames);
    else if (r < 70 && n.kind == "any") n = Node{"element", rng.pick(kNames), 1, 1, {}};
    if (n.max != -1 && n.max < n.min) n.max = n.min;
    return n;
  }
  for (Node &m : n.members)
    if (rng.below(2)) m = mutate(rng, m);
  if (r < 20 && n.members.size() > 2) {
    n.members.erase(n.members.begin() + static_cast<long>(rng.below(n.members.size())));
  } else if (r < 30) {
    std::swap(n.members.front(), n.members.back());
  } else if (r < 40) {
    n.kind = rng.below(2) ? "sequence" : "choice";
  }
  return n;
}

std::string occurs(const Node &n) {
  std::string s;
  if (n.min != 1) s += " minOccurs='" + std::to_string(n.min) + "'";
  if (n.max != 1) s += " maxOccurs='" + (n.max < 0 ? std::string("unbounded") : std::to_string(n.max)) + "'";
  return s;
}

std::string render(const Node &n) {
  if (n.kind == "element") return "<xs:element name='" + n.name + "'" + occurs(n) + "/>";
  if (n.kind == "any") return "<xs:any namespace='" + n.name + "' processContents='lax'" + occurs(n) + "/>";
  std::string s = "<xs:" + n.kind + occurs(n) + ">";
  for (const Node &m : n.members) s += render(m);
  return s + "</xs:" + n.kind + ">";
}

// A group of the kind of its parent occurs optionally, so that it is not
// pointless.
void keep_groups(Node *n) {
  for (Node &m : n->members) {
    if (m.kind == n->kind && m.min == 1 && m.max == 1) m.min = 0;
    keep_groups(&m);
  }
}

Node as_group(Node n) {
  if (n.kind == "sequence" || n.kind == "choice") return n;
  return Node{"sequence", "", 1, 1, {n, Node{"element", "z", 0, 1, {}}}};
}

struct Case {
  std::string schema;
  int ours;  // 1 accepted, 0 refused by the restriction rules, -1 refused otherwise
  bool map_and_sum;
};

std::vector<Case> generate_cases(uint64_t seed, size_t count) {
  qv_test::Rng rng{seed};
  std::vector<Case> cases;
  for (size_t i = 0; i < count; ++i) {
    Node base = as_group(generate(rng, 0));
    keep_groups(&base);
    Node derived = rng.below(5) ? as_group(mutate(rng, base)) : base;
    keep_groups(&derived);
    std::string text =
        "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:t' xmlns:t='urn:t'>"
        "<xs:complexType name='B'>" +
        render(base) +
        "</xs:complexType><xs:complexType name='R'><xs:complexContent><xs:restriction base='t:B'>" +
        render(derived) + "</xs:restriction></xs:complexContent></xs:complexType></xs:schema>";
    int status = 0;
    QuorvelXsd *xsd = quorvel_xsd_compile(text.data(), text.size(), &status);
    std::string message = xsd && quorvel_xsd_error(xsd) ? quorvel_xsd_error(xsd) : "";
    quorvel_xsd_free(xsd);
    int ours = status == QUORVEL_OK ? 1 : message.find("derivation-ok-restriction") != std::string::npos ? 0 : -1;
    cases.push_back({text, ours, message.find("rcase-MapAndSum.2") != std::string::npos});
  }
  return cases;
}

// xmlschema's verdicts: '1' accepted, '0' refused by a restriction rule,
// '-' refused otherwise; empty when it cannot run.
std::string xmlschema_verdicts(const std::vector<Case> &cases) {
  char path[] = "/tmp/quorvel_restriction_cases_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return {};
  close(fd);
  {
    std::ofstream out(path, std::ios::binary);
    for (const Case &c : cases) out << c.schema << '\n';
  }
  const std::string command = std::string("/usr/bin/python3 -c '") +
                              "import sys, xmlschema\n"
                              "for line in open(sys.argv[1]):\n"
                              "    try:\n"
                              "        xmlschema.XMLSchema10(line.strip()); print(1)\n"
                              "    except Exception as e:\n"
                              "        print(0 if \"restriction\" in str(e).split(\"Schema:\")[0] else \"-\")\n"
                              "' " + path + " 2>/dev/null";
  std::string verdicts;
  if (FILE *pipe = popen(command.c_str(), "r")) {
    int c;
    while ((c = std::fgetc(pipe)) != EOF)
      if (c == '0' || c == '1' || c == '-') verdicts.push_back(static_cast<char>(c));
    pclose(pipe);
  }
  std::remove(path);
  return verdicts;
}

TEST(ParticleRestrictionOracle, VerdictsMatchXmlschema) {
  if (system("/usr/bin/python3 -c 'import xmlschema' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-xmlschema is not installed";
  const std::vector<Case> cases = generate_cases(20261214, 600);
  const std::string expected = xmlschema_verdicts(cases);
  ASSERT_EQ(expected.size(), cases.size()) << "python3-xmlschema did not answer for every case";
  int compared = 0, accepted = 0, refused = 0, kept = 0, reported = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case &c = cases[i];
    if (expected[i] == '-' || c.ours < 0) continue;
    int theirs = expected[i] - '0';
    if (c.map_and_sum && theirs == 1) {
      ++kept;
      continue;
    }
    ++compared;
    (c.ours ? accepted : refused) += 1;
    if (theirs != c.ours && ++reported <= 10) ADD_FAILURE() << "xmlschema says " << theirs << " on\n" << c.schema;
  }
  // The material must exercise both verdicts.
  EXPECT_GT(accepted, 150) << compared;
  EXPECT_GT(refused, 120) << compared;
  EXPECT_GT(compared, 350);
  EXPECT_LT(kept, 20);
  std::printf("compared %d (%d accepted, %d refused), %d kept differences\n", compared, accepted, refused, kept);
}

}  // namespace
