// The types avg() and sum() accept: numbers and untyped values, or
// year-month durations only, or day-time durations only; anything else is
// FORG0006, and avg of nothing is nothing. Answers checked against Saxon-HE.
#include <gtest/gtest.h>

#include "xpath/value_rows.h"

namespace {

TEST(AggregateTypes, Table) {
  const valuerows::Row rows[] = {
      {"avg((1, 2.5))", "1.75"},
      {"avg((xs:float(1), 2))", "1.5"},
      {"avg((1e0, 2))", "1.5"},
      {"avg(())", ""},
      {"count(avg(()))", "0"},
      {"avg('1')", "error:FORG0006"},
      {"avg(('a', 1))", "error:FORG0006"},
      {"avg(true())", "error:FORG0006"},
      {"avg(xs:date('2000-01-01'))", "error:FORG0006"},
      {"avg((xs:untypedAtomic('3'), 5))", "4"},
      {"avg((xs:yearMonthDuration('P1Y'), xs:yearMonthDuration('P2M')))", "P7M"},
      {"avg((xs:dayTimeDuration('PT1H'), xs:dayTimeDuration('PT2H')))", "PT1H30M"},
      {"avg((xs:yearMonthDuration('P1Y'), xs:dayTimeDuration('PT1H')))", "error:FORG0006"},
      {"avg((xs:yearMonthDuration('P1Y'), 1))", "error:FORG0006"},
      {"avg(xs:duration('P1Y'))", "error:FORG0006"},
      {"avg((xs:anyURI('a'), 1))", "error:FORG0006"},
      {"sum((1, 2, 3))", "6"},
      {"sum(())", "0"},
      {"sum((), ())", ""},
      {"sum(('a'))", "error:FORG0006"},
      {"sum((1, xs:string('2')))", "error:FORG0006"},
      {"sum(xs:QName('a'))", "error:FORG0006"},
      {"sum((xs:dayTimeDuration('PT1H'), xs:dayTimeDuration('PT30M')))", "PT1H30M"},
      {"sum((xs:dayTimeDuration('PT1H'), 1))", "error:FORG0006"},
      // Saxon-HE raises XPTY0004 from the addition; F&O 3.1 §14.4.5 names FORG0006 for sum().
      {"sum((xs:yearMonthDuration('P1Y'), xs:dayTimeDuration('PT1H')))", "error:FORG0006"},
      {"sum(xs:duration('P1Y'))", "error:FORG0006"},
      {"sum((xs:untypedAtomic('1.5'), 1))", "2.5"},
  };
  valuerows::expect_rows(rows);
}

}  // namespace
