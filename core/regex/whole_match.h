// XML Schema regular expressions compiled once for matching whole subjects
// many times, as pattern facets and RELAX NG `pattern` parameters do. A
// pattern small enough gets a deterministic table (regex_dfa.h) that reads
// each subject once without allocating. The others go to the backtracking
// matcher, anchored at both ends; when it runs out of steps, an automaton
// laid out for a whole-subject match decides in time linear in the
// subject, so no subject is refused for the cost of matching it. Matching
// only reads the compiled form: any number of threads may match at once.
#pragma once

#include <cstddef>

namespace qv {

struct RegexWholeMatch;

// The compiled pattern (the empty pattern matches the empty subject only),
// or null when it does not compile or memory runs out (`out_of_memory`
// tells the second case apart).
RegexWholeMatch *regex_whole_compile(const char *pattern, bool *out_of_memory);
void regex_whole_free(RegexWholeMatch *match);
// 1 when the whole of the `length` bytes at `subject` match, else 0 (also
// when memory runs out).
int regex_whole_matches(const RegexWholeMatch *match, const char *subject, size_t length);

}  // namespace qv
