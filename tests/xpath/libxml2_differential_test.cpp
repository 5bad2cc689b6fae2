// Generated XPath 1.0 expressions over small documents, evaluated by this
// library's tree-walker and virtual machine, through its public entries
// (the default ones and version 1), and by libxml2: all must give
// the same kind of value and the same value (node sets by count and by each
// node's kind, name and string value, in order). The generator has a fixed
// seed, so a difference found once is found on every run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "eval_fixture.h"
#include "xpath/vm/bytecode_format.h"
#include "xpath/index/join_index.h"
#include "xpath/values/number_text.h"

#include "libxml2_oracle.h"

// g++ 12 warns falsely about overlapping copies in string concatenation.
#pragma GCC diagnostic ignored "-Wrestrict"

namespace {

#if QUORVEL_HAVE_LIBXML2

using xporacle::Oracle;
using xporacle::own_answer;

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

// The library's public entries that take an expression text, each at the
// document node.
struct PublicEntry {
  const char *name;
  QuorvelXPathResult *(*run)(QuorvelDocument *doc, const char *expression);
};
QuorvelXPathResult *run_compiled(QuorvelDocument *doc, const char *expression) {
  QuorvelXPathCompiled *compiled = quorvel_xpath_compile(expression);
  QuorvelXPathResult *result = quorvel_xpath_compiled_eval(compiled, doc, nullptr);
  quorvel_xpath_compiled_free(compiled);
  return result;
}
const PublicEntry kPublicEntries[] = {
    {"quorvel_xpath_eval", [](QuorvelDocument *doc, const char *expression) {
       return quorvel_xpath_eval(doc, nullptr, expression);
     }},
    {"quorvel_xpath_eval_versioned(1)", [](QuorvelDocument *doc, const char *expression) {
       return quorvel_xpath_eval_versioned(doc, nullptr, expression, 1, nullptr);
     }},
    {"quorvel_xpath_eval_ns", [](QuorvelDocument *doc, const char *expression) {
       return quorvel_xpath_eval_ns(doc, nullptr, expression, nullptr);
     }},
    {"quorvel_xpath_eval_ns_versioned(3)", [](QuorvelDocument *doc, const char *expression) {
       return quorvel_xpath_eval_ns_versioned(doc, nullptr, expression, nullptr, 3, nullptr);
     }},
    {"quorvel_xpath_compiled_eval", run_compiled},
};

TEST(LibXml2Differential, GeneratedExpressionsAgree) {
  Generator generator(0x5eed47);
  int compared = 0, machine_runs = 0, public_runs = 0;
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
      // libxml2 answers as XPath 1.0 does, so numbers become text in the
      // XPath 1.0 form ("Infinity", never "INF") on both sides.
      evaltest::Evaluator walker(doc.get());
      xpath_context_set_language(&walker.ctx, kXPathLanguage10);
      xptest::ResultPtr walked = walker.run(expression);
      std::string got = own_answer(walked.get());
      if (got != want && !kept_difference(expression))
        differences.push_back(expression + "\n  libxml2:     " + want + "\n  tree-walker: " + got);
      // The public entries: the default ones answer an XPath 1.0 expression
      // as XPath 1.0 does, exactly as version 1 does.
      for (const PublicEntry &entry : kPublicEntries) {
        xptest::ResultPtr answered(entry.run(doc.get(), expression.c_str()));
        std::string text = own_answer(answered.get());
        if (text != want && !kept_difference(expression))
          differences.push_back(expression + "\n  libxml2: " + want + "\n  " + entry.name + ": " + text);
        ++public_runs;
      }
      evaltest::TreePtr tree = evaltest::parse_expr(expression);
      std::unique_ptr<XPathProgram, ProgramFree> program(tree ? quorvel_xpath_compile_ast(tree.get()) : nullptr);
      if (program == nullptr) continue;
      evaltest::Evaluator vm(doc.get());
      xpath_context_set_language(&vm.ctx, kXPathLanguage10);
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
  EXPECT_EQ(public_runs, compared * static_cast<int>(std::size(kPublicEntries)));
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
