// Generated XPath 1.0 expressions over small documents, evaluated by this
// library's tree-walker and virtual machine and by libxml2: both must give
// the same kind of value and the same value (node sets by count and by each
// node's kind, name and string value, in order). The generator has a fixed
// seed, so a difference found once is found on every run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "eval_fixture.h"
#include "xpath/bytecode_format.h"
#include "xpath/join_index.h"
#include "xpath/number_text.h"

#if QUORVEL_HAVE_LIBXML2
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#endif

// g++ 12 warns falsely about overlapping copies in string concatenation.
#pragma GCC diagnostic ignored "-Wrestrict"

namespace {

#if QUORVEL_HAVE_LIBXML2

// Documents with a processing instruction and a comment before the root,
// white space between them, mixed content, attributes, nested elements of
// one name, and texts that look like numbers or almost do.
const char *const kDocuments[] = {
    "<?pi lead?>\n<!--head-->\n<r a=\"1\" b=\"x\"><n>7.0</n><n> 3 </n><n>1e2</n><v>-0</v><v>Infinity</v>"
    "<v>0x10</v><a id=\"7\">t<em>one</em>u<a id=\"2\">in<em>two</em></a></a><!--mid--><?pi mid?>"
    "<e b=\"2\" c=\"3.5\">12abc</e><n>+1</n></r>\n<!--tail-->",
    "<!--c0--><?x data?><doc><p>alpha <b>bold</b> tail</p><p n=\"2\"><b>1</b><b>2</b><i/></p>"
    "<list><item v=\"10\">10</item><item v=\"2.5\">2.5</item><item v=\"x\"> 4 </item></list></doc>",
    "<?pi first?><r><a><a><a b=\"1\">deep</a></a>mid</a><em/><e>5</e><e>05</e><e>5.0</e><v>NaN</v></r>",
};

// A small deterministic generator (no library distribution, whose results
// may change between standard libraries).
class Generator {
 public:
  explicit Generator(uint64_t seed) : state_(seed) {}
  uint32_t below(uint32_t n) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>((state_ >> 33) % n);
  }
  template <size_t N>
  const char *pick(const char *const (&choices)[N]) {
    return choices[below(N)];
  }

  std::string expression(int depth = 0) {
    switch (below(depth > 2 ? 3 : 9)) {
      case 0:
      case 1: return path(depth);
      case 2: return function(depth);
      case 3: return path(depth) + " | " + path(depth);
      case 4: return comparison(depth);
      case 5: return arithmetic(depth);
      case 6: return literal();
      case 7: return "(" + path(depth) + ")[" + std::to_string(below(3) + 1) + "]";
      default: return function(depth);
    }
  }

 private:
  std::string literal() {
    static const char *const kLiterals[] = {"'7.0'", "' 3 '", "'1e2'",  "'-0'", "'Infinity'", "'0x10'", "'+1'",
                                            "'12abc'", "'x'",  "''",     "'5'",  "0",          "1",      "2.5",
                                            "-3",    "(0 div 0)", "(1 div 0)", "true()", "false()", "'.5'", "'5.'"};
    return pick(kLiterals);
  }

  std::string step(int depth) {
    static const char *const kAxes[] = {"child::",     "descendant::",        "descendant-or-self::", "parent::",
                                        "ancestor::",  "ancestor-or-self::",  "following::",          "preceding::",
                                        "following-sibling::", "preceding-sibling::", "self::", "attribute::", "",
                                        "", "@"};
    static const char *const kTests[] = {"*",    "a",      "n",      "v",  "e",  "em", "r",  "p", "b", "item",
                                         "node()", "text()", "comment()", "processing-instruction()",
                                         "processing-instruction('pi')", "id", "c"};
    if (below(10) == 0) return below(2) == 0 ? "." : "..";
    std::string out = std::string(pick(kAxes)) + pick(kTests);
    if (below(3) == 0) out += predicate(depth);
    return out;
  }

  std::string predicate(int depth) {
    static const char *const kPredicates[] = {"[1]", "[2]", "[last()]", "[position() > 1]", "[@id]", "[@b = '2']",
                                              "[. = 7]", "[. > 2]", "[text()]", "[name() = 'a']", "[not(*)]",
                                              "[. = '5']", "[@v > 3]", "[last() - 1]", "[n = 7]", "[e != 5]"};
    if (depth < 2 && below(4) == 0) return "[" + comparison(depth + 1) + "]";
    return pick(kPredicates);
  }

