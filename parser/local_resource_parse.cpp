// Resources parsed with their external entities read from local files.
#include "parser/local_resource_parse.h"

#include "parser/direct_parse.h"
#include "parser/input_conversion.h"
#include "parser/local_entity_loader.h"

namespace {

// Converts the bytes to UTF-8 and gives them to the single-pass parser, together with a
// DpExternalReading that says which external entities to read and against which base. Both public
// functions end here: the first always reads general entities and lets the caller choose about
// parameter entities, the second does the reverse and passes no arena zone.
QuorvelDocument *parse(const char *bytes, size_t length, const char *uri, bool parameter_entities,
                       bool general_entities, qv::BlockZone *arena_zone) {
  qv::Utf8Input input;
  if (qv::make_utf8_input(bytes, length, &input) != QUORVEL_OK) return nullptr;
  // An empty text is refused by the plain parser with its own message.
  if (input.length() == 0) return quorvel_parse_string(input.text(), input.length(), nullptr);
  DpExternalReading external;
  external.general_entities = general_entities;
  external.refuse_undeclared = true;
  external.base = uri;
  external.arena_zone = arena_zone;
  // Without a URI the loader stays unset, even when parameter entities were asked for. The loader
  // is given the caller's pointer, not a copy.
  if (parameter_entities && uri) {
    external.pe_loader = load_local_parameter_entity;
    external.pe_loader_data = const_cast<char *>(uri);
  }
  return direct_parse_external(input.text(), input.length(), 0, external);
}

}  // namespace

QuorvelDocument *parse_local_resource(const char *bytes, size_t length, const char *uri, bool parameter_entities,
                                      qv::BlockZone *arena_zone) {
  return parse(bytes, length, uri, parameter_entities, true, arena_zone);
}

QuorvelDocument *parse_local_resource_with(const char *bytes, size_t length, const char *uri, bool general_entities) {
  return parse(bytes, length, uri, true, general_entities, nullptr);
}
