// parse-ietf-date: generated dates written in both layouts of the grammar
// (day first or month first), with day names, separators, case, fractions
// and zones varied, each against the instant computed by the C++ calendar;
// and texts outside the grammar, each refused with FORG0010.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "quorvel.h"
#include "xpath_eval_fixture.h"

namespace {

using qvtest::EvalDoc;

struct Zone {
  const char *text;
  int minutes;
};

std::string vary_case(std::string text, uint64_t bits) {
  for (size_t i = 0; i < text.size(); ++i)
    if ((bits >> (i % 60)) & 1) {
      char &c = text[i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  return text;
}

TEST(ParseIetfDate, GeneratedDatesInBothLayouts) {
  using namespace std::chrono;
  EvalDoc d("<r/>");
  const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const char *day_names[] = {"Mon", "Tuesday", "Wed", "Thursday", "Fri", "Sat", "Sunday"};
  const char *dseps[] = {" ", "-", " - ", "  -", "- "};
  const Zone zones[] = {{"", 0},        {"GMT", 0},      {"UT", 0},       {"UTC", 0},     {"EST", -300},
                        {"EDT", -240},  {"CST", -360},   {"CDT", -300},   {"MST", -420},  {"MDT", -360},
                        {"PST", -480},  {"PDT", -420},   {"+0530", 330},  {"-09:30", -570}, {"+14", 840},
                        {"-5", -300},   {"+01:", 60},    {"-03:00 (EST)", -180}};
  uint64_t state = 99;
  auto next = [&state]() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 17;
  };
  for (int i = 0; i < 4000; ++i) {
    int year = 1900 + static_cast<int>(next() % 250);
    unsigned month = 1 + static_cast<unsigned>(next() % 12);
    year_month_day_last last{std::chrono::year{year} / std::chrono::month{month} / std::chrono::last};
    unsigned day = 1 + static_cast<unsigned>(next() % static_cast<unsigned>(last.day()));
    int hour = static_cast<int>(next() % 24), minute = static_cast<int>(next() % 60);
    int second = static_cast<int>(next() % 60);
    bool with_seconds = next() % 4 != 0, with_fraction = with_seconds && next() % 3 == 0;
    const Zone &zone = zones[next() % (sizeof zones / sizeof *zones)];
    bool two_digit_year = year < 2000 && next() % 3 == 0;
    char time[64], year_text[8];
    std::snprintf(time, sizeof time, "%0*d:%02d", static_cast<int>(1 + next() % 2), hour, minute);
    std::string clock = time;
    if (with_seconds) {
      std::snprintf(time, sizeof time, ":%02d%s", second, with_fraction ? ".250" : "");
      clock += time;
    }
    if (zone.text[0] != '\0') clock += std::string(next() % 2 ? " " : "") + zone.text;
    std::snprintf(year_text, sizeof year_text, two_digit_year ? "%02d" : "%04d", two_digit_year ? year % 100 : year);
    std::string day_text = std::to_string(day);
    if (day < 10 && next() % 2) day_text = "0" + day_text;
    std::string text = next() % 3 == 0 ? "  " : "";
    if (next() % 2) text += std::string(day_names[next() % 7]) + (next() % 2 ? ", " : " ");
    const char *dsep = dseps[next() % 5];
    if (next() % 2)
      text += day_text + dsep + months[month - 1] + dsep + year_text + " " + clock;
    else
      text += std::string(months[month - 1]) + dsep + day_text + " " + clock + " " + year_text;
    text = vary_case(text, next());
    sys_seconds instant = sys_days{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}} +
                          hours{hour} + minutes{minute - zone.minutes} + seconds{with_seconds ? second : 0};
    auto day_part = floor<days>(instant);
    year_month_day utc{day_part};
    hh_mm_ss<seconds> t{instant - day_part};
    char expected[64];
    std::snprintf(expected, sizeof expected, "%04d-%02u-%02uT%02lld:%02lld:%02lld%sZ", static_cast<int>(utc.year()),
                  static_cast<unsigned>(utc.month()), static_cast<unsigned>(utc.day()),
                  static_cast<long long>(t.hours().count()), static_cast<long long>(t.minutes().count()),
                  static_cast<long long>(t.seconds().count()), with_fraction ? ".25" : "");
    std::string expr = "string(parse-ietf-date('" + text + "'))";
    ASSERT_EQ(d.str(expr.c_str()), expected) << expr;
  }
}

TEST(ParseIetfDate, TextsOutsideTheGrammarRaiseFORG0010) {
  EvalDoc d("<r/>");
  const char *texts[] = {
      "",                                  // nothing
      "1999-12-31T10:00:00Z",              // an xs:dateTime
      "Fri, 031 Dec 1999 10:00",           // three-digit day
      "Fri, 31 December 1999 10:00",       // a month's whole name
      "Fri, 31 Dec 999 10:00",             // three-digit year
      "Fri, 31 Dec 1999 10:00 MEZ",        // a zone name not in the list
      "Fri, 31 Nov 1999 10:00",            // a day the month has not
      "Tue, 29 Feb 2100 10:00",            // not a leap year
      "Fri, 00 Dec 1999 10:00",            // day zero
      "Friyay 31 Dec 1999 10:00",          // not a day name
      "Dec,31 10:00 1999",                 // a comma after the month
      "Dec31 10:00 1999",                  // no separator
      "Fri,31 Dec 1999 10:00",             // no space after the comma
      "Dec 1999 10:00",                    // no day
      "31Dec 1999 10:00",                  // day and month run together
      "31 Dec1999 10:00",                  // month and year run together
      "Dec 31 10:00GMT1999",               // zone and year run together
      "31 Dec 1999 10:00 GMT extra",       // text after the zone
      "Dec 31 10.00 1999",                 // dots for colons
      "Dec 31 10:0 1999",                  // one-digit minutes
      "Dec 31 10:00:5 1999",               // one-digit seconds
      "Dec 31 10:00: 1999",                // a colon without seconds
      "Dec 31 10:00:05. 1999",             // a point without digits
      "31 Dec 1999 10:00 +05:00 ()",       // empty parentheses
      "31 Dec 1999 10:00 +05:00 (MEZ)",    // a zone name not in the list
      "31 Dec 1999 10:00 +05:00 EST",      // a name without parentheses
      "31 Dec 1999 25:00",                 // hour 25
      "31 Dec 1999 10:60",                 // minute 60
      "31 Dec 1999 10:00:60",              // second 60
      "31 Dec 1999 10:00 +15:00",          // offset beyond 14 hours
      "31 Dec 1999 10:00 +05:60",          // offset minutes 60
  };
  for (const char *text : texts) {
    std::string expr = std::string("parse-ietf-date('") + text + "')";
    std::string answer = d.str(expr.c_str());
    EXPECT_NE(answer.find("FORG0010"), std::string::npos) << expr << " gave " << answer;
  }
  EXPECT_EQ(d.str("string(parse-ietf-date('31 Dec 1999 24:00'))"), "2000-01-01T00:00:00Z");
  EXPECT_EQ(d.str("count(parse-ietf-date(()))"), "0");
}

}  // namespace
