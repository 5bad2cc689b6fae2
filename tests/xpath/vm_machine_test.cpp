// The virtual machine and its kernels run directly on compiled programs:
// the machine answers each shape itself (a NULL run would mean it handed
// over), agrees with the tree-walker wherever both follow W3C XPath, keeps
// its own documented answers where they differ, and fails (for the walker
// to answer) where it must.
#include <gtest/gtest.h>

#include <string>

#include "core/records/document.h"
#include "eval_fixture.h"
#include "support/alloc_failure.h"
#include "xpath/vm/bytecode_format.h"
#include "xpath/cache/expression_cache.h"

namespace {

using evaltest::Evaluator;
using evaltest::items;
using evaltest::parse_expr;
using evaltest::text;
using xptest::DocPtr;
using xptest::ResultPtr;

// Deleter for programs the compiler allocated. It lets ProgramPtr release them on early returns
// too, including runs cut short by a failed allocation.
struct ProgramFree {
  void operator()(XPathProgram *p) const { quorvel_xpath_bytecode_free(p); }
};
using ProgramPtr = std::unique_ptr<XPathProgram, ProgramFree>;

// The machine's own answer: NULL when the run did not finish.
ResultPtr machine(XPathEvalContext *ctx, const std::string &expression) {
  // The tree is declared before the program, so it outlives the program and is destroyed last.
  evaltest::TreePtr tree = parse_expr(expression);
  // A parse failure, a compile failure and a run that hands over all come back as NULL. A test
  // that cares which one it was has to look at the context's message.
  if (!tree) return nullptr;
  ProgramPtr program(quorvel_xpath_compile_ast(tree.get()));
  if (!program) return nullptr;
  // Contexts are reused for many expressions, so the old text is cleared first. A message read
  // after this call then cannot be left over from an earlier expression.
  ctx->message[0] = '\0';
  // Runs the bytecode directly, with no fallback to the tree-walker, so a hand-over stays visible
  // as NULL.
  return ResultPtr(vm_run(program.get(), ctx));
}

// The shape of an answer: the items of a node set, else "kind:value".
// Reads the value fields directly, so it allocates nothing through the
// library's hooks (it runs inside allocation-failure loops).
std::string answer(const QuorvelXPathResult *r) {
  // Keeps a run that did not finish apart from one that finished with an empty node set, which
  // prints as an empty string. The tables below depend on that difference.
  if (r == nullptr) return "<null>";
  switch (r->kind) {
    case QUORVEL_XPATH_NODESET: return items(r);
    case QUORVEL_XPATH_BOOLEAN: return r->value.boolean ? "1:true" : "1:false";
    case QUORVEL_XPATH_NUMBER: {
      double n = r->value.number;
      // Whole numbers print without decimals, so a count of five is "2:5". Other values take the
      // six decimals of std::to_string, so 3.5 is "2:3.500000".
      if (n == static_cast<double>(static_cast<long long>(n))) return "2:" + std::to_string(static_cast<long long>(n));
      return "2:" + std::to_string(n);
    }
    // Strings land here, as would a kind not listed above. A NULL string prints like an empty one,
    // as "3:".
    default: return std::string("3:") + (r->value.string != nullptr ? r->value.string : "");
  }
}

// Five items in all: a1, a7, n1 nested inside a7, b1, and one whose id is present but empty. None
// of the prices (12abc, abc, empty) is a number, and the nesting lets one ancestor be reached from
// several nodes. Tests below rely on these counts and on the order of shop's children, so an edit
// here changes their expected answers.
constexpr char kShop[] =
    "<?pi x?><shop><!--c--><item id='a1' kind='x'><name>one</name><price>12abc</price></item>"
    "<item id='a7'><name>seven</name><price>abc</price><item id='n1'><name>inner</name></item></item>"
    "<box><item id='b1' title='A &amp; B'><name>box</name><price/></item><item id='' /></box>"
    "<?pi y?></shop><!--after-->";

TEST(VirtualMachine, AgreesWithTheTreeWalker) {
  DocPtr doc = xptest::parse(kShop);
  ASSERT_NE(doc, nullptr);
  // Walker and machine have separate contexts but share one document, and with it any element
  // index that gets built.
  Evaluator walker(doc.get());
  Evaluator vm(doc.get());
  for (const char *expression : {
           "/shop", "/shop/item", "/shop/*", "//item", "//name", "//*", "//item/name", "//item[@id='a7']/name",
           "//item[@id]", "//item[@kind][@id]", "//item[2]", "//name[1]", "//*[1]", "//*[2]", "//*[@id='b1']",
           "//text()", "//comment()", "//processing-instruction()", "//processing-instruction('y')", "//node()",
           "/descendant::item", "/descendant::*", "/descendant-or-self::name", "shop/item[1]/name",
           "shop//item[@id='n1']", "shop//item[@id]", "shop/item/item", "shop/box/item/@id", "shop/item/@*",
           "//item/..", "//name/../..", "//item/self::item", "//item/self::*", "shop/descendant::*[@id]",
           "shop/descendant-or-self::*[@id='a7']", "shop/item//name", "//box//item[@id]", "count(//item)",
           "count(//name) + 1", "string((//name)[1])", "number('12')", "boolean(//nothing)", "not(//item)",
           "true() and false()", "true() or false()", "-(3) + 5", "7 idiv 2", "-7 idiv 2", "5 mod -3",
           "10 div 4", "concat('a', 'b')", "substring('hello', 2, 3)", "contains('abc', 'b')",
           "'a' = 'a'", "'a' != 'a'", "//item | //name", "(//name)[1]", "//item[@id='']", "position()", "last()",
           "//item[@title='A & B']", "//*[@id='a7']/name", "//item/name[1]", ".//item[@id='a7']/name",
           ".//item[@id]", "descendant::*[@id='b1']", "descendant-or-self::*[@kind]", ".//name", "descendant::item",
           "//item[@id='a7']//name", "//box//*", "//item//item[@id]", "//name/ancestor::item", "//name/ancestor::*",
           "//name/ancestor-or-self::name", "//item/ancestor-or-self::item", "//@id/ancestor::item",
           "//text()/ancestor::item", "//item[@id='n1']/ancestor::item", "//name/ancestor::item[@id]",
           "//comment()/ancestor::*", "//processing-instruction()/ancestor::*", "//price/ancestor::box",
           "count(//name/ancestor::*)", "//box/item/ancestor-or-self::*", "/shop/ancestor::*"}) {
    ResultPtr expected(walker.run(expression));
    ResultPtr got = machine(&vm.ctx, expression);
    // Must be checked before comparing: if both sides failed, both would print "<null>" and the
    // comparison would pass.
    ASSERT_NE(got, nullptr) << expression << ": " << vm.ctx.message;
    EXPECT_EQ(answer(got.get()), answer(expected.get())) << expression;
  }
}

// The ancestor kernel climbs from each item while the document has no
// index, and reads the name's bucket and the subtree intervals once it has
// one: both agree with the tree-walker, on nested names, on items of every
// kind and after an edit drops the index.
TEST(VirtualMachine, AncestorsAgreeWithTheTreeWalkerWithAndWithoutIndex) {
  DocPtr doc = xptest::parse(kShop);
  ASSERT_NE(doc, nullptr);
  // These paths use child steps and avoid `//`, because a `//name` search would build the index
  // and end the climbing phase early.
  const char *const expressions[] = {
      "shop/item/name/ancestor::item",        "shop/item/item/name/ancestor::item",
      "shop/item/name/ancestor-or-self::name", "shop/item/ancestor-or-self::item",
      "shop/item/@id/ancestor::item",          "shop/item/name/text()/ancestor::item",
      "shop/box/item/price/ancestor::box",     "shop/item/item/ancestor::item[@id='a7']",
      "shop/comment()/ancestor::shop",         "shop/item/name/ancestor::nothing",
      "shop/item/name/ancestor::shop",         "shop/item/ancestor::item",
      // Items out of document order, and repeated.
      "reverse(shop/item/name)/ancestor::item", "(shop/box/item/price, shop/item/name, shop/item/name)/ancestor::item",
      "reverse(shop/item/item)/ancestor-or-self::item",
  };
  Evaluator walker(doc.get());
  Evaluator vm(doc.get());
  // Compares both evaluators over the whole list. The phase name goes into the trace, since the
  // same expressions run four times in different index states.
  auto agree = [&](const char *phase) {
    for (const char *expression : expressions) {
      SCOPED_TRACE(std::string(phase) + ": " + expression);
      ResultPtr expected(walker.run(expression));
      ResultPtr got = machine(&vm.ctx, expression);
      ASSERT_NE(got, nullptr) << vm.ctx.message;
      EXPECT_EQ(answer(got.get()), answer(expected.get()));
    }
  };
  ASSERT_EQ(doc->element_index, nullptr);
  agree("climbing");
  // Checked again after the run: neither evaluator may have built an index, or the first phase did
  // not test climbing throughout.
  ASSERT_EQ(doc->element_index, nullptr);
  // A search by name makes the document build its index. It also confirms the five items of kShop.
  EXPECT_EQ(answer(machine(&vm.ctx, "count(//item)").get()), "2:5");
  ASSERT_NE(doc->element_index, nullptr);
  agree("indexed");
  QuorvelElement *shop = quorvel_document_root(doc.get());
  QuorvelElement *item = quorvel_element_create(doc.get(), "item");
  QuorvelElement *name = quorvel_element_create(doc.get(), "name");
  // The name goes into the item before the item goes into the shop. The new pair adds a match to
  // paths such as shop/item/name/ancestor::item, so an answer taken from the old index would
  // differ from the walker's.
  ASSERT_EQ(quorvel_element_append_child(item, quorvel_element_as_node(name)), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_append_child(shop, quorvel_element_as_node(item)), QUORVEL_OK);
  ASSERT_EQ(doc->element_index, nullptr);
  agree("edited, climbing");
  // Builds the index anew, now with six items: the five parsed ones and the appended one.
  EXPECT_EQ(answer(machine(&vm.ctx, "count(//item)").get()), "2:6");
  agree("edited, indexed");
}

// An expression and the text answer() must give for the machine's run, where "<null>" means the
// machine handed over.
struct Own {
  const char *expression;
  const char *answer;
};

TEST(VirtualMachine, GivesItsOwnAnswers) {
  DocPtr doc = xptest::parse(kShop);
  Evaluator vm(doc.get());
  const Own cases[] = {
      // These once gave the root element for `/`, compared texts and numbers
      // of two strings, summed leading numbers and read 12abc as 12; they
      // now follow the XPath 1.0 rules, as the tree-walker does, and the
      // machine hands sum() of other values over to it.
      {"/", "/"},
      {"'1' = '01'", "1:false"},
      {"'NaN' = 'NaN'", "1:true"},
      {"count(1)", "2:1"},
      {"sum(5)", "<null>"},
      // Under the XPath 3.1 rules an empty price is no xs:double (FORG0001):
      // the machine hands the sum over; XPath 1.0 reads it as NaN (below).
      {"sum(//price)", "<null>"},
      {"sum(//name/@nothing)", "<null>"},
      {"7 idiv 2", "2:3"},
      // So is a price compared with a number: the machine hands the
      // comparison over to the tree-walker, which raises the error.
      {"//item[price >= 10]/name", "<null>"},
      {"//item[price = 0]/@id", "<null>"},
      {"//item[price > 100]", "<null>"},
      {"*", "shop"},
  };
  for (const Own &c : cases) {
    ResultPtr got = machine(&vm.ctx, c.expression);
    // NULL is an expected outcome for several rows, so it is compared as text and not asserted
    // against.
    EXPECT_EQ(answer(got.get()), c.answer) << c.expression;
  }
  // The nodes' untyped values are summed as xs:double.
  DocPtr numbers = xptest::parse("<r><v>1</v><v> 2.5 </v></r>");
  // A new evaluator is needed because a context belongs to one document. The spaces around 2.5 do
  // not spoil the cast, so the sum is 1 + 2.5 = 3.5.
  Evaluator typed(numbers.get());
  ResultPtr sum = machine(&typed.ctx, "sum(//v)");
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(answer(sum.get()), "2:3.500000");
  EXPECT_STREQ(sum->type_name, "xs:double");
  // Switches the context of the shop document for the rest of the test, so the checks that follow
  // run under the XPath 1.0 rules.
  xpath_context_set_language(&vm.ctx, kXPathLanguage10);
  EXPECT_EQ(answer(machine(&vm.ctx, "sum(//price)").get()), "2:nan");
  EXPECT_EQ(answer(machine(&vm.ctx, "sum(//nothing)").get()), "2:0");
  // The three comparisons that were handed over above now finish. Each price reads as NaN, which
  // is neither equal to 0 nor above 10 or 100, so the answer is an empty node set and not
  // "<null>".
  for (const char *expression : {"//item[price >= 10]/name", "//item[price = 0]/@id", "//item[price > 100]"})
    EXPECT_EQ(answer(machine(&vm.ctx, expression).get()), "") << expression;
}

TEST(VirtualMachine, FailsWhereTheWalkerMustAnswer) {
  DocPtr empty(quorvel_document_create());
  Evaluator vm(empty.get());
  // On a document without a root this search still finishes, with no items. The expressions in the
  // next loop must fail instead.
  EXPECT_EQ(answer(machine(&vm.ctx, "//x[@a='1']").get()), "");
  for (const char *expression : {"/x", "//text()", "1 | 2", "-'PT1H'", "'P1Y' + 'P2M'",
                                 "//x[@id=$k]"}) {
    EXPECT_EQ(machine(&vm.ctx, expression), nullptr) << expression;
  }
  DocPtr doc = xptest::parse(kShop);
  Evaluator with_doc(doc.get());
  // No variable set is attached yet. Once an empty set is attached below, the same expression
  // fails with a different message.
  EXPECT_EQ(machine(&with_doc.ctx, "//item[@id=$k]"), nullptr);
  EXPECT_STREQ(with_doc.ctx.message, "Variable 'k' not found (no variable set provided)");
  QuorvelXPathVariableSet *vars = quorvel_xpath_variable_set_new();
  with_doc.ctx.variables = vars;
  EXPECT_EQ(machine(&with_doc.ctx, "//item[@id=$k]"), nullptr);
  EXPECT_STREQ(with_doc.ctx.message, "XPST0008: Undefined variable: k");
  quorvel_xpath_variable_set_string(vars, "k", "b1");
  ResultPtr found = machine(&with_doc.ctx, "//item[@id=$k]/name");
  EXPECT_EQ(answer(found.get()), "name");
  // The variable is a number and no id in kShop is one. The run finishes with an empty node set
  // and does not hand over.
  quorvel_xpath_variable_set_number(vars, "n", 7);
  EXPECT_EQ(answer(machine(&with_doc.ctx, "//item[@id=$n]").get()), "");
  // A boolean variable, this time on the left of the comparison, also finishes and selects
  // nothing.
  quorvel_xpath_variable_set_boolean(vars, "t", 1);
  EXPECT_EQ(answer(machine(&with_doc.ctx, "//item[$t=@id]").get()), "");
  // Detached before the set is freed, so the context does not keep a pointer to released memory.
  with_doc.ctx.variables = nullptr;
  quorvel_xpath_variable_set_free(vars);
}

// Feeds hand-written bytecode to the machine, bypassing the compiler, to show that bad operands,
// short code and stack misuse end in NULL.
TEST(VirtualMachine, MalformedProgramsFail) {
  DocPtr doc = xptest::parse(kShop);
  Evaluator vm(doc.get());
  char name[] = "shop";
  // Pool index 0 is a string and index 1 a number, so a row can name an entry of the wrong type.
  // Pool operands take two bytes, high byte first: the bytes 0, 1 mean entry 1.
  XPathConstant constants[] = {{XPATH_CONST_STRING, {}}, {XPATH_CONST_NUMBER, {}}};
  constants[0].payload.string = name;
  constants[1].payload.number = 2;
  struct Code {
    std::vector<uint8_t> bytes;
    const char *answer;
  };
  // Running off the end of the code finishes like XOP_END, as the FILTER_NTH rows show, but an
  // empty stack at that point is a failure, as with XOP_NOP alone. FILTER_NTH counts from 1:
  // shop's element children are item, item, box, so 3 gives box and 4 gives nothing.
  const Code codes[] = {
      {{XOP_ABS_CHILD_NAME, 0, 0, XOP_END}, "shop"},
      {{XOP_ABS_CHILD_NAME, 0, 1, XOP_END}, "<null>"},     // a number where a name belongs
      {{XOP_ABS_CHILD_NAME, 0, 9, XOP_END}, "<null>"},     // outside the pool
      {{XOP_ABS_CHILD_NAME, 0}, "<null>"},                 // cut short
      {{57}, "<null>"},                                    // no such opcode
      {{XOP_COUNT, XOP_END}, "<null>"},                    // nothing to pop
      {{XOP_TRUE, XOP_CHILD_ANY, XOP_END}, "<null>"},      // not a node set
      {{XOP_TRUE, XOP_OPERATOR, 2, XOP_END}, "<null>"},    // one operand short
      {{XOP_TRUE, XOP_TRUE, XOP_OPERATOR, 16, XOP_END}, "<null>"},
      {{XOP_PUSH_NUMBER, 0, 1, XOP_TRUE, XOP_END}, "1:true"},  // the upper value
      {{XOP_PUSH_BOOLEAN, 0, XOP_END}, "1:false"},
      {{XOP_PUSH_ROOT, XOP_CHILD_ANY, XOP_FILTER_NTH, 3}, "box"},
      {{XOP_PUSH_ROOT, XOP_CHILD_ANY, XOP_FILTER_NTH, 4}, ""},
      {{XOP_NOP}, "<null>"},
  };
  for (const Code &c : codes) {
    // The program borrows the row's bytes and the local constants, so it must not go through
    // ProgramFree. The rows share one context, so a failed run must leave it usable for the next.
    XPathProgram program{const_cast<uint8_t *>(c.bytes.data()), c.bytes.size(), c.bytes.size(), constants, 2, 2};
    ResultPtr got(vm_run(&program, &vm.ctx));
    // The opcode is cast to int because a uint8_t would be printed as a character.
    EXPECT_EQ(answer(got.get()), c.answer) << static_cast<int>(c.bytes[0]);
  }
}

TEST(VirtualMachine, UnionKeepsAttributeNodesAlive) {
  DocPtr doc = xptest::parse(kShop);
  Evaluator vm(doc.get());
  ResultPtr got = machine(&vm.ctx, "shop/item/@id | shop/item/name");
  // By now machine() has freed the tree and the program, so the attribute nodes must live as long
  // as the result. The operands come back merged in document order, not one after the other.
  EXPECT_EQ(answer(got.get()), "@id=a1 name @id=a7 name");
}

TEST(VirtualMachine, NameTestsFollowNamespaces) {
  // Four elements have the local name x: one in no namespace, two in urn:p under the prefixes p
  // and q, and one in urn:d through a default namespace.
  DocPtr doc = xptest::parse(
      "<r xmlns:p='urn:p'><x>1</x><p:x>2</p:x><y xmlns='urn:d'><x>3</x></y><q:x xmlns:q='urn:p'>4</q:x></r>");
  ASSERT_NE(doc, nullptr);
  QuorvelXPathNamespaceSet *ns = quorvel_xpath_ns_set_new();
  quorvel_xpath_ns_set_add(ns, "p", "urn:p");
  Evaluator vm(doc.get());
  // Three rounds: a walk, the round that builds the index, the index.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Reset at the start of each round, because the previous one ended with the bindings attached.
    vm.ctx.namespaces = nullptr;
    // An unprefixed name matches just the x in no namespace, so the answer is 1 and not 4.
    EXPECT_EQ(text(machine(&vm.ctx, "string(count(//x))").get()), "1");
    EXPECT_EQ(text(machine(&vm.ctx, "string(//x)").get()), "1");
    EXPECT_EQ(text(machine(&vm.ctx, "count(r/descendant::x)").get()), "1");
    EXPECT_EQ(text(machine(&vm.ctx, "count(//p:x)").get()), "1");  // written with p
    vm.ctx.namespaces = ns;
    EXPECT_EQ(text(machine(&vm.ctx, "count(//p:x)").get()), "2");  // bound to urn:p
    EXPECT_EQ(text(machine(&vm.ctx, "count(r/p:x)").get()), "2");
  }
  EXPECT_NE(doc->element_index, nullptr);
  vm.ctx.namespaces = nullptr;
  quorvel_xpath_ns_set_free(ns);
}

