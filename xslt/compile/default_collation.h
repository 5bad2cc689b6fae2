// The collation an [xsl:]default-collation attribute chooses.
#pragma once

#include <string_view>

enum class XsltDefaultCollationFault {
  None,            // the code point collation, or one the run may replace by it
  NoneRecognised,  // no URI of the list names a collation (XTSE0125)
  NotApplied,      // a collation with fallback=no that expressions would not follow (FOCH0002)
};

// Judges the whitespace-separated URI list of a default-collation
// attribute: the first URI naming a collation of this library is chosen
// (*chosen). Expressions compare strings by code point whatever the
// default collation, so a chosen UCA collation that refuses fallback
// cannot be applied.
XsltDefaultCollationFault xslt_default_collation_fault(std::string_view list, std::string_view *chosen);
