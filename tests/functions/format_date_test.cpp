// format-date, format-time and format-dateTime: picture markers, widths,
// names, ordinals, fractional seconds, time zones, calendars, languages and
// the errors of a bad picture; week numbers on generated dates.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "quorvel.h"
#include "xpath_eval_fixture.h"

namespace {

using qvtest::EvalDoc;

// One picture applied to a dateTime, a date and a time, with the answers
// Saxon-HE 9.9 gives ("" where the picture names a component the value
// lacks, so it is not asked). Kept difference: year words are written
// without "and" (F&O leaves the wording to the implementation; the W3C
// suite accepts both), so those rows are not in the table.
TEST(FormatDatePictures, AnswersOfThePeer) {
  EvalDoc d("<r/>");
  // A digit pattern sets the width of a year, so [Y01] keeps the last two digits: 2006 gives "06"
  // and 985 gives "85". An explicit minimum above that width lifts the cut, so [Y01,3] gives
  // "2006" and "985". With [Y,*-2] no minimum holds and the leading zero goes, leaving "6".
  // Fractions are cut, not rounded: .456 under [f01] is "45". Names are padded with spaces up to a
  // minimum width, as in [MNn,10].
  const struct {
    const char *picture;
    const char *date_time;
    const char *date;
    const char *time;
  } cases[] = {
      {"[Y01]", "06", "85", ""},
      {"[Y0001]", "2006", "0985", ""},
      {"[Y,2]", "2006", "985", ""},
      {"[Y,2-2]", "06", "85", ""},
      {"[Y,*-2]", "6", "85", ""},
      {"[Y01,3]", "2006", "985", ""},
      {"[YI]", "MMVI", "CMLXXXV", ""},
      {"[M01]", "01", "03", ""},
      {"[MNn]", "January", "March", ""},
      {"[MN,3-3]", "JAN", "MAR", ""},
      {"[Mn,*-4]", "janu", "marc", ""},
      {"[MNn,10]", "January   ", "March     ", ""},
      {"[D1o]", "30th", "1st", ""},
      {"[Dwo]", "thirtieth", "first", ""},
      {"[DWwo]", "Thirtieth", "First", ""},
      {"[d]", "30", "60", ""},
      {"[d001]", "030", "060", ""},
      {"[FNn]", "Monday", "Tuesday", ""},
      {"[F1]", "1", "2", ""},
      {"[Fn,2-2]", "mo", "tu", ""},
      {"[W]", "5", "9", ""},
      {"[w]", "5", "1", ""},
      {"[H01]:[m]:[s]", "09:05:03", "", "23:59:07"},
      {"[h]:[m01] [PN]", "9:05 A.M.", "", "11:59 P.M."},
      {"[P]", "a.m.", "", "p.m."},
      {"[Pn]", "a.m.", "", "p.m."},
      {"[PNn]", "A.M.", "", "P.M."},
      {"[f]", "456", "", "5"},
      {"[f1]", "456", "", "5"},
      {"[f01]", "45", "", "50"},
      {"[f001]", "456", "", "500"},
      {"[f0001]", "4560", "", "5000"},
      {"[f,2-2]", "45", "", "50"},
      {"[f1,2-3]", "456", "", "50"},
      {"[f#]", "456", "", "5"},
      {"[f9]", "456", "", "5"},
      {"[Z]", "-05:30", "", "+00:00"},
      {"[Z0]", "-5:30", "", "+0"},
      {"[Z01:01]", "-05:30", "", "+00:00"},
      {"[Z0001]", "-0530", "", "+0000"},
      {"[z]", "GMT-05:30", "", "GMT+00:00"},
      {"[ZN]", "-05:30", "", "GMT"},
      {"[C]", "Gregorian", "Gregorian", "Gregorian"},
      {"[E]", "AD", "AD", ""},
      {"[EN]", "AD", "AD", ""},
      {"[Y1,2-3]", "06", "985", ""},
      {"[D,3-4]", "030", "001", ""},
      {"[Y 0 0 0 1]", "2006", "0985", ""},
      {"[[[Y]]]", "[2006]", "[985]", ""},
      {"[m,1]", "05", "", "59"},
      {"[s01,1-4]", "03", "", "07"},
      {"[H1,3]", "009", "", "023"},
      {"[D#1]", "30", "1", ""},
      {"[D##1]", "30", "1", ""},
      {"[Da]", "ad", "a", ""},
      {"[DA]", "AD", "A", ""},
      {"[Di]", "xxx", "i", ""},
      {"[MNn,1-1]", "Jan", "Mar", ""},
      {"[h00]", "09", "", "11"},
      {"[f00,4]", "4560", "", "5000"},
      {"[f001,1-2]", "456", "", "500"},
      {"[Dt]", "30", "1", ""},
  };
  // The values are picked to tell the rules apart: a year of three digits shows padding, one time
  // is before noon and one after, and the offsets are a negative one with minutes, UTC, and none
  // at all.
  const char *values[] = {"xs:dateTime('2006-01-30T09:05:03.456-05:30')", "xs:date('0985-03-01')",
                          "xs:time('23:59:07.5Z')"};
  // This array, values and expected share one index, so their order must stay dateTime, date,
  // time.
  const char *functions[] = {"format-dateTime", "format-date", "format-time"};
  for (const auto &c : cases) {
    const char *expected[] = {c.date_time, c.date, c.time};
    for (int i = 0; i < 3; ++i) {
      // An empty expectation skips the call, so this table cannot check for an empty answer; the
      // next test does that with [Z] on a date without a zone.
      if (expected[i][0] == '\0') continue;
      // The picture goes between single quotes in the expression, so a row here must not hold a
      // bare single quote.
      std::string expr = std::string(functions[i]) + "(" + values[i] + ", '" + c.picture + "')";
      EXPECT_EQ(d.str(expr.c_str()), expected[i]) << expr;
    }
  }
}

TEST(FormatDatePictures, TimeZonesCalendarsAndLanguages) {
  EvalDoc d("<r/>");
  // With [Z999] the last two digits are minutes: -09:30 gives "-930". [Z99] shows hours alone
  // while the minutes are zero. [ZZ] gives a letter, A for +01:00, Y for -12:00 and J for no zone,
  // but +05:30 has no letter and falls back to digits. An unsupported language or calendar is
  // replaced, and the answer says so in a bracketed prefix, calendar first; 'en-GB' and 'ISO' need
  // none. Day names are shortened to customary forms, so Wednesday in four letters is "Weds", and
  // a maximum of 1 still gives "Su".
  const struct {
    const char *expr;
    const char *expected;
  } cases[] = {
      {"format-date(xs:date('2012-05-18+05:30'), '[Z\u0660\u0660:\u0660\u0660]')", "+\u0660\u0665:\u0663\u0660"},
      {"format-time(xs:time('10:00:00-09:30'), '[Z999]')", "-930"},
      {"format-time(xs:time('10:00:00Z'), '[Z999]')", "+000"},
      {"format-time(xs:time('10:00:00-09:30'), '[Z0:01]')", "-9:30"},
      {"format-time(xs:time('10:00:00-09:00'), '[Z99]')", "-09"},
      {"format-time(xs:time('10:00:00Z'), '[Z0t]')", "Z"},
      {"format-time(xs:time('10:00:00+01:00'), '[Z0t]')", "+1"},
      {"format-time(xs:time('10:00:00-09:30'), '[z0]')", "GMT-9:30"},
      {"format-time(xs:time('10:00:00+00:00'), '[z00~00]')", "GMT+00~00"},
      {"format-date(xs:date('2006-03-01+01:00'), '[ZZ]')", "A"},
      {"format-date(xs:date('2006-03-01-12:00'), '[ZZ]')", "Y"},
      {"format-date(xs:date('2006-03-01Z'), '[ZZ]')", "Z"},
      {"format-date(xs:date('2006-03-01'), '[ZZ]')", "J"},
      {"format-date(xs:date('2006-03-01+05:30'), '[ZZ]')", "+05:30"},
      {"format-date(xs:date('2006-03-01'), '[Z]')", ""},
      {"format-date(xs:date('2006-03-01'), '[D] [MNn]', 'de', (), ())", "[Language: en]1 March"},
      {"format-date(xs:date('2006-03-01'), '[D] [MNn]', 'en-GB', (), ())", "1 March"},
      {"format-date(xs:date('2006-03-01'), '[D] [MNn]', (), 'AH', ())", "[Calendar: AD]1 March"},
      {"format-date(xs:date('2006-03-01'), '[D] [MNn]', 'xx', 'JE', ())", "[Calendar: AD][Language: en]1 March"},
      {"format-date(xs:date('2006-03-01'), '[D] [MNn]', (), 'Q{}AD', ())", "1 March"},
      {"format-date(xs:date('2006-03-01'), '[D] [MNn]', (), 'ISO', ())", "1 March"},
      {"format-date(xs:date('-0044-03-15'), '[Y] [E]')", "44 BC"},
      {"format-date(xs:date('2006-03-05'), '[FNn,1-1]')", "Su"},
      {"format-date(xs:date('2006-03-05'), '[FNn,*-3]')", "Sun"},
      {"format-date(xs:date('2006-03-01'), '[MNn,2-2]')", "Mar"},
      {"format-date(xs:date('2006-03-01'), '[M,5]')", "00003"},
      {"format-time(xs:time('00:05:09'), '[h] [P] [f]')", "12 a.m. 0"},
      {"format-time(xs:time('12:00:00'), '[h] [P]')", "12 p.m."},
      {"format-date(xs:date('2012-05-18'), '[ D 01 ] [M 0 1] [ Y 0 0 0 1 ]')", "18 05 2012"},
      {"format-date(xs:date('2012-05-18'), '[Y9;999]')", "2;012"},
      // A marker of any length.
      {"format-date(xs:date('2012-05-18'), '[Y#;###;###;###;###;###;###;###;###;###;###;###;###;###;##0]')",
       "2;012"},
      {"format-date((), '[Y]')", ""},
      // Fraction tokens read from the left, separators included.
      {"format-time(xs:time('12:01:01.135'), \"[f0'0'0]\")", "1'3'5"},
      {"format-time(xs:time('12:01:01.123'), '[f99#]')", "123"},
      {"format-time(xs:time('12:01:01.1'), '[f1###,3-3]')", "100"},
      {"format-time(xs:time('12:01:01.003'), '[f,*-2]')", "0"},
      // Numerals padded with spaces; day names cut to their abbreviations.
      {"format-dateTime(xs:dateTime('1004-01-01T12:00:00'), '[Yi,3-3]')", "iv "},
      {"format-date(xs:date('2006-03-02'), '[FNn,3-4]')", "Thur"},
      {"format-date(xs:date('2006-03-02'), '[FNn,3-5]')", "Thurs"},
      {"format-date(xs:date('2006-03-01'), '[FNn,*-4]')", "Weds"},
  };
  for (const auto &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
}

TEST(FormatDatePictures, BadPicturesRaiseTheirCodes) {
  EvalDoc d("<r/>");
  // FOFD1340 is for a picture or calendar name that cannot be accepted, FOFD1350 for a sound
  // picture asking for a component the value lacks, such as [H] of a date. Optional digits lie on
  // opposite sides: '#' may not follow a digit in a year ([Y1#]) nor precede one in a fraction
  // ([f#99]). Mixing digits of two scripts is refused as well. The XPST0017 rows pass three or
  // four arguments; the other calls in these tests pass two or five.
  const struct {
    const char *expr;
    const char *code;
  } cases[] = {
      {"format-date(xs:date('2006-03-01'), '[Y')", "FOFD1340"},
      {"format-date(xs:date('2006-03-01'), 'Y]')", "FOFD1340"},
      {"format-date(xs:date('2006-03-01'), '[]')", "FOFD1340"},
      {"format-date(xs:date('2006-03-01'), '[K]')", "FOFD1340"},
      {"format-date(xs:date('2006-03-01'), '[Y,0]')", "FOFD1340"},
      {"format-date(xs:date('2006-03-01'), '[Y,3-2]')", "FOFD1340"},
      {"format-date(xs:date('2006-03-01'), '[Y,x]')", "FOFD1340"},
      {"format-date(xs:date('2006-03-01'), '[Y1#]')", "FOFD1340"},
      {"format-date(xs:date('2006-03-01'), '[H]')", "FOFD1350"},
      {"format-date(xs:date('2006-03-01'), '[f]')", "FOFD1350"},
      {"format-time(xs:time('10:00:00'), '[Y]')", "FOFD1350"},
      {"format-time(xs:time('10:00:00'), '[F]')", "FOFD1350"},
      {"format-date(xs:date('2006-03-01'), '[D]', (), 'not a calendar', ())", "FOFD1340"},
      {"format-date(xs:date('2006-03-01'), '[D]', (), 'XX', ())", "FOFD1340"},
      {"format-time(xs:time('10:00:00.5'), '[f#99]')", "FOFD1340"},
      {"format-date(xs:date('2006-03-01'), '[D]', 'en')", "XPST0017"},
      {"format-time(xs:time('10:00:00'), '[H]', 'en', ())", "XPST0017"},
      {"format-time(xs:time('10:00:00.5'), '[f0\u0661]')", "FOFD1340"},
  };
  for (const auto &c : cases) {
    // str() gives the text of an error when the evaluation fails, and only the code is searched
    // for, so the wording may change freely.
    std::string answer = d.str(c.expr);
    EXPECT_NE(answer.find(c.code), std::string::npos) << c.expr << " gave " << answer;
  }
}

// Day of the week, day of the year, ISO week and week of the month of
// every day from 1999-12-20 to 2030-01-10, against the calendar of the C++
// library: the ISO week is the one of the week's Thursday; week 1 of a month
// is the Monday-based week holding the month's 4th, earlier days belong to
// the month before.
TEST(FormatDatePictures, WeekNumbersOfGeneratedDates) {
  using namespace std::chrono;
  EvalDoc d("<r/>");
  // Both ends are included, and the range starts and stops near a new year, where week numbers are
  // hardest to get right.
  const sys_days first = year{1999} / December / 20, last = year{2030} / January / 10;
  // Subtracting weekdays counts modulo 7 and gives 0 to 6 days, so a Sunday goes back six days to
  // its Monday, never forward.
  auto monday_of = [](sys_days day) { return day - (weekday(day) - Monday); };
  auto week_start = [&](year_month ym) { return monday_of(sys_days(ym / 4)); };
  int checked = 0;
  for (sys_days day = first; day <= last; day += days{1}) {
    year_month_day ymd(day);
    // For 2005-01-01, a Saturday, the Thursday is 2004-12-30. It lies 364 days after 1 January
    // 2004, and 364 / 7 + 1 gives week 53, counted in the Thursday's year and not in the day's
    // own.
    sys_days thursday = monday_of(day) + days{3};
    year_month_day thursday_ymd(thursday);
    long long iso_week = (thursday - sys_days(thursday_ymd.year() / January / 1)).count() / 7 + 1;
    year_month ym = ymd.year() / ymd.month();
    sys_days start = week_start(ym);
    // 2006-01-01 is a Sunday before its month's first week, which starts on 2 January. Counting
    // from the December week that starts on 2005-11-28 gives 34 days, so 34 / 7 + 1 is week 5.
    if (day < start) start = week_start(ym - months{1});
    long long month_week = (day - start).count() / 7 + 1;
    long long day_of_year = (day - sys_days(ymd.year() / January / 1)).count() + 1;
    // The ISO encoding runs from 1 for Monday to 7 for Sunday, the numbering [F1] is expected to
    // give.
    unsigned iso_weekday = weekday(day).iso_encoding();
    char expr[160], expected[64];
    // The casts are needed because the calendar types are classes, which a printf-style call
    // cannot format.
    std::snprintf(expr, sizeof expr, "format-date(xs:date('%04d-%02u-%02u'), '[W]|[w]|[d]|[F1]')",
                  static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    std::snprintf(expected, sizeof expected, "%lld|%lld|%lld|%u", iso_week, month_week, day_of_year, iso_weekday);
    // The test stops at the first wrong day, since one mistake in the rule could otherwise report
    // thousands.
    ASSERT_EQ(d.str(expr), expected) << expr;
    ++checked;
  }
  // This guards against a loop that ends early or never runs; the range holds 10980 days.
  EXPECT_GT(checked, 10000);
}

}  // namespace
