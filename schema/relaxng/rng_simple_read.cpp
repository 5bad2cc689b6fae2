// Reading a grammar document into the simplification tree, with the syntax
// checks of RELAX NG: the attributes and children each element allows,
// names, datatype library URIs; inherited `ns` and `datatypeLibrary` made
// explicit, `name` attributes turned into name classes, prefixes expanded,
// `div` removed, external files read and the shorthand patterns written
// out (optional, zeroOrMore, mixed, several children).
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/errors/stack_guard.h"
#include "core/memory/alloc.h"
#include "core/text/xml_chars.h"
#include "schema/relaxng/rng_simple.h"

namespace qv {
namespace {

constexpr const char *kSimpleSchemaDatatypes = "http://www.w3.org/2001/XMLSchema-datatypes";

struct SimpleKindName {
  const char *name;
  SKind kind;
};

constexpr SimpleKindName kSimpleKinds[] = {
    {"element", kSElement},   {"attribute", kSAttribute}, {"group", kSGroup},       {"interleave", kSInterleave},
    {"choice", kSChoice},     {"optional", kSOptional},   {"zeroOrMore", kSZeroOrMore},
    {"oneOrMore", kSOneOrMore}, {"list", kSList},         {"mixed", kSMixed},       {"ref", kSRef},
    {"parentRef", kSParentRef}, {"empty", kSEmpty},       {"text", kSText},         {"value", kSValue},
    {"data", kSData},         {"notAllowed", kSNotAllowed}, {"externalRef", kSExternalRef},
    {"grammar", kSGrammar},   {"param", kSParam},         {"except", kSExcept},     {"name", kSName},
    {"anyName", kSAnyName},   {"nsName", kSNsName},       {"start", kSStart},       {"define", kSDefine},
    {"include", kSInclude},   {"div", kSDiv},
};

// Where an element stands decides which elements may stand there.
enum ReadPlace { kAtPattern, kAtNameClass, kAtNameExcept, kAtGrammarContent, kAtIncludeContent, kAtDataContent };

bool read_allowed_in(SKind kind, ReadPlace place) {
  switch (place) {
    case kAtPattern:
      return kind <= kSGrammar;
    case kAtNameClass:
      return kind == kSName || kind == kSAnyName || kind == kSNsName || kind == kSChoice;
    case kAtNameExcept:
      return kind == kSExcept;
    case kAtGrammarContent:
      return kind == kSStart || kind == kSDefine || kind == kSDiv || kind == kSInclude;
    case kAtIncludeContent:
      return kind == kSStart || kind == kSDefine || kind == kSDiv;
    case kAtDataContent:
      return kind == kSParam || kind == kSExcept;
  }
  return false;
}

// The unqualified attributes an element allows besides ns and datatypeLibrary.
bool read_attribute_allowed(SKind kind, const char *name) {
  auto is = [&](const char *n) { return std::strcmp(name, n) == 0; };
  if (is("ns") || is("datatypeLibrary")) return true;
  switch (kind) {
    case kSElement:
    case kSAttribute:
    case kSRef:
    case kSParentRef:
    case kSParam:
      return is("name");
    case kSDefine:
      return is("name") || is("combine");
    case kSStart:
      return is("combine");
    case kSData:
    case kSValue:
      return is("type");
    case kSExternalRef:
    case kSInclude:
      return is("href");
    default:
      return false;
  }
}

bool read_is_space(char c) { return is_xml_space(c); }

// An absolute URI without fragment, or the empty string.
bool simple_library_uri_ok(const char *uri) {
  if (uri[0] == '\0') return true;
  const char *p = uri;
  if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'))) return false;
  while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '+' ||
         *p == '-' || *p == '.')
    ++p;
  if (*p != ':' || p[1] == '\0') return false;
  for (++p; *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '#') return false;
    if (c == '%') {
      auto hex = [](char h) { return (h >= '0' && h <= '9') || (h >= 'a' && h <= 'f') || (h >= 'A' && h <= 'F'); };
      if (!hex(p[1]) || !hex(p[2])) return false;
      p += 2;
      continue;
    }
    if (c <= 0x20 || c == '<' || c == '>' || c == '"' || c == '{' || c == '}' || c == '|' || c == '\\' ||
        c == '^' || c == '`' || c == 0x7F)
      return false;
  }
  return true;
}