TEST(VirtualMachine, KernelsDropDuplicatesOfNestedContexts) {
  DocPtr doc = xptest::parse(
      "<r><x><y a='1'><y a='2'><z c='1'/></y><z c='2'/></y></x><x><y><z/></y></x></r>");
  Evaluator vm(doc.get());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // The z with c='1' lies under both the outer and the inner y, so it is reached twice and must
    // be kept once.
    EXPECT_EQ(answer(machine(&vm.ctx, "r/x//y//z[@c]").get()), "z z");
    EXPECT_EQ(answer(machine(&vm.ctx, "count(r/x//y//z[@c='1'])").get()), "2:1");
    EXPECT_EQ(answer(machine(&vm.ctx, "//y/descendant::*[@a]/@a").get()), "@a=2");
    EXPECT_EQ(answer(machine(&vm.ctx, "//y/descendant-or-self::*[@a]/@a").get()), "@a=1 @a=2");
    // The outer y reaches two z, the inner y one and the y of the second x one. Those four hits
    // are three distinct nodes.
    EXPECT_EQ(answer(machine(&vm.ctx, "//y//z").get()), "z z z");
    EXPECT_EQ(answer(machine(&vm.ctx, "count(//z/..)").get()), "2:3");
    EXPECT_EQ(answer(machine(&vm.ctx, "//y/descendant::y/@a").get()), "@a=2");
    EXPECT_EQ(answer(machine(&vm.ctx, "//y[@a='1']//y[@a]/@a").get()), "@a=2");
    EXPECT_EQ(answer(machine(&vm.ctx, "@id/..").get()), "");
  }
}

