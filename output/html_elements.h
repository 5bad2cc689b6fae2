// What the HTML and XHTML output methods know about element names: the
// HTML element classes, the line-break rules built on them and the XHTML
// empty elements.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/records/node_records.h"

inline constexpr uint8_t kHtmlVoid = 1;     // no end tag
inline constexpr uint8_t kHtmlInline = 2;
inline constexpr uint8_t kHtmlBlock = 4;
inline constexpr uint8_t kHtmlRawText = 8;  // content written unescaped

inline constexpr char kXhtmlNamespace[] = "http://www.w3.org/1999/xhtml";

// Class bits of an HTML element by its local name (ASCII case ignored); 0
// for a prefixed element, an unknown name, an empty name or one longer than
// 15 bytes.
uint8_t html_elem_sem_flags(const QuorvelElement *element);

// A block element breaks after itself when it has a next sibling that is
// not text and its parent (if any) is not named with a leading "p".
bool html_break_after_elem(const QuorvelElement *element);

// A block element not named with a leading "p" whose only child K is an
// element, when K has a child element, or K is such a block element whose
// first child is not text and has a following sibling.
bool html_block_child_needs_lines(const QuorvelElement *element);

// A block element not named with a leading "p" whose first child is not
// text and has a following sibling.
bool html_block_opens_lines(const QuorvelElement *element);

// An unprefixed element whose local name is one of the XHTML 1.0 empty
// elements, or with `html5_voids` also an HTML 5 void element (exact case),
// and whose namespace is absent or XHTML.
bool xhtml_is_empty_elem(const QuorvelElement *element, bool html5_voids);

// An HTML boolean attribute (HTML 4.01 and HTML 5: checked, selected, ...)
// written with its own name as its value, ASCII case ignored in both: the
// html method writes it in minimized form (Serialization 3.1 §7.1).
bool html_attribute_minimizes(std::string_view name, std::string_view value);

// An attribute (named without its prefix) that holds a URI on this element
// in HTML 4.01 (a@href, img@src, form@action, q@cite, ...), ASCII case
// ignored in both names.
bool html_uri_attribute(const QuorvelElement *element, std::string_view attribute);