struct ReadInherited {
  const char *ns;       // null: none written above ("")
  const char *library;  // "" by default
};

class SimpleReader {
 public:
  SimpleReader(RngSimplifier &s, const char *base, int file_depth) : s_(s), base_(base), file_depth_(file_depth) {}
  SNode *read(QuorvelElement *e, ReadInherited in, ReadPlace place, int depth);

 private:
  const char *trimmed(const char *text) {
    while (read_is_space(*text)) ++text;
    size_t length = std::strlen(text);
    while (length > 0 && read_is_space(text[length - 1])) --length;
    return s_.keep(text, length);
  }
  // Expands a QName written on `e` into namespace and local name.
  bool expand(QuorvelElement *e, int line, const char *qname, const char *default_ns, SNode *name) {
    if (!is_qname(qname)) return s_.fail(line, "\"%s\" is not a valid name", qname);
    const char *colon = std::strchr(qname, ':');
    if (colon == nullptr) {
      name->ns = default_ns != nullptr ? default_ns : "";
      name->name = qname;
      return true;
    }
    const char *prefix = s_.keep(qname, static_cast<size_t>(colon - qname));
    if (prefix == nullptr) return s_.out_of_memory();
    const char *uri = std::strcmp(prefix, "xml") == 0 ? "http://www.w3.org/XML/1998/namespace"
                                                       : quorvel_element_namespace_for_prefix(e, prefix);
    if (uri == nullptr || uri[0] == '\0') return s_.fail(line, "prefix \"%s\" is not declared", prefix);
    name->ns = s_.keep(uri);
    name->name = colon + 1;
    return name->ns != nullptr || s_.out_of_memory();
  }
  // A QName value is kept as "{uri}local", read with the bindings of the
  // value element and its ns as the default namespace.
  bool qname_value(SNode *n, QuorvelElement *e) {
    SNode name{};
    if (!expand(e, n->line, trimmed(n->text), n->ns, &name)) return false;
    const size_t length = std::strlen(name.ns) + std::strlen(name.name) + 3;
    char *text = static_cast<char *>(rt_alloc(length));
    if (text == nullptr) return s_.out_of_memory();
    std::snprintf(text, length, "{%s}%s", name.ns, name.name);
    n->text = s_.keep(text);
    rt_free(text);
    return n->text != nullptr;
  }
  SNode *wrap(SKind kind, int line, SNode *children) {
    SNode *n = s_.node(kind, line);
    if (n != nullptr) n->first = children;
    return n;
  }
  // `own_ns`: the element's own ns attribute, which alone gives the
  // namespace of an attribute's name attribute.
  bool finish(SNode *n, QuorvelElement *e, ReadInherited in, const char *name_attr, const char *own_ns);
  SNode *external(SNode *n, QuorvelElement *e, ReadInherited in, bool grammar);

  RngSimplifier &s_;
  const char *base_;
  int file_depth_;
};

int chain_length(const SNode *n) {
  int c = 0;
  for (; n != nullptr; n = n->next) ++c;
  return c;
}

