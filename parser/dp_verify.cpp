// The checking parse's own checks of the constructs its general steps read.
#include "parser/dp_verify.h"

#include <string_view>

#include "parser/dp_fast_lane.h"
#include "parser/wf/wf_check.h"

bool dp_start_tag_verified(const DpState &s) {
  if (s.entity_count) return false;
  if (s.depth == 0) {
    // The prolog is small, and may hold a DOCTYPE the parser does not check.
    if (s.root) return false;
    qv::WfChecker prolog;
    size_t length = dp_offset(s, s.cur);
    if (!prolog.feed(s.input, length, false) || prolog.pending() != 0) return false;
  }
  return dp_plain_start_tag(s, s.cur);
}

bool dp_bang_verified(const DpState &s) {
  if (s.entity_count || !s.root) return false;
  std::string_view rest(s.cur, static_cast<size_t>(s.end - s.cur));
  if (rest.starts_with("<!--")) {
    // The first "--" ends the comment, and '>' must follow it.
    size_t dashes = rest.find("--", 4);
    return dashes != std::string_view::npos && dashes + 2 < rest.size() && rest[dashes + 2] == '>';
  }
  if (rest.starts_with("<![CDATA[")) return s.depth > 0 && rest.find("]]>", 9) != std::string_view::npos;
  return false;
}
