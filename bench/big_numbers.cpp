// Integers and decimals beyond 64 bits: multiply, integer division and
// decimal division of 1,000-, 10,000- and 100,000-digit operands on the
// library's digit arithmetic, and the same through an XPath expression
// (`xs:integer('...') idiv xs:integer('...')`). No peer linked here holds such numbers
// (libxml2 and pugixml read every number as a double); bench/README.md
// lists Saxon-HE's figures for the same work, run apart.
#include <benchmark/benchmark.h>

#include <string>

#include "core/memory/alloc.h"
#include "quorvel.h"
#include "xpath/values/big_decimal.h"
#include "xpath/values/big_integer.h"

namespace {

// A fixed pseudo-random operand of `digits` digits.
std::string operand(size_t digits, uint64_t seed) {
  std::string text;
  text.reserve(digits);
  for (size_t i = 0; i < digits; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    text += static_cast<char>('0' + (seed >> 33) % 10);
  }
  text[0] = '7';
  return text;
}

void run(benchmark::State &state, DecimalOp op, bool decimal) {
  const size_t digits = static_cast<size_t>(state.range(0));
  // The dividend has twice the digits of the divisor, so that the quotient
  // is as long as the divisor.
  const bool division = op != DecimalOp::kMultiply;
  const std::string a = operand(division ? 2 * digits : digits, 1), b = operand(digits, 2);
  const std::string x = decimal ? a + ".25" : a, y = decimal ? b + ".5" : b;
  for (auto _ : state) {
    char *out = nullptr;
    const BigIntegerStatus status =
        decimal ? xpath_big_decimal_arith(op, x, y, &out) : xpath_big_integer_arith(op, x, y, &out);
    if (status != BigIntegerStatus::kOk) state.SkipWithError("refused");
    benchmark::DoNotOptimize(out);
    qv::rt_free(out);
  }
}

void BM_IntegerMultiply(benchmark::State &state) { run(state, DecimalOp::kMultiply, false); }
void BM_IntegerDivide(benchmark::State &state) { run(state, DecimalOp::kIntegerDivide, false); }
void BM_IntegerModulo(benchmark::State &state) { run(state, DecimalOp::kModulo, false); }
void BM_DecimalMultiply(benchmark::State &state) { run(state, DecimalOp::kMultiply, true); }
void BM_DecimalDivide(benchmark::State &state) { run(state, DecimalOp::kDivide, true); }

// Through an expression: the operands cast from their texts (parsing and
// compiling the expression included), the result written out as text.
void xpath_run(benchmark::State &state, const char *op) {
  const size_t digits = static_cast<size_t>(state.range(0));
  const std::string expression = "string(xs:integer('" + operand(2 * digits, 1) + "') " + op + " xs:integer('" +
                                 operand(digits, 2) + "'))";
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string("<r/>", 4, &status);
  for (auto _ : state) {
    QuorvelXPathResult *result = quorvel_xpath_eval(doc, nullptr, expression.c_str());
    if (result == nullptr) state.SkipWithError("no result");
    benchmark::DoNotOptimize(result);
    quorvel_xpath_result_free(result);
  }
  quorvel_document_free(doc);
}

void BM_XPathMultiply(benchmark::State &state) { xpath_run(state, "*"); }
void BM_XPathIntegerDivide(benchmark::State &state) { xpath_run(state, "idiv"); }

}  // namespace

BENCHMARK(BM_IntegerMultiply)->Arg(1000)->Arg(10000)->Arg(100000 / 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntegerDivide)->Arg(1000)->Arg(10000)->Arg(100000 / 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntegerModulo)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecimalMultiply)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecimalDivide)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_XPathMultiply)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_XPathIntegerDivide)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