SNode *SimpleReader::read(QuorvelElement *e, ReadInherited in, ReadPlace place, int depth) {
  QuorvelNode *as_node = quorvel_element_as_node(e);
  const int line = quorvel_node_line(as_node);
  const char *local = quorvel_element_name(e);
  if (depth >= kRngMaxPatternDepth || !stack_left()) {
    s_.fail(line, "%s: patterns nested too deeply", local);
    return nullptr;
  }
  int kind = -1;
  for (const SimpleKindName &k : kSimpleKinds)
    if (std::strcmp(k.name, local) == 0) kind = k.kind;
  if (kind < 0) {
    s_.fail(line, "unknown RELAX NG element <%s>", local);
    return nullptr;
  }
  if (!read_allowed_in(static_cast<SKind>(kind), place)) {
    s_.fail(line, "<%s> is not allowed here", local);
    return nullptr;
  }
  SNode *n = s_.node(static_cast<SKind>(kind), line);
  if (n == nullptr) return nullptr;
  const char *name_attr = nullptr;
  const char *own_ns = nullptr;
  for (QuorvelAttribute *a = quorvel_element_first_attribute(e); a != nullptr; a = quorvel_attribute_next(a)) {
    const char *aname = quorvel_attribute_get_name(a);
    if (std::strcmp(aname, "xmlns") == 0 || std::strncmp(aname, "xmlns:", 6) == 0) continue;
    if (quorvel_attribute_prefix(a) != nullptr) {
      const char *uri = quorvel_attribute_namespace_uri(a);
      if (uri != nullptr && std::strcmp(uri, kRngNamespace) == 0) {
        s_.fail(line, "<%s>: attribute %s is not allowed", local, aname);
        return nullptr;
      }
      continue;  // foreign attributes are annotations
    }
    if (!read_attribute_allowed(n->kind, aname)) {
      s_.fail(line, "<%s>: attribute \"%s\" is not allowed", local, aname);
      return nullptr;
    }
    const char *value = quorvel_attribute_get_value(e, a);
    if (std::strcmp(aname, "ns") == 0) {
      own_ns = s_.keep(value);
    } else if (std::strcmp(aname, "datatypeLibrary") == 0) {
      if (!simple_library_uri_ok(value)) {
        s_.fail(line, "datatypeLibrary \"%s\" is not an absolute URI without fragment", value);
        return nullptr;
      }
      in.library = s_.keep(value);
    } else if (std::strcmp(aname, "name") == 0) {
      name_attr = trimmed(value);
    } else if (std::strcmp(aname, "type") == 0) {
      n->type = trimmed(value);
    } else if (std::strcmp(aname, "combine") == 0) {
      n->combine = trimmed(value);
      if (n->combine != nullptr && std::strcmp(n->combine, "choice") != 0 &&
          std::strcmp(n->combine, "interleave") != 0) {
        s_.fail(line, "combine=\"%s\": must be \"choice\" or \"interleave\"", n->combine);
        return nullptr;
      }
    } else if (std::strcmp(aname, "href") == 0) {
      n->text = s_.keep(value);
    }
    if (s_.failed()) return nullptr;
  }
  if (own_ns != nullptr) in.ns = own_ns;
  // Character content: the text of name, value and param; white space elsewhere.
  const bool holds_text = n->kind == kSName || n->kind == kSValue || n->kind == kSParam;
  SNode **tail = &n->first;
  bool first_element = true;
  for (QuorvelNode *c = quorvel_node_first_child(as_node); c != nullptr; c = quorvel_node_next_sibling(c)) {
    const int type = quorvel_node_get_type(c);
    if (type == QUORVEL_NODE_TEXT || type == QUORVEL_NODE_CDATA) {
      if (holds_text) continue;
      const char *text = type == QUORVEL_NODE_TEXT ? quorvel_text_node_get_content(c) : quorvel_cdata_node_get_content(c);
      for (const char *p = text; p != nullptr && *p; ++p)
        if (!read_is_space(*p)) {
          s_.fail(line, "<%s>: text is not allowed here", local);
          return nullptr;
        }
      continue;
    }
    if (type != QUORVEL_NODE_ELEMENT) continue;
    QuorvelElement *child = quorvel_node_as_element(c);
    if (holds_text) {
      s_.fail(line, "<%s>: elements are not allowed here", local);
      return nullptr;
    }
    if (!rng_in_namespace(child)) continue;
    ReadPlace child_place = kAtPattern;
    switch (n->kind) {
      case kSElement:
      case kSAttribute:
        child_place = first_element && name_attr == nullptr ? kAtNameClass : kAtPattern;
        break;
      case kSChoice:
      case kSExcept:
        child_place = place == kAtNameClass || place == kAtNameExcept ? kAtNameClass : kAtPattern;
        break;
      case kSAnyName:
      case kSNsName:
        child_place = kAtNameExcept;
        break;
      case kSData:
        child_place = kAtDataContent;
        break;
      case kSGrammar:
        child_place = kAtGrammarContent;
        break;
      case kSInclude:
        child_place = kAtIncludeContent;
        break;
      case kSDiv:
        child_place = place;
        break;
      case kSEmpty:
      case kSText:
      case kSNotAllowed:
      case kSRef:
      case kSParentRef:
      case kSExternalRef:
        s_.fail(line, "<%s> has no content", local);
        return nullptr;
      default:
        break;
    }
    first_element = false;
    SNode *read_child = read(child, in, child_place, depth + 1);
    if (read_child == nullptr) return nullptr;
    *tail = read_child;
    while (*tail != nullptr) tail = &(*tail)->next;
  }
  if (n->kind == kSValue || n->kind == kSParam || n->kind == kSName) {
    n->text = s_.keep(quorvel_element_text(e));
    if (n->text == nullptr) return nullptr;
  }
  if (n->kind == kSDiv) {
    // A div stands for its children.
    if (n->first == nullptr) return s_.node(kSDiv, line);
    return n->first;
  }
  if (!finish(n, e, in, name_attr, own_ns)) return nullptr;
  if (n->kind == kSExternalRef || n->kind == kSInclude) return external(n, e, in, n->kind == kSInclude);
  return n;
}

