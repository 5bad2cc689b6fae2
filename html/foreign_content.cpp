// SVG and MathML content: name tables, breakout tags and foreign elements.
#include "html/foreign_content.h"

#include <cstring>

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/memory/pool.h"
#include "html/bytes.h"
#include "html/context.h"
#include "html/foreign_points.h"
#include "html/insertion.h"

namespace {

using std::string_view;

// A lower-case name, as it is looked up, and the mixed-case spelling that replaces it.
struct NamePair {
  string_view lower;
  string_view adjusted;
};

// Only names whose spelling changes are listed; others, such as "path", miss and are kept. Lookup
// is a linear scan for an exact match, so the order is free but the left side must be lower case.
constexpr NamePair kSvgTagNames[] = {
    {"altglyph", "altGlyph"}, {"altglyphdef", "altGlyphDef"}, {"altglyphitem", "altGlyphItem"},
    {"animatecolor", "animateColor"}, {"animatemotion", "animateMotion"},
    {"animatetransform", "animateTransform"}, {"clippath", "clipPath"}, {"feblend", "feBlend"},
    {"fecolormatrix", "feColorMatrix"}, {"fecomponenttransfer", "feComponentTransfer"},
    {"fecomposite", "feComposite"}, {"feconvolvematrix", "feConvolveMatrix"},
    {"fediffuselighting", "feDiffuseLighting"}, {"fedisplacementmap", "feDisplacementMap"},
    {"fedistantlight", "feDistantLight"}, {"fedropshadow", "feDropShadow"}, {"feflood", "feFlood"},
    {"fefunca", "feFuncA"}, {"fefuncb", "feFuncB"}, {"fefuncg", "feFuncG"}, {"fefuncr", "feFuncR"},
    {"fegaussianblur", "feGaussianBlur"}, {"feimage", "feImage"}, {"femerge", "feMerge"},
    {"femergenode", "feMergeNode"}, {"femorphology", "feMorphology"}, {"feoffset", "feOffset"},
    {"fepointlight", "fePointLight"}, {"fespecularlighting", "feSpecularLighting"},
    {"fespotlight", "feSpotLight"}, {"fetile", "feTile"}, {"feturbulence", "feTurbulence"},
    {"foreignobject", "foreignObject"}, {"glyphref", "glyphRef"}, {"lineargradient", "linearGradient"},
    {"radialgradient", "radialGradient"}, {"textpath", "textPath"},
};
// Pins the row count, so a row lost or added by accident stops the build.
static_assert(std::size(kSvgTagNames) == 37);

// Kept apart from the tag table because tags and attributes are looked up separately; glyphref is
// in both.
constexpr NamePair kSvgAttributeNames[] = {
    {"attributename", "attributeName"}, {"attributetype", "attributeType"},
    {"basefrequency", "baseFrequency"}, {"baseprofile", "baseProfile"}, {"calcmode", "calcMode"},
    {"clippathunits", "clipPathUnits"}, {"diffuseconstant", "diffuseConstant"}, {"edgemode", "edgeMode"},
    {"filterunits", "filterUnits"}, {"glyphref", "glyphRef"}, {"gradienttransform", "gradientTransform"},
    {"gradientunits", "gradientUnits"}, {"kernelmatrix", "kernelMatrix"},
    {"kernelunitlength", "kernelUnitLength"}, {"keypoints", "keyPoints"}, {"keysplines", "keySplines"},
    {"keytimes", "keyTimes"}, {"lengthadjust", "lengthAdjust"}, {"limitingconeangle", "limitingConeAngle"},
    {"markerheight", "markerHeight"}, {"markerunits", "markerUnits"}, {"markerwidth", "markerWidth"},
    {"maskcontentunits", "maskContentUnits"}, {"maskunits", "maskUnits"}, {"numoctaves", "numOctaves"},
    {"pathlength", "pathLength"}, {"patterncontentunits", "patternContentUnits"},
    {"patterntransform", "patternTransform"}, {"patternunits", "patternUnits"}, {"pointsatx", "pointsAtX"},
    {"pointsaty", "pointsAtY"}, {"pointsatz", "pointsAtZ"}, {"preservealpha", "preserveAlpha"},
    {"preserveaspectratio", "preserveAspectRatio"}, {"primitiveunits", "primitiveUnits"}, {"refx", "refX"},
    {"refy", "refY"}, {"repeatcount", "repeatCount"}, {"repeatdur", "repeatDur"},
    {"requiredextensions", "requiredExtensions"}, {"requiredfeatures", "requiredFeatures"},
    {"specularconstant", "specularConstant"}, {"specularexponent", "specularExponent"},
    {"spreadmethod", "spreadMethod"}, {"startoffset", "startOffset"}, {"stddeviation", "stdDeviation"},
    {"stitchtiles", "stitchTiles"}, {"surfacescale", "surfaceScale"}, {"systemlanguage", "systemLanguage"},
    {"tablevalues", "tableValues"}, {"targetx", "targetX"}, {"targety", "targetY"},
    {"textlength", "textLength"}, {"viewbox", "viewBox"}, {"viewtarget", "viewTarget"},
    {"xchannelselector", "xChannelSelector"}, {"ychannelselector", "yChannelSelector"},
    {"zoomandpan", "zoomAndPan"},
};
static_assert(std::size(kSvgAttributeNames) == 58);

// HTML start tags that close foreign content instead of becoming part of it. The font tag is
// absent because it does so only with certain attributes, which h_font_break tests.
constexpr string_view kBreakoutNames[] = {
    "b",  "big", "blockquote", "body", "br", "center", "code", "dd",   "div",  "dl",   "dt",
    "em", "embed", "h1", "h2", "h3", "h4", "h5", "h6", "head", "hr", "i", "img", "li", "listing",
    "menu", "meta", "nobr", "ol", "p", "pre", "ruby", "s", "small", "span", "strong", "strike", "sub",
    "sup", "table", "tt", "u", "ul", "var",
};
static_assert(std::size(kBreakoutNames) == 44);

// The view points into a static table, so it stays valid for the whole run. Empty means no entry,
// which is unambiguous since no replacement is empty.
template <size_t N>
string_view adjusted(const NamePair (&table)[N], string_view name) {
  for (const NamePair &pair : table)
    if (pair.lower == name) return pair.adjusted;
  return {};
}

// Bytes that can be part of an attribute name in the raw tag text.
inline bool attribute_name_byte(unsigned char c) { return !h_is_space(c) && c != '/' && c != '=' && c != '>'; }

// Must match a stored foreignObject against "foreignobject", so it relies on a comparison that
// ignores case.
bool named(const QuorvelElement *element, const char *lower) { return h_ieq_raw(element_local_name(element), lower); }

}  // namespace