TEST(VirtualMachine, ManySiblingsShareOneParent) {
  std::string xml = "<r>";
  for (int i = 0; i < 5000; ++i) xml += "<b/>";
  xml += "</r>";
  DocPtr doc = xptest::parse(xml);
  Evaluator vm(doc.get());
  // All 5000 contexts lead to the same parent, which must come out once.
  EXPECT_EQ(answer(machine(&vm.ctx, "count(r/b/..)").get()), "2:1");
  EXPECT_EQ(answer(machine(&vm.ctx, "count(r/b/descendant-or-self::b)").get()), "2:5000");
  // The shared parent has to be reduced to one before stepping down again; otherwise its 5000
  // children would be collected 5000 times.
  EXPECT_EQ(answer(machine(&vm.ctx, "count(r/b/../b)").get()), "2:5000");
}

TEST(VirtualMachine, AttributesOfOwnersSelectNothingAsElements) {
  DocPtr doc = xptest::parse("<r><a id='1'/></r>");
  Evaluator vm(doc.get());
  EXPECT_EQ(answer(machine(&vm.ctx, "r/a/@id/..").get()), "a");
  // On the self axis `*` matches elements, so an attribute does not pass it, even though the
  // parent step above leads from it to its owner.
  EXPECT_EQ(answer(machine(&vm.ctx, "r/a/@*/self::*").get()), "");
  // The descendant search must leave out its own starting element: this a has an id but no a below
  // it.
  EXPECT_EQ(answer(machine(&vm.ctx, "r/a//a[@id]").get()), "");
}