// Checks the children and writes out the shorthands.
bool SimpleReader::finish(SNode *n, QuorvelElement *e, ReadInherited in, const char *name_attr, const char *own_ns) {
  const int line = n->line;
  const int children = chain_length(n->first);
  switch (n->kind) {
    case kSElement:
    case kSAttribute: {
      SNode *name_class = nullptr;
      if (name_attr != nullptr) {
        name_class = s_.node(kSName, line);
        if (name_class == nullptr ||
            !expand(e, line, name_attr, n->kind == kSElement ? in.ns : own_ns, name_class))
          return false;
        name_class->next = n->first;
        n->first = name_class;
      } else if (n->first == nullptr) {
        return s_.fail(line, "<%s> needs a name", n->kind == kSElement ? "element" : "attribute");
      }
      name_class = n->first;
      SNode *patterns = name_class->next;
      const int count_patterns = chain_length(patterns);
      if (n->kind == kSElement && count_patterns == 0) return s_.fail(line, "<element> needs a pattern");
      if (n->kind == kSAttribute && count_patterns > 1)
        return s_.fail(line, "<attribute> holds at most one pattern");
      if (count_patterns == 0) patterns = s_.node(kSText, line);
      if (count_patterns > 1) patterns = wrap(kSGroup, line, patterns);
      if (patterns == nullptr) return false;
      name_class->next = patterns;
      return true;
    }
    case kSName:
      return expand(e, line, n->text == nullptr ? "" : trimmed(n->text), in.ns, n);
    case kSNsName:
      n->ns = in.ns != nullptr ? in.ns : "";
      [[fallthrough]];
    case kSAnyName:
      if (children > 1) return s_.fail(line, "a name class holds at most one <except>");
      return true;
    case kSExcept:
    case kSGroup:
    case kSInterleave:
    case kSChoice:
    case kSOneOrMore:
    case kSZeroOrMore:
    case kSOptional:
    case kSList:
    case kSMixed:
    case kSDefine:
      if (children == 0) return s_.fail(line, "<%s> needs content", kSimpleKinds[n->kind].name);
      if (n->kind == kSDefine && name_attr == nullptr) return s_.fail(line, "<define> needs a name");
      if (n->kind == kSDefine && !is_ncname(name_attr))
        return s_.fail(line, "\"%s\" is not a valid definition name", name_attr);
      n->name = name_attr;
      if (children > 1 && n->kind != kSGroup && n->kind != kSInterleave && n->kind != kSChoice) {
        const SKind inner = n->kind == kSExcept ? kSChoice : kSGroup;
        if ((n->first = wrap(inner, line, n->first)) == nullptr) return false;
      }
      if (children == 1 && (n->kind == kSGroup || n->kind == kSInterleave || n->kind == kSChoice)) {
        SNode *only = n->first;
        SNode *next = n->next;
        *n = *only;
        n->next = next;
      }
      if (n->kind == kSMixed) {
        SNode *text = s_.node(kSText, line);
        if (text == nullptr) return false;
        n->first->next = text;
        n->kind = kSInterleave;
      } else if (n->kind == kSOptional || n->kind == kSZeroOrMore) {
        SNode *empty = s_.node(kSEmpty, line);
        if (empty == nullptr) return false;
        if (n->kind == kSZeroOrMore && (n->first = wrap(kSOneOrMore, line, n->first)) == nullptr) return false;
        n->first->next = empty;
        n->kind = kSChoice;
      }
      return true;
    case kSStart:
      if (children != 1) return s_.fail(line, "<start> holds exactly one pattern");
      return true;
    case kSRef:
    case kSParentRef:
      if (name_attr == nullptr) return s_.fail(line, "<%s> needs a name", kSimpleKinds[n->kind].name);
      if (!is_ncname(name_attr)) return s_.fail(line, "\"%s\" is not a valid definition name", name_attr);
      n->name = name_attr;
      return true;
    case kSParam:
      if (name_attr == nullptr) return s_.fail(line, "<param> needs a name");
      n->name = name_attr;
      return true;
    case kSData: {
      if (n->type == nullptr) return s_.fail(line, "<data> needs a type");
      n->library = in.library;
      bool seen_except = false;
      for (SNode *c = n->first; c != nullptr; c = c->next) {
        if (seen_except) return s_.fail(c->line, "<data>: nothing may follow <except>");
        seen_except = c->kind == kSExcept;
      }
      return true;
    }
    case kSValue:
      if (n->type == nullptr) {
        n->type = "token";
        n->library = "";
      } else {
        n->library = in.library;
      }
      n->ns = in.ns != nullptr ? in.ns : "";
      if (std::strcmp(n->type, "QName") == 0 && std::strcmp(n->library, kSimpleSchemaDatatypes) == 0) return qname_value(n, e);
      return true;
    case kSExternalRef:
    case kSInclude:
      if (n->text == nullptr) return s_.fail(line, "<%s> needs an href", kSimpleKinds[n->kind].name);
      return true;
    default:
      return true;
  }
}

