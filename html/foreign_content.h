// SVG and MathML content inside HTML: the namespace of a new element, the
// breakout start tags, the case adjustments of names and the opening of a
// foreign element.
#pragma once

#include <cstddef>
#include <string_view>

struct HtmlParserContext;
struct QuorvelElement;

inline constexpr std::string_view kHtmlSvgUri = "http://www.w3.org/2000/svg";
inline constexpr std::string_view kHtmlMathUri = "http://www.w3.org/1998/Math/MathML";

// Namespace kind of an element opened now by a lower-case start tag name:
// 0 HTML, 1 SVG, 2 MathML. The empty name asks whether the current
// insertion point is foreign.
int h_start_ns(const HtmlParserContext *ctx, const char *name);
// 1 when a start tag of this lower-case name ends foreign content.
int h_is_breakout(std::string_view name);
// 1 when the raw attribute text [start, end) of a font tag has an attribute
// color, face or size (all lower or all upper case).
int h_font_break(const char *start, const char *end);
// The SVG element name for a lower-case name (linearGradient for
// lineargradient), the name itself when it keeps its form.
std::string_view h_svg_name(std::string_view name);
// The adjusted attribute name of a foreign element of `kind` (1 SVG, 2
// MathML); empty when the name keeps its form.
std::string_view h_attr_name(int kind, std::string_view name);
// Creates, inserts and pushes a foreign element of `kind`; NULL when it
// cannot be made.
QuorvelElement *h_open_foreign(HtmlParserContext *ctx, const char *name, int kind);