TEST(VirtualMachine, PrefixedAttributesKeepTheirNamespace) {
  DocPtr doc = xptest::parse("<r xmlns:p='urn:p'><x p:a='1' b='2'/></r>");
  Evaluator vm(doc.get());
  ResultPtr got = machine(&vm.ctx, "r/x/@*");
  ASSERT_NE(got, nullptr);
  // Asserted, not just expected, because the lines below index both items.
  ASSERT_EQ(got->value.nodes->count, 2u);
  const char *uri = as_attribute_node(got->value.nodes->items[0])->namespace_uri;
  EXPECT_STREQ(uri != nullptr ? uri : "", "urn:p");
  // An attribute without a prefix is in no namespace, which is stored as NULL and not as an empty
  // string.
  EXPECT_EQ(as_attribute_node(got->value.nodes->items[1])->namespace_uri, nullptr);
}

TEST(VirtualMachine, RunsUnderAllocationFailures) {
  DocPtr doc = xptest::parse(kShop);
  for (const char *expression : {"//item[@id='a7']/name", "shop/item/@id | //name", "//item[price >= 10]",
                                 "count(shop//item[@id])", "count(//node())", "shop/item/.."}) {
    Evaluator vm(doc.get());
    // The reference answer is taken before any allocation is made to fail. It may be "<null>" for
    // an expression the machine hands over.
    std::string expected = answer(machine(&vm.ctx, expression).get());
    // Parsed once outside the loop, so the injected failures hit compiling and running, not
    // parsing.
    evaltest::TreePtr tree = parse_expr(expression);
    qvtest::run_with_alloc_failures([&](long) {
      ProgramPtr program(quorvel_xpath_compile_ast(tree.get()));
      ResultPtr got(program ? vm_run(program.get(), &vm.ctx) : nullptr);
      // A NULL is accepted as running out of memory. A result that does come back must be the
      // complete answer, never a shortened one.
      if (got) {
        EXPECT_EQ(answer(got.get()), expected) << expression;
      }
    });
  }
}

}  // namespace