// Picks the namespace of a start tag from its name and the top of the stack: 0 for HTML, 1 for
// SVG, 2 for MathML, the same numbers h_open_foreign takes as kind. An empty stack gives 0 before
// the name is looked at. The name is compared exactly, so it must be lower case.
int h_start_ns(const HtmlParserContext *ctx, const char *name) {
  if (ctx->depth == 0) return 0;
  string_view n(name);
  // These two are settled before the top entry is examined, so math directly inside an svg element
  // still gives 2.
  if (n == "svg") return 1;
  if (n == "math") return 2;
  size_t top = ctx->depth - 1;
  uint8_t kind = ctx->foreign[top];
  if (kind == 0) return 0;
  QuorvelElement *element = ctx->element[top];
  if (kind == 2) {
    // Children of these MathML text elements are HTML, apart from mglyph and malignmark. A span
    // under mi gives 0, an mglyph there gives 2.
    for (const char *point : {"mi", "mo", "mn", "ms", "mtext"})
      if (named(element, point)) return n == "mglyph" || n == "malignmark" ? 2 : 0;
    // This element goes either way: HTML children when h_is_int_point accepts its entry, MathML
    // children otherwise.
    if (named(element, "annotation-xml")) return h_is_int_point(ctx, top) ? 0 : 2;
    return 2;
  }
  // The SVG elements whose children are HTML. The rest pass their own namespace on: g under svg
  // gives 1, p under desc gives 0.
  for (const char *point : {"desc", "foreignobject", "title"})
    if (named(element, point)) return 0;
  return 1;
}