// Reads the file an externalRef or include names.
SNode *SimpleReader::external(SNode *n, QuorvelElement *, ReadInherited in, bool grammar) {
  const char *what = grammar ? "include" : "externalRef";
  const char *href = n->text;
  if (base_ == nullptr) {
    s_.fail(n->line, "%s %s: no base URI (read the grammar from its file)", what, href);
    return nullptr;
  }
  if (std::strchr(href, '#') != nullptr) {
    s_.fail(n->line, "%s %s: a fragment identifier is not allowed", what, href);
    return nullptr;
  }
  char path[1024];
  RngMessage inner{};
  const bool absolute = href[0] == '/';
  QuorvelDocument *document = rng_load_grammar_file(what, href, absolute, base_, file_depth_, path, inner);
  if (document == nullptr) {
    s_.fail(n->line, "%s", inner.text);
    return nullptr;
  }
  char directory[1024];
  if (!rng_directory_of(path, directory, sizeof directory)) std::snprintf(directory, sizeof directory, ".");
  QuorvelElement *root = quorvel_document_root(document);
  SNode *read_root = nullptr;
  if (root == nullptr || !rng_in_namespace(root) || (grammar && !rng_is(root, "grammar"))) {
    s_.fail(n->line, "%s %s: the root is not a RELAX NG %s", what, href, grammar ? "grammar" : "pattern");
  } else {
    read_root = s_.read_root(root, s_.keep(directory), in.ns, file_depth_ + 1, grammar);
  }
  quorvel_document_free(document);
  if (read_root == nullptr) return nullptr;
  if (!grammar) {
    read_root->next = nullptr;
    return read_root;
  }
  n->loaded = read_root;
  return n;
}

}  // namespace

SNode *RngSimplifier::read_root(QuorvelElement *root, const char *base, const char *ns, int file_depth,
                                bool grammar_only) {
  SimpleReader reader(*this, base, file_depth);
  ReadInherited in{ns, ""};
  (void)grammar_only;
  return reader.read(root, in, kAtPattern, 0);
}

}  // namespace qv
