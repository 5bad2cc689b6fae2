// Comparisons of two texts and of two doubles under a general comparison
// operator.
#include "xpath/values/text_compare.h"

#include <cmath>
#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/values/duration_time.h"
#include "xpath/context/language_rules.h"
#include "xpath/values/typed_compare.h"

namespace {

// Compares two texts by trying readings in a fixed order: durations, then dates and times, then
// plain bytes. The first reading that fits both texts decides, and an ordering that none settles
// is left undecided unless the typed rules hold. Number pairs and byte order alike are reduced to
// -1, 0 or 1 for the shared operator test.
int sign_of(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

bool looks_like_date_or_time(const char *s) {
  if (!(s[0] >= '0' && s[0] <= '9')) return false;
  if (std::strchr(s, ':') != nullptr) return true;
  // The length test comes first so that s[7] lies within the text.
  return std::strlen(s) > 7 && s[4] == '-' && s[7] == '-';
}

// Texts compared bytewise, "24:" read as "00:".
int compare_date_texts(const char *a, const char *b) {
  bool a24 = std::strncmp(a, "24:", 3) == 0, b24 = std::strncmp(b, "24:", 3) == 0;
  if (!a24 && !b24) return sign_of(std::strcmp(a, b));
  char *ca = qv::rt_strdup(a);
  char *cb = qv::rt_strdup(b);
  // Stays 0 when a copy fails, so the texts then count as equal.
  int order = 0;
  if (ca != nullptr && cb != nullptr) {
    if (a24) ca[0] = ca[1] = '0';
    if (b24) cb[0] = cb[1] = '0';
    order = sign_of(std::strcmp(ca, cb));
  }
  qv::rt_free(ca);
  qv::rt_free(cb);
  return order;
}

TextVerdict decide(bool value) { return value ? TextVerdict::kTrue : TextVerdict::kFalse; }

}  // namespace

bool xpath_numbers_hold(XPathOperatorKind code, double a, double b) {
  // Without this, both tests below would fail for NaN and it would count as equal.
  if (std::isnan(a) || std::isnan(b)) return code == XPATH_OP_NE;
  return xpath_comparison_holds(code, a < b ? -1 : (a > b ? 1 : 0));
}

TextVerdict xpath_compare_texts(XPathEvalContext *ctx, XPathOperatorKind code, const char *a, const char *b) {
  double sa = 0, sb = 0, ma = 0, mb = 0;  // read only where the matching try succeeded
  bool a_seconds = quorvel_dur_try_seconds(a, &sa), b_seconds = quorvel_dur_try_seconds(b, &sb);
  bool a_months = quorvel_dur_try_months(a, &ma), b_months = quorvel_dur_try_months(b, &mb);
  if (a_seconds && b_seconds) return decide(xpath_numbers_hold(code, sa, sb));
  if (a_months && b_months) return decide(xpath_numbers_hold(code, ma, mb));
  bool a_duration = a_seconds || a_months, b_duration = b_seconds || b_months;
  // One side is in seconds, the other in months: PT0S equals P0M because both are zero, other
  // pairs are unequal, and ordering those goes on to the steps below.
  if (a_duration && b_duration) {
    bool a_zero = a_seconds ? sa == 0 : ma == 0;
    bool b_zero = b_seconds ? sb == 0 : mb == 0;
    if (a_zero && b_zero) return decide(xpath_comparison_holds(code, 0));
    if (code == XPATH_OP_EQ) return TextVerdict::kFalse;
    if (code == XPATH_OP_NE) return TextVerdict::kTrue;
  }
  if (looks_like_date_or_time(a) && looks_like_date_or_time(b)) {
    double wa, wb, ua, ub;
    if (std::strchr(a, ':') && std::strchr(b, ':') && quorvel_time_norm_seconds(a, &wa, &ua) &&
        quorvel_time_norm_seconds(b, &wb, &ub)) {
      // Equality takes the time wrapped into one day, ordering the unwrapped one: 23:00:00-02:00
      // gives 3600 and 90000, so it equals 01:00:00Z yet orders after it.
      if (code < XPATH_OP_LT) return decide(xpath_numbers_hold(code, wa, wb));
      return decide(xpath_numbers_hold(code, ua, ub));
    }
    return decide(xpath_comparison_holds(code, compare_date_texts(a, b)));
  }
  if (code < XPATH_OP_LT || xpath_typed_rules(ctx)) return decide(xpath_comparison_holds(code, sign_of(std::strcmp(a, b))));
  return TextVerdict::kUndecided;
}