int h_is_breakout(string_view name) {
  for (string_view b : kBreakoutNames)
    if (b == name) return 1;
  return 0;
}

// Returns 1 when the raw tag text has a face, size or color attribute. Each value is skipped
// whole, so title="color" gives 0, while title='a>b' size=2 steps over the quoted '>' and gives 1.
int h_font_break(const char *p, const char *end) {
  while (p < end) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (h_is_space(c) || c == '/') {
      ++p;
      continue;
    }
    if (c == '>') return 0;
    // The name is empty when this byte is '='. The code below then consumes the '=' and its value,
    // so each pass moves p forward and the loop ends.
    const char *name = p;
    while (p < end && attribute_name_byte(static_cast<unsigned char>(*p))) ++p;
    string_view n(name, static_cast<size_t>(p - name));
    // Tested before looking for '=', so an attribute without a value counts too.
    if (h_one_of(n, {"face", "FACE", "size", "SIZE", "color", "COLOR"})) return 1;
    while (p < end && h_is_space(static_cast<unsigned char>(*p))) ++p;
    if (p >= end || *p != '=') continue;
    ++p;
    while (p < end && h_is_space(static_cast<unsigned char>(*p))) ++p;
    if (p < end && (*p == '"' || *p == '\'')) {
      // The search starts after the opening quote. With no closing quote the remainder counts as
      // the value and the result is 0.
      const char *close = static_cast<const char *>(std::memchr(p + 1, *p, static_cast<size_t>(end - p - 1)));
      p = close ? close + 1 : end;
    } else {
      while (p < end && !h_is_space(static_cast<unsigned char>(*p)) && *p != '>') ++p;
    }
  }
  return 0;
}

// A miss returns the argument itself, so the result may refer to the caller's bytes and is valid
// only as long as they are.
string_view h_svg_name(string_view name) {
  string_view svg = adjusted(kSvgTagNames, name);
  return svg.empty() ? name : svg;
}

// Unlike h_svg_name, a miss gives an empty view, so the caller can tell that there is no
// replacement. A kind other than 2 uses the SVG table.
string_view h_attr_name(int kind, string_view name) {
  if (kind == 2) return name == "definitionurl" ? string_view("definitionURL") : string_view();
  return adjusted(kSvgAttributeNames, name);
}

// Opens the element and marks its stack entry with kind, 1 or 2. Running out of memory for the
// name gives null, whereas for the namespace URI the element is still returned, only without that
// URI.
QuorvelElement *h_open_foreign(HtmlParserContext *ctx, const char *name, int kind) {
  string_view n(name);
  if (kind == 1) {
    string_view svg = adjusted(kSvgTagNames, n);
    if (!svg.empty()) {
      // Copied before anything is opened, so a failure here leaves the stack untouched. A name
      // with no replacement is passed on as the caller's own pointer.
      name = quorvel_pool_strndup(ctx->pool, svg.data(), svg.size());
      if (!name) return nullptr;
      n = svg;
    }
  }
  // A foreign element carries no tag id, even when an HTML element has its
  // name: the HTML rules test tag ids, and an SVG frameset, select or tr
  // must not filter, swallow or foster the content that follows it.
  QuorvelElement *element = h_open_element_borrowed(ctx, name, kHtmlUnknownTag);
  if (!element) return nullptr;
  // A reference into the context, so the copy made for the first element of a namespace is reused
  // by later ones. A failed copy stays null and is tried again next time.
  const char *&uri = ctx->foreign_uri[kind == 1 ? 0 : 1];
  if (!uri) {
    string_view text = kind == 1 ? kHtmlSvgUri : kHtmlMathUri;
    uri = quorvel_pool_strndup(ctx->pool, text.data(), text.size());
  }
  ElementExtension *extension = uri ? element_extension_create(element, ctx->pool, ctx->document) : nullptr;
  if (extension) {
    extension->namespace_uri = uri;
    ctx->document->namespaces_used = 1;
  }
  // The top entry is marked only if it is this element, so that no other entry turns foreign.
  // h_start_ns reads the mark to place the children; without it they would be taken as HTML.
  if (ctx->depth && ctx->element[ctx->depth - 1] == element) ctx->foreign[ctx->depth - 1] = static_cast<uint8_t>(kind);
  return element;
}