  std::string path(int depth) {
    static const char *const kStarts[] = {"/", "//", "", "", "/descendant::"};
    std::string out = pick(kStarts);
    if (out == "/descendant::") out = "/descendant::node()/";
    int steps = static_cast<int>(below(3)) + 1;
    if (out == "/" && below(8) == 0) return "/";
    for (int i = 0; i < steps; ++i) {
      if (i > 0) out += below(4) == 0 ? "//" : "/";
      out += step(depth);
    }
    return out;
  }

  std::string comparison(int depth) {
    static const char *const kOps[] = {" = ", " != ", " < ", " <= ", " > ", " >= "};
    std::string left = below(2) == 0 ? path(depth + 1) : operand(depth);
    std::string right = below(3) == 0 ? path(depth + 1) : operand(depth);
    return left + pick(kOps) + right;
  }

  std::string operand(int depth) { return below(3) == 0 ? function(depth + 1) : literal(); }

  std::string arithmetic(int depth) {
    static const char *const kOps[] = {" + ", " - ", " * ", " div ", " mod "};
    std::string out = operand(depth) + pick(kOps) + (below(2) == 0 ? path(depth + 1) : operand(depth));
    return below(5) == 0 ? "-(" + out + ")" : out;
  }

  std::string function(int depth) {
    std::string p = path(depth + 1);
    switch (below(20)) {
      case 0: return "count(" + p + ")";
      case 1: return "string(" + p + ")";
      case 2: return "number(" + p + ")";
      case 3: return "sum(" + p + ")";
      case 4: return "boolean(" + p + ")";
      case 5: return "name(" + p + ")";
      case 6: return "local-name(" + p + ")";
      case 7: return "string-length(" + p + ")";
      case 8: return "normalize-space(" + p + ")";
      case 9: return "concat(" + p + ", '-', " + literal() + ")";
      case 10: return "contains(" + p + ", 'e')";
      case 11: return "starts-with(" + p + ", " + literal() + ")";
      case 12: return "substring(" + p + ", 2, 3)";
      case 13: return "translate(" + p + ", 'abe', 'ABE')";
      case 14: return "not(" + p + ")";
      case 15: return "floor(" + p + ")";
      case 16: return "round(number(" + literal() + "))";
      case 17: return "number(" + literal() + ")";
      case 18: return "ceiling(" + p + ")";
      default: return "boolean(" + literal() + ")";
    }
  }

  uint64_t state_;
};

// An answer reduced to comparable text: the kind, then the value.
std::string number_text(double value) {
  if (std::isnan(value)) return "NaN";
  char *text = xpath_number_to_string(value);
  std::string out = text != nullptr ? text : "<null>";
  std::free(text);
  return out;
}

std::string oracle_node(xmlNodePtr node) {
  std::string kind, name;
  switch (node->type) {
    case XML_ELEMENT_NODE: kind = "element"; name = reinterpret_cast<const char *>(node->name); break;
    case XML_ATTRIBUTE_NODE: kind = "attribute"; name = reinterpret_cast<const char *>(node->name); break;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE: kind = "text"; break;
    case XML_COMMENT_NODE: kind = "comment"; break;
    case XML_PI_NODE: kind = "pi"; name = reinterpret_cast<const char *>(node->name); break;
    case XML_DOCUMENT_NODE: kind = "document"; break;
    case XML_NAMESPACE_DECL: {
      auto *ns = reinterpret_cast<xmlNsPtr>(node);
      kind = "namespace";
      name = ns->prefix != nullptr ? reinterpret_cast<const char *>(ns->prefix) : "";
      return kind + ":" + name + "=" + reinterpret_cast<const char *>(ns->href);
    }
    default: kind = "other"; break;
  }
  xmlChar *value = xmlXPathCastNodeToString(node);
  std::string out = kind + ":" + name + "=" + (value != nullptr ? reinterpret_cast<const char *>(value) : "");
  xmlFree(value);
  return out;
}

