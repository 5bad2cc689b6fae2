// Whether an element declaration's type is derived by restriction from
// another declaration's type, as a restricting content model requires
// of the elements it keeps.
#include <cstring>
#include <string_view>

#include "schema/xsd/derivation/restriction_checks.h"
#include "schema/xsd/model/tree.h"
#include "schema/xsd/model/wildcard_tokens.h"

namespace {

struct BuiltinParent {
  std::string_view type;
  std::string_view parent;
};

// The built-in datatypes under xs:anySimpleType, each with the type it
// restricts (lists and primitives restrict xs:anySimpleType).
constexpr BuiltinParent kBuiltinParents[] = {
    {"anySimpleType", "anyType"},
    {"string", "anySimpleType"},         {"boolean", "anySimpleType"},      {"decimal", "anySimpleType"},
    {"float", "anySimpleType"},          {"double", "anySimpleType"},       {"duration", "anySimpleType"},
    {"dateTime", "anySimpleType"},       {"time", "anySimpleType"},         {"date", "anySimpleType"},
    {"gYearMonth", "anySimpleType"},     {"gYear", "anySimpleType"},        {"gMonthDay", "anySimpleType"},
    {"gDay", "anySimpleType"},           {"gMonth", "anySimpleType"},       {"hexBinary", "anySimpleType"},
    {"base64Binary", "anySimpleType"},   {"anyURI", "anySimpleType"},       {"QName", "anySimpleType"},
    {"NOTATION", "anySimpleType"},       {"NMTOKENS", "anySimpleType"},     {"IDREFS", "anySimpleType"},
    {"ENTITIES", "anySimpleType"},       {"anyAtomicType", "anySimpleType"},
    {"normalizedString", "string"},      {"token", "normalizedString"},     {"language", "token"},
    {"NMTOKEN", "token"},                {"Name", "token"},                 {"NCName", "Name"},
    {"ID", "NCName"},                    {"IDREF", "NCName"},               {"ENTITY", "NCName"},
    {"integer", "decimal"},              {"nonPositiveInteger", "integer"}, {"negativeInteger", "nonPositiveInteger"},
    {"long", "integer"},                 {"int", "long"},                   {"short", "int"},
    {"byte", "short"},                   {"nonNegativeInteger", "integer"}, {"unsignedLong", "nonNegativeInteger"},
    {"unsignedInt", "unsignedLong"},     {"unsignedShort", "unsignedInt"},  {"unsignedByte", "unsignedShort"},
    {"positiveInteger", "nonNegativeInteger"},
    {"dateTimeStamp", "dateTime"},       {"dayTimeDuration", "duration"},   {"yearMonthDuration", "duration"},
};

constexpr int kMaxRestrictionSteps = 64;

// A type named by expanded name, or an anonymous one by its definition.
struct TypeRef {
  const char *ns = "";
  const char *local = nullptr;
  QuorvelElement *anonymous = nullptr;
};

TypeRef named(QuorvelElement *scope, const char *qname) { return {xsd_qname_namespace(scope, qname), xsd_qname_local(qname)}; }

// The declaration's type; a declaration without one has xs:anyType.
TypeRef declared_type(QuorvelElement *decl) {
  if (const char *type = xsd_attr(decl, "type")) return named(decl, type);
  for (QuorvelElement *c = xsd_first(decl); c; c = xsd_next(c))
    if (xsd_is(c, "complexType") || xsd_is(c, "simpleType")) return {"", nullptr, c};
  return {kXsdNamespace, "anyType"};
}

bool same(const TypeRef &a, const TypeRef &b) {
  if (a.anonymous || b.anonymous) return a.anonymous == b.anonymous;
  return xsd_eq(a.local, b.local) && xsd_eq(a.ns, b.ns);
}

enum class Step { kFound, kNone, kUnknown, kNotRestriction };

// The type a definition restricts.
Step base_of_definition(QuorvelElement *def, TypeRef *out) {
  if (xsd_is(def, "simpleType")) {
    QuorvelElement *r = xsd_find_child(def, "restriction");
    if (!r) {
      *out = {kXsdNamespace, "anySimpleType"};
      return Step::kFound;
    }
    const char *base = xsd_attr(r, "base");
    if (!base) return Step::kUnknown;
    *out = named(r, base);
    return Step::kFound;
  }
  QuorvelElement *content = xsd_find_child(def, "complexContent");
  if (!content) content = xsd_find_child(def, "simpleContent");
  if (!content) {
    *out = {kXsdNamespace, "anyType"};
    return Step::kFound;
  }
  if (xsd_find_child(content, "extension")) return Step::kNotRestriction;
  QuorvelElement *r = xsd_find_child(content, "restriction");
  const char *base = r ? xsd_attr(r, "base") : nullptr;
  if (!base) return Step::kUnknown;
  *out = named(r, base);
  return Step::kFound;
}

Step base_of(const RestrictionModel *model, const TypeRef &type, TypeRef *out) {
  if (type.anonymous) return base_of_definition(type.anonymous, out);
  if (xsd_eq(type.ns, kXsdNamespace)) {
    for (const BuiltinParent &row : kBuiltinParents)
      if (row.type == type.local) {
        *out = {kXsdNamespace, row.parent.data()};
        return Step::kFound;
      }
    return std::strcmp(type.local, "anyType") == 0 ? Step::kNone : Step::kUnknown;
  }
  QuorvelElement *def = restriction_global(model, "complexType", type.local, type.ns);
  if (!def) def = restriction_global(model, "simpleType", type.local, type.ns);
  if (!def) return Step::kUnknown;
  return base_of_definition(def, out);
}

// Whether `at` is `want` or restricts it, step by step. What cannot be
// followed (a type of another document) counts as derived.
bool derives_from(const RestrictionModel *model, TypeRef at, const TypeRef &want) {
  for (int step = 0; step < kMaxRestrictionSteps; ++step) {
    if (same(at, want)) return true;
    TypeRef next;
    switch (base_of(model, at, &next)) {
      case Step::kFound:
        at = next;
        break;
      case Step::kUnknown:
        return true;
      case Step::kNone:
      case Step::kNotRestriction:
        return false;
    }
  }
  return true;
}

constexpr int kMaxRestrictionUnions = 16;

// The xs:union of a named simple type of the document, or NULL.
QuorvelElement *union_of(const RestrictionModel *model, const TypeRef &type) {
  if (type.anonymous || !type.local) return nullptr;
  QuorvelElement *simple = restriction_global(model, "simpleType", type.local, type.ns);
  return simple ? xsd_find_child(simple, "union") : nullptr;
}

}  // namespace

