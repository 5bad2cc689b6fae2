#include "libxml2_oracle.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <vector>

namespace qvtest {
namespace {

struct Collected {
  std::string messages;
  bool errors = false;  // anything above a warning
};

void collect(void *context, xmlErrorPtr error) {
  auto *out = static_cast<Collected *>(context);
  if (!error) return;
  if (error->message) out->messages += error->message;
  // A namespace name that is no RFC 3986 URI reference (an IRI with
  // characters beyond ASCII, say) is reported at error level by libxml2,
  // though Namespaces in XML makes it no namespace constraint: the
  // document stays well-formed and libxml2 builds it. Kept difference.
  if (error->code == XML_WAR_NS_URI || error->code == XML_WAR_NS_URI_RELATIVE) return;
  if (error->level >= XML_ERR_ERROR) out->errors = true;
}

void silent(void *, const char *, ...) {}

std::string expanded(const char *uri, std::string_view local) {
  std::string out = "{";
  out.append(uri ? uri : "").append("}").append(local);
  return out;
}

// "<!--text-->" or "<?target data?>".
std::string leaf(const char *open, const char *target, const char *text, const char *close) {
  std::string out = open;
  if (target) out.append(target).append(" ");
  out.append(text ? text : "").append(close);
  return out;
}

// Element start: its expanded name and sorted attributes.
std::string start_tag(const std::string &name, std::vector<std::string> attributes) {
  std::sort(attributes.begin(), attributes.end());
  std::string out = "<";
  out.append(name);
  for (const std::string &a : attributes) out.append(" ").append(a);
  return out.append(">");
}

// Adjacent text and CDATA read as one text.
struct TextRun {
  std::string pending;
  void flush(std::string *out) {
    if (!pending.empty()) out->append("\"").append(pending).append("\"");
    pending.clear();
  }
};

// libxml2 hands out a namespace name whose declaration wrote '&' as
// "&amp;" with the '&' as "&#38;" (kept difference: the name is the
// attribute's value, with the '&').
std::string namespace_of(xmlNsPtr ns) {
  if (!ns) return {};
  const std::string_view href = reinterpret_cast<const char *>(ns->href);
  std::string uri;
  for (size_t i = 0; i < href.size(); ++i) {
    uri.push_back(href[i]);
    if (href.substr(i, 5) == "&#38;") i += 4;
  }
  return uri;
}

void libxml2_names(xmlNodePtr node, std::string *out) {
  TextRun run;
  for (xmlNodePtr n = node; n; n = n->next) {
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
      run.pending += reinterpret_cast<const char *>(n->content);
      continue;
    }
    run.flush(out);
    if (n->type == XML_ELEMENT_NODE) {
      std::vector<std::string> attributes;
      for (xmlAttrPtr a = n->properties; a; a = a->next) {
        xmlChar *value = xmlNodeListGetString(n->doc, a->children, 1);
        attributes.push_back(expanded(namespace_of(a->ns).c_str(), reinterpret_cast<const char *>(a->name))
                                 .append("=")
                                 .append(value ? reinterpret_cast<char *>(value) : ""));
        xmlFree(value);
      }
      *out += start_tag(expanded(namespace_of(n->ns).c_str(), reinterpret_cast<const char *>(n->name)), attributes);
      libxml2_names(n->children, out);
      out->append("</>");
    } else if (n->type == XML_COMMENT_NODE) {
      *out += leaf("<!--", nullptr, reinterpret_cast<const char *>(n->content), "-->");
    } else if (n->type == XML_PI_NODE) {
      *out += leaf("<?", reinterpret_cast<const char *>(n->name), reinterpret_cast<const char *>(n->content), "?>");
    }
  }
  run.flush(out);
}

// A reader turns CR LF and lone CR into LF (XML 1.0 2.11): comments and
// instructions, which have no character references, come back so.
const char *line_ends_read(const char *text, std::string *scratch) {
  if (!text) return nullptr;
  scratch->clear();
  for (const char *p = text; *p; ++p) {
    if (*p != '\r') {
      scratch->push_back(*p);
      continue;
    }
    scratch->push_back('\n');
    if (p[1] == '\n') ++p;
  }
  return scratch->c_str();
}

std::string_view local_part(std::string_view name) {
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

void own_names(QuorvelNode *node, std::string *out) {
  TextRun run;
  for (QuorvelNode *n = node; n; n = quorvel_node_next_sibling(n)) {
    const int kind = quorvel_node_get_type(n);
    if (kind == QUORVEL_NODE_TEXT || kind == QUORVEL_NODE_CDATA) {
      // A CDATA section cannot escape a carriage return: it comes back as
      // a line feed (libxml2 writes them the same way).
      std::string scratch;
      const char *text = kind == QUORVEL_NODE_TEXT ? quorvel_text_node_get_content(n)
                                                   : line_ends_read(quorvel_cdata_node_get_content(n), &scratch);
      run.pending += text ? text : "";
      continue;
    }
    run.flush(out);
    if (kind == QUORVEL_NODE_ELEMENT) {
      QuorvelElement *e = quorvel_node_as_element(n);
      std::vector<std::string> attributes;
      for (QuorvelAttribute *a = quorvel_element_first_attribute(e); a; a = quorvel_attribute_next(a)) {
        std::string_view name = quorvel_attribute_get_name(a);
        if (name == "xmlns" || name.substr(0, 6) == "xmlns:") continue;
        const char *value = quorvel_attribute_get_value(e, a);
        attributes.push_back(
            expanded(quorvel_attribute_namespace_uri(a), local_part(name)).append("=").append(value ? value : ""));
      }
      *out += start_tag(expanded(quorvel_element_namespace(e), quorvel_element_name(e)), attributes);
      own_names(quorvel_node_first_child(n), out);
      out->append("</>");
    } else if (kind == QUORVEL_NODE_COMMENT) {
      std::string scratch;
      *out += leaf("<!--", nullptr, line_ends_read(quorvel_comment_node_get_content(n), &scratch), "-->");
    } else if (kind == QUORVEL_NODE_PI) {
      // White space leading the data is read as the separator after the
      // target (XML 1.0 2.6), whatever writes it.
      std::string scratch;
      const char *data = line_ends_read(quorvel_pi_node_get_data(n), &scratch);
      while (data && (*data == ' ' || *data == '\t' || *data == '\n')) ++data;
      *out += leaf("<?", quorvel_pi_node_get_target(n), data, "?>");
    }
  }
  run.flush(out);
}

}  // namespace

OracleVerdict libxml2_read(std::string_view bytes) {
  OracleVerdict verdict;
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  xmlSetGenericErrorFunc(nullptr, silent);
  // Namespace names that are not URIs draw warnings only: Namespaces in
  // XML makes no constraint of it.
  Collected collected;
  xmlSetStructuredErrorFunc(&collected, collect);
  xmlDocPtr doc = xmlCtxtReadMemory(context, bytes.data(), static_cast<int>(bytes.size()), "input.xml", nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOWARNING);
  verdict.well_formed = doc != nullptr && context->wellFormed && !collected.errors;
  verdict.errors = collected.messages;
  if (doc && verdict.well_formed) {
    xmlChar *text = nullptr;
    int n = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_0, nullptr, 0, &text);
    if (n >= 0 && text) verdict.canonical.assign(reinterpret_cast<char *>(text), static_cast<size_t>(n));
    xmlFree(text);
    libxml2_names(xmlDocGetRootElement(doc), &verdict.names);
  }
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  if (doc) xmlFreeDoc(doc);
  xmlFreeParserCtxt(context);
  return verdict;
}

std::string expanded_names(QuorvelDocument *doc) {
  std::string out;
  QuorvelElement *root = quorvel_document_root(doc);
  if (root) own_names(quorvel_element_as_node(root), &out);
  return out;
}

}  // namespace qvtest