std::string oracle_answer(xmlXPathObjectPtr r) {
  switch (r->type) {
    case XPATH_NODESET: {
      std::string out = "set";
      int count = r->nodesetval != nullptr ? r->nodesetval->nodeNr : 0;
      out += "(" + std::to_string(count) + ")";
      for (int i = 0; i < count; ++i) out += " " + oracle_node(r->nodesetval->nodeTab[i]);
      return out;
    }
    case XPATH_BOOLEAN: return std::string("boolean:") + (r->boolval ? "true" : "false");
    case XPATH_NUMBER: return "number:" + number_text(r->floatval);
    case XPATH_STRING: return std::string("string:") + reinterpret_cast<const char *>(r->stringval);
    default: return "other";
  }
}

std::string own_node(QuorvelNode *node) {
  std::string kind, name;
  switch (node->kind) {
    case QUORVEL_NODE_ELEMENT: kind = "element"; name = quorvel_element_name(quorvel_node_as_element(node)); break;
    case QUORVEL_NODE_ATTRIBUTE: kind = "attribute"; name = as_attribute_node(node)->name; break;
    case QUORVEL_NODE_TEXT:
    case QUORVEL_NODE_CDATA: kind = "text"; break;
    case QUORVEL_NODE_COMMENT: kind = "comment"; break;
    case QUORVEL_NODE_PI: kind = "pi"; name = reinterpret_cast<QuorvelPiRecord *>(node)->target; break;
    case QUORVEL_NODE_DOCUMENT: kind = "document"; break;
    case QUORVEL_NODE_NAMESPACE: {
      const char *prefix = as_namespace_node(node)->prefix;
      return std::string("namespace:") + (prefix != nullptr ? prefix : "") + "=" + as_namespace_node(node)->uri;
    }
    default: kind = "other"; break;
  }
  return kind + ":" + name + "=" + xptest::take(get_node_text(node));
}

std::string own_answer(const QuorvelXPathResult *r) {
  if (r == nullptr) return "<null>";
  switch (r->kind) {
    case QUORVEL_XPATH_NODESET: {
      const XPathNodeArray *set = r->value.nodes;
      uint64_t count = set != nullptr ? set->count : 0;
      std::string out = "set(" + std::to_string(count) + ")";
      for (uint64_t i = 0; i < count; ++i) out += " " + own_node(set->items[i]);
      return out;
    }
    case QUORVEL_XPATH_BOOLEAN: return std::string("boolean:") + (r->value.boolean ? "true" : "false");
    case QUORVEL_XPATH_NUMBER: return "number:" + number_text(r->value.number);
    case QUORVEL_XPATH_STRING: return std::string("string:") + (r->value.string != nullptr ? r->value.string : "");
    default: return "other";
  }
}

// libxml2's messages about rejected expressions are not wanted here.
void quiet(void *, const char *, ...) {}

// libxml2's copy of a document, with an XPath context, quiet about the
// expressions it rejects.
struct Oracle {
  explicit Oracle(const char *xml)
      : doc(xmlReadMemory(xml, static_cast<int>(std::strlen(xml)), nullptr, nullptr, 0)),
        ctx(doc != nullptr ? xmlXPathNewContext(doc) : nullptr) {
    xmlSetGenericErrorFunc(nullptr, quiet);
    xmlSetStructuredErrorFunc(nullptr, [](void *, xmlErrorPtr) {});
  }
  ~Oracle() {
    if (ctx != nullptr) xmlXPathFreeContext(ctx);
    if (doc != nullptr) xmlFreeDoc(doc);
  }
  Oracle(const Oracle &) = delete;
  Oracle &operator=(const Oracle &) = delete;
  // The answer at the document node as text; false when libxml2 rejects
  // the expression.
  bool answer(const char *expression, std::string *out) {
    ctx->node = reinterpret_cast<xmlNodePtr>(doc);
    xmlXPathObjectPtr r = xmlXPathEvalExpression(reinterpret_cast<const xmlChar *>(expression), ctx);
    if (r == nullptr) return false;
    *out = oracle_answer(r);
    xmlXPathFreeObject(r);
    return true;
  }
  xmlDocPtr doc;
  xmlXPathContextPtr ctx;
};

struct ProgramFree {
  void operator()(XPathProgram *p) const { quorvel_xpath_bytecode_free(p); }
};

// Differences kept on purpose: an expression text that contains one of
// these, and why the answers may differ.
struct KeptDifference {
  const char *text;
  const char *reason;
};
const KeptDifference kKept[] = {
    // (none so far)
    {nullptr, nullptr},
};

bool kept_difference(const std::string &expression) {
  for (const KeptDifference &k : kKept)
    if (k.text != nullptr && expression.find(k.text) != std::string::npos) return true;
  return false;
}

