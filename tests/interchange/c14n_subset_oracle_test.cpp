// Canonical XML of XPath-selected document subsets on generated documents,
// with libxml2 (its XPath and its canonicalizer over the same text) as the
// oracle: inclusive and exclusive, with and without comments.
//
// Kept differences:
// - libxml2 writes a line feed around a comment or instruction whose parent
//   element is left out, as around those beside the document element;
//   Canonical XML 1.0 writes them only for children of the root node. Line
//   feeds are dropped from both sides before comparing (the generated
//   documents hold none elsewhere).
// - An element whose parent is left out takes the xml:* attributes of its
//   ancestors except those it carries itself "whether or not they are in
//   the node-set" (Canonical XML 1.0 §2.4); libxml2 lets only those the
//   subset holds hide the ancestors'. No selection here leaves out an
//   attribute of an element it writes.
// - libxml2 writes xmlns="" among the namespace nodes of an element the
//   subset leaves out; Canonical XML 1.0 §2.3 writes it only for an element
//   in the node-set. Selections that leave elements out while keeping their
//   namespace nodes are compared on documents without xmlns=''.
// - Exclusive mode compares only selections that keep each namespace node
//   with its element: where a selection keeps one without the other,
//   libxml2 declares prefixes of attributes whose namespace nodes the
//   selection leaves out, and writes the default namespace node of a left
//   out element only when no element is written. The library follows
//   Exclusive XML Canonicalization: a namespace node is written when the
//   subset holds it and its element visibly uses it.
#include <gtest/gtest.h>
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <random>
#include <string>
#include <vector>

#include "quorvel.h"

namespace {

constexpr const char *kUris[] = {"urn:a", "urn:b", "urn:c"};
constexpr const char *kPrefixes[] = {"a", "b", "c"};

// A document of nested elements whose declarations rebind prefixes and the
// default namespace, with xml:lang and xml:space, plain and prefixed
// attributes, text, comments and instructions.
std::string generated_document(std::mt19937 *random) {
  auto pick = [&](int n) { return static_cast<int>((*random)() % static_cast<unsigned>(n)); };
  std::string text = "<?top x?><!--head--><r xmlns:a='urn:a' xml:lang='en'>";
  std::vector<std::string> open;
  for (int step = 0; step < 40; ++step) {
    const int action = pick(open.size() > 5 ? 3 : 5);
    if (action == 0 && !open.empty()) {
      text += "</" + open.back() + ">";
      open.pop_back();
      continue;
    }
    if (action == 1) {
      text += pick(2) ? "t&amp;" + std::to_string(step) : "<!--c" + std::to_string(step) + "-->";
      continue;
    }
    if (action == 2) {
      text += "<?p " + std::to_string(step) + "?>";
      continue;
    }
    const int prefix = pick(4);  // 3: no prefix
    text += prefix < 3 ? std::string("<") + kPrefixes[prefix] + ":e" : std::string("<e");
    if (prefix < 3 && prefix != 0) text += std::string(" xmlns:") + kPrefixes[prefix] + "='" + kUris[pick(3)] + "'";
    if (pick(3) == 0) text += std::string(" xmlns='") + (pick(3) ? kUris[pick(3)] : "") + "'";
    if (pick(3) == 0) text += pick(2) ? " xml:lang='fr'" : " xml:space='preserve'";
    if (pick(2)) text += " k='" + std::to_string(pick(3)) + "'";
    if (pick(3) == 0) text += " a:z='" + std::to_string(step) + "'";
    const std::string name = prefix < 3 ? std::string(kPrefixes[prefix]) + ":e" : "e";
    switch (pick(3)) {
      case 0: text += "/>"; break;
      case 1: text += ">x</" + name + ">"; break;
      default: text += ">"; open.push_back(name);
    }
  }
  while (!open.empty()) {
    text += "</" + open.back() + ">";
    open.pop_back();
  }
  return text + "</r><?tail?>";
}

// libxml2's canonical form of the selection, or "(error)".
std::string libxml2_canonical(const std::string &text, const char *expression, int exclusive, int comments) {
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "g.xml", nullptr, XML_PARSE_NONET);
  if (!doc) return "(error)";
  std::string out = "(error)";
  xmlXPathContextPtr context = xmlXPathNewContext(doc);
  xmlXPathRegisterNs(context, BAD_CAST "a", BAD_CAST "urn:a");
  xmlXPathObjectPtr selected = xmlXPathEvalExpression(BAD_CAST expression, context);
  if (selected && selected->type == XPATH_NODESET) {
    xmlChar *bytes = nullptr;
    const int n = xmlC14NDocDumpMemory(doc, selected->nodesetval, exclusive ? XML_C14N_EXCLUSIVE_1_0 : XML_C14N_1_0,
                                       nullptr, comments, &bytes);
    if (n >= 0) out.assign(bytes ? reinterpret_cast<const char *>(bytes) : "", static_cast<size_t>(n));
    xmlFree(bytes);
  }
  xmlXPathFreeObject(selected);
  xmlXPathFreeContext(context);
  xmlFreeDoc(doc);
  return out;
}

std::string quorvel_canonical(const std::string &text, const char *expression, int exclusive, int comments) {
  QuorvelDocument *doc = quorvel_parse_string(text.data(), text.size(), nullptr);
  if (!doc) return "(error)";
  const char *pairs[] = {"a", "urn:a"};
  QuorvelXPathNamespaceSet *ns = quorvel_xpath_ns_set_new_from_pairs(pairs, 1);
  char *out = quorvel_c14n_canonicalize_xpath(doc, expression, ns, exclusive, nullptr, comments);
  quorvel_xpath_ns_set_free(ns);
  quorvel_document_free(doc);
  std::string result = out ? out : "(error)";
  quorvel_free_string(out);
  return result;
}

TEST(CanonicalSubsetOracle, GeneratedDocumentsAgreeWithLibxml2) {
  // The first two keep namespace nodes with their elements.
  const char *const selections[] = {
      "(//. | //@* | //namespace::*)[ancestor-or-self::*[@k = '1']]",
      "(//. | //@* | //namespace::*)[not(ancestor-or-self::*[@k = '2'])]",
      "(//. | //@* | //namespace::*)[not(self::comment()) and not(self::a:e)]",
      "//* | //@* | //text()",
      "//text() | //comment() | //processing-instruction()",
      "(//. | //@* | //namespace::*)[self::* or self::text() or name() = 'a' or name() = '']",
  };
  std::mt19937 random(84);
  int compared = 0;
  auto without_line_feeds = [](std::string text) {
    std::erase(text, '\n');
    return text;
  };
  for (int round = 0; round < 60; ++round) {
    const std::string text = generated_document(&random);
    for (const char *selection : selections) {
      for (int exclusive : {0, 1}) {
        const bool whole_elements = selection == selections[0] || selection == selections[1];
        if (exclusive && !whole_elements) continue;
        if (!whole_elements && text.find("xmlns=''") != std::string::npos) continue;
        for (int comments : {0, 1}) {
          const std::string expected = libxml2_canonical(text, selection, exclusive, comments);
          if (expected == "(error)") continue;
          ++compared;
          EXPECT_EQ(without_line_feeds(quorvel_canonical(text, selection, exclusive, comments)),
                    without_line_feeds(expected))
              << text << "\n" << selection << " exclusive " << exclusive << " comments " << comments;
        }
      }
    }
  }
  EXPECT_GT(compared, 400);
}

}  // namespace