bool restriction_type_ok(const RestrictionModel *model, QuorvelElement *derived, QuorvelElement *base) {
  if (derived == base) return true;
  TypeRef want = declared_type(base);
  if (want.anonymous || (xsd_eq(want.ns, kXsdNamespace) && xsd_eq(want.local, "anyType"))) return true;
  // A member of a substitution group may take its type from the head.
  if (xsd_attr(derived, "substitutionGroup")) return true;
  TypeRef at = declared_type(derived);
  if (derives_from(model, at, want)) return true;
  // A union is also restricted by what restricts one of its member types,
  // or a member of a member union.
  QuorvelElement *unions[kMaxRestrictionUnions];
  int pending = 0, seen = 0;
  if (QuorvelElement *u = union_of(model, want)) unions[pending++] = u;
  while (pending > 0 && seen++ < kMaxRestrictionSteps) {
    QuorvelElement *u = unions[--pending];
    // Anonymous member types are named by no other type, so only the
    // members named in memberTypes can be restricted.
    for (WildcardTokens t(xsd_attr(u, "memberTypes"), true); t.next();) {
      char qname[kXsdLocalSize * 2];
      size_t n = t.length() < sizeof qname - 1 ? t.length() : sizeof qname - 1;
      std::memcpy(qname, t.token(), n);
      qname[n] = '\0';
      TypeRef member = named(u, qname);
      if (derives_from(model, at, member)) return true;
      QuorvelElement *inner = union_of(model, member);
      if (inner && pending < kMaxRestrictionUnions) unions[pending++] = inner;
    }
  }
  return false;
}