TEST(LibXml2Differential, GeneratedExpressionsAgree) {
  Generator generator(0x5eed47);
  int compared = 0, machine_runs = 0;
  std::vector<std::string> differences;
  for (const char *xml : kDocuments) {
    evaltest::DocPtr doc = xptest::parse(xml);
    ASSERT_NE(doc, nullptr) << xml;
    Oracle oracle(xml);
    ASSERT_NE(oracle.ctx, nullptr) << xml;
    for (int i = 0; i < 1500; ++i) {
      std::string expression = generator.expression();
      std::string want;
      if (!oracle.answer(expression.c_str(), &want)) continue;  // libxml2 rejects it (a type error)
      ++compared;
      evaltest::Evaluator walker(doc.get());
      xptest::ResultPtr walked = walker.run(expression);
      std::string got = own_answer(walked.get());
      if (got != want && !kept_difference(expression))
        differences.push_back(expression + "\n  libxml2:     " + want + "\n  tree-walker: " + got);
      evaltest::TreePtr tree = evaltest::parse_expr(expression);
      std::unique_ptr<XPathProgram, ProgramFree> program(tree ? quorvel_xpath_compile_ast(tree.get()) : nullptr);
      if (program == nullptr) continue;
      evaltest::Evaluator vm(doc.get());
      xptest::ResultPtr machine(vm_run(program.get(), &vm.ctx));
      if (machine == nullptr) continue;  // handed over to the tree-walker
      ++machine_runs;
      std::string ran = own_answer(machine.get());
      if (ran != want && !kept_difference(expression))
        differences.push_back(expression + "\n  libxml2: " + want + "\n  machine: " + ran);
    }
  }
  EXPECT_GT(compared, 3000);
  EXPECT_GT(machine_runs, 1000);
  for (size_t i = 0; i < differences.size() && i < 40; ++i) ADD_FAILURE() << differences[i];
  EXPECT_EQ(differences.size(), 0u);
}

// Join-shaped predicates (a relative path compared with a literal or a
// path from the root), each evaluated twice on one tree-walker context:
// the second evaluation is answered from the join table the first one's
// sighting asks for. Both agree with libxml2.
TEST(LibXml2Differential, JoinTablesAgree) {
  static const char *const kJoins[] = {
      "//*[@id = '7']",     "//a[@id = //a/@id]", "//n[. = '1e2']",        "//*[text() = //e]",
      "//*[@b = /r/@b]",    "//item[@v = //item]", "/r/*[em = 'one']",     "//*[@v = '2.5']",
      "//p[b = '1']",       "//*[n = ' 3 ']",     "//e[. = /r/e[2]]",      "//*[* = //b]",
      "//*[v = 'NaN']",     "//b[. = //b]",       "//*[. = //n]",          "/doc/p[b = /doc/p/b]",
      "//*[@b = '2'][2]",   "//a[a/@b = '1']",    "//*[text() = 'mid']",   "//list/item[. = ' 4 ']",
  };
  uint64_t answered_before = xpath_join_answer_counter();
  int compared = 0;
  for (const char *xml : kDocuments) {
    evaltest::DocPtr doc = xptest::parse(xml);
    ASSERT_NE(doc, nullptr) << xml;
    Oracle oracle(xml);
    ASSERT_NE(oracle.ctx, nullptr) << xml;
    for (const char *expression : kJoins) {
      std::string want;
      ASSERT_TRUE(oracle.answer(expression, &want)) << expression;
      evaltest::Evaluator walker(doc.get());
      evaltest::TreePtr tree = evaltest::parse_expr(expression);
      ASSERT_NE(tree, nullptr) << expression;
      for (int run = 0; run < 2; ++run) {
        xptest::ResultPtr got(evaluate_expr(&walker.ctx, tree.get()));
        EXPECT_EQ(own_answer(got.get()), want) << expression << " (evaluation " << run + 1 << ")";
      }
      ++compared;
    }
  }
  EXPECT_EQ(compared, 3 * 20);
  EXPECT_GT(xpath_join_answer_counter(), answered_before);
}

#else

TEST(LibXml2Differential, GeneratedExpressionsAgree) { GTEST_SKIP() << "libxml2 development files are not installed"; }
TEST(LibXml2Differential, JoinTablesAgree) { GTEST_SKIP() << "libxml2 development files are not installed"; }

#endif

}  // namespace
