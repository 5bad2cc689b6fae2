// The indentation of XML output from XSLT 2.0 on, laid out as Saxon-HE
// writes it: three spaces a level; an element's start tag, end tag,
// comment or processing instruction goes on a new line only where it
// follows a start or end tag (text met since keeps the run on its line);
// white space between tags gives way to the indentation; nothing is
// indented within xml:space="preserve" or an element named by
// suppress-indentation; a start tag whose attributes and
// namespace declarations run long puts each after the first on a line of
// its own, under the first. XSLT 1.0 stylesheets keep the layout of the
// serializer's own indentation (libxslt's).
#pragma once

#include <cstddef>
#include <string_view>

struct OutputBuffer;

// The elements indented nowhere within: `count` expanded names, each
// "{uri}local" ("{}local" for no namespace), or lexical QNames matched as
// written.
struct IndentSuppression {
  const char *const *names;
  size_t count;
};

// Appends `text`, the serialized result without indentation (an XML
// declaration ending its line may lead it), to `out` laid out as above:
// the declaration ends its line unless text comes first, and a line feed
// follows the last markup (none follows text).
void xml_indent_layout(std::string_view text, const IndentSuppression &suppressed, OutputBuffer *out);

struct QuorvelElement;
// Of each run of white-space-only text nodes among an element's children
// (each node one piece the transform wrote), drops all but the last, as
// Saxon-HE's indentation does; not within elements where the layout is off.
void xml_indent_drop_replaced_whitespace(QuorvelElement *root, const IndentSuppression &suppressed);
