// The well-formedness checker's document type declaration: the external
// identifier and the markup declarations of the internal subset.
#include "parser/doctype_extent.h"
#include "parser/wf/wf_check.h"

#include "core/text/predefined_entities.h"

namespace qv {

namespace {

// Input that ends inside the literal gives false, the same answer as a mismatch. Callers that must
// tell the two apart look at the bytes left, as internal_subset() does with its test for fewer
// than ten.
bool starts(const char *p, const char *e, const char *literal) {
  size_t n = std::strlen(literal);
  return static_cast<size_t>(e - p) >= n && std::memcmp(p, literal, n) == 0;
}

}  // namespace

// Demands at least one white space byte and skips the whole run. On kOk q is before end_, so
// callers read *q straight away without a test of their own.
WfChecker::R WfChecker::require_space(const char *&q, const char *message) {
  if (q == end_) return more(q, message);
  if (!wf::is_space_byte(*q)) return fail(q, message);
  q = skip_space(q);
  if (q == end_) return more(q, message);
  return R::kOk;
}

// Enters with q at the opening quote and, on kOk, leaves it just past the closing one, which may
// be end_. Callers therefore test for the end again before reading *q.
WfChecker::R WfChecker::quoted_literal(const char *&q, bool pubid) {
  if (q == end_) return more(q, "SystemLiteral \" or ' expected");
  if (*q != '"' && *q != '\'') return fail(q, pubid ? "PUBLIC, the Public Identifier is missing" : "SystemLiteral \" or ' expected");
  char quote = *q++;
  for (;;) {
    bool bad = false;
    const char *s = legal_run(q, quote, &bad);
    // This test comes before the one for end_, because with bad set s points at the offending byte
    // and not at a quote.
    if (bad) {
      char_error(s);
      return R::kBad;
    }
    if (s == end_) return more(q, "Unfinished literal");
    // Public identifiers allow a narrower set of characters than system literals, so the run is
    // checked a second time, and the error is placed at the first byte outside that set.
    if (pubid)
      for (const char *c = q; c < s; ++c)
        if (!(wf::kAscii[static_cast<unsigned char>(*c)] & wf::kAsciiPubid))
          return fail(c, "Invalid character in public identifier");
    q = s + 1;
    return R::kOk;
  }
}

// Returns kOk with *found false and q unmoved when neither keyword is here, so the caller decides
// whether an identifier was required. With *found true and kOk, q is past the system literal, or
// at the '>' of a declaration that has only a public identifier.
WfChecker::R WfChecker::external_id(const char *&q, bool public_only_allowed, bool *found) {
  *found = false;
  bool system = starts(q, end_, "SYSTEM");
  bool pub = starts(q, end_, "PUBLIC");
  if (!system && !pub) return R::kOk;
  *found = true;
  // Both keywords are six bytes long, so one step serves either.
  q += 6;
  R r = require_space(q, "Space required after 'SYSTEM' or 'PUBLIC'");
  if (r != R::kOk) return r;
  if (pub) {
    if ((r = quoted_literal(q, true)) != R::kOk) return r;
    // Remembers the end of the public identifier: if q has not moved after the skip, no space was
    // there. The '>' test comes first, so PUBLIC "x"> passes without a space when a public
    // identifier alone is enough.
    const char *s = q;
    q = skip_space(q);
    if (q == end_) return more(q, "Unterminated declaration");
    if (public_only_allowed && (*q == '>')) return R::kOk;
    if (q == s) return fail(q, "Space required after the Public Identifier");
  }
  return quoted_literal(q, false);
}

// Parses with the copy q and moves p only after the closing '>' is read. On a wait or an error p
// still stands at the start of the declaration.
WfChecker::R WfChecker::doctype(const char *&p) {
  // Read whole: its keywords are not split between pieces.
  if (!final_ && !doctype_extent(p, static_cast<size_t>(end_ - p)).complete) return R::kWait;
  const char *q = p + 9;
  R r = require_space(q, "Space required after 'DOCTYPE'");
  if (r != R::kOk) return r;
  const char *n = name_end(q);
  // A name that reaches end_ may be cut short, so this is tested before the name is accepted.
  if (n == end_) return more(p, "DOCTYPE improperly terminated");
  if (n == q) return fail(q, "document type declaration: no DOCTYPE name !");
  q = n;
  const char *s = q;
  q = skip_space(q);
  if (q == end_) return more(p, "DOCTYPE improperly terminated");
  // An external identifier is looked for only if white space follows the name. In <!DOCTYPE a[ the
  // space is missing and the code goes directly to the '[' test.
  if (q != s) {
    bool found = false;
    if ((r = external_id(q, false, &found)) != R::kOk) return r;
    if (found) {
      // The external subset is not read, and it may declare entities that are missing here. The
      // flag has to be set before internal_subset() runs, since that tests it for parameter entity
      // references.
      relaxed_entities_ = !standalone_;
      q = skip_space(q);
    }
  }
  if (q == end_) return more(p, "DOCTYPE improperly terminated");
  if (*q == '[') {
    ++q;
    if ((r = internal_subset(q)) != R::kOk) return r == R::kWait ? more(p, "DOCTYPE improperly terminated") : r;
    q = skip_space(q);
    if (q == end_) return more(p, "DOCTYPE improperly terminated");
  }
  // Leftovers of any kind end up here: in <!DOCTYPE a b> external_id() finds no keyword, q stays
  // at b, and the error is placed there.
  if (*q != '>') return fail(q, "DOCTYPE improperly terminated");
  doctype_seen_ = true;
  p = q + 1;
  return R::kOk;
}

// Starts just past the '[' and returns with q just past the matching ']'. Each pass handles one
// reference or declaration, whose handler leaves q behind it, and the first result other than kOk
// is handed to doctype() unchanged.
WfChecker::R WfChecker::internal_subset(const char *&q) {
  for (;;) {
    q = skip_space(q);
    if (q == end_) return more(q, "DOCTYPE improperly terminated");
    R r = R::kOk;
    if (*q == ']') {
      ++q;
      return R::kOk;
    }
    if (*q == '%') {
      // The name begins one byte after the '%', so an end at q + 1 means that no name is there.
      const char *n = name_end(q + 1);
      if (n == end_) return more(q, "parameter entity reference: expecting ';'");
      if (n == q + 1) return fail(q, "parameter entity reference: no name");
      if (*n != ';') return fail(n, "parameter entity reference: expecting ';'");
      // The declarations of a parameter entity are not read here: any
      // entity may be declared there. One never declared is an error
      // unless an external subset may declare it.
      if (!find_entity(q + 1, static_cast<size_t>(n - q - 1), true) && !relaxed_entities_ &&
          !report(q, "parameter entity reference: %%%.*s; not found", static_cast<int>(n - q - 1), q + 1))
        return R::kBad;
      // A skipped parameter entity may declare others, so later undeclared ones are tolerated
      // unless the document is standalone. This comes after the check above, so the reference
      // itself is judged by the earlier state: with %a; %b; and neither declared, only %a; is
      // reported.
      if (!standalone_) relaxed_entities_ = true;
      q = n + 1;
      continue;
    }
    if (starts(q, end_, "<!--")) {
      // comment() advances the copy, and q follows only on success.
      const char *c = q;
      r = comment(c, q + 4);
      if (r == R::kOk) q = c;
    } else if (starts(q, end_, "<?")) {
      const char *c = q;
      r = pi(c);
      if (r == R::kOk) q = c;
    } else if (starts(q, end_, "<!ENTITY")) {
      r = entity_declaration(q);
    } else if (starts(q, end_, "<!ELEMENT")) {
      r = element_declaration(q);
    } else if (starts(q, end_, "<!ATTLIST")) {
      r = attlist_declaration(q);
    } else if (starts(q, end_, "<!NOTATION")) {
      r = notation_declaration(q);
    } else if (end_ - q < 10) {
      // The longest keyword, <!NOTATION, has ten bytes. With fewer left, text such as <!NOTAT may
      // be a keyword cut short, so it counts as missing input and not as an unknown declaration.
      r = more(q, "DOCTYPE improperly terminated");
    } else {
      r = fail(q, "internal subset: error detected in Markup declaration");
    }
    if (r != R::kOk) return r;
  }
}

// Builds the replacement text in out, from just past the opening quote to just past the closing
// one. For a&#65;&b; it stores aA&b; because general references stay as written. A failed append
// only clears ok, so the rest of the value is still checked and a syntax error is returned ahead
// of the memory error.
WfChecker::R WfChecker::entity_value(const char *&q, char quote, WfVec<char> &out) {
  bool ok = true;
  for (;;) {
    bool bad = false;
    const char *s = legal_run(q, quote, &bad);
    const char *pct = static_cast<const char *>(std::memchr(q, '%', static_cast<size_t>(s - q)));
    // The search for '&' stops at the first '%', so whichever comes first is handled first. In
    // &b;%c; the reference is consumed in this pass and the '%' is refused in the next.
    const char *amp = static_cast<const char *>(std::memchr(q, '&', static_cast<size_t>((pct ? pct : s) - q)));
    if (pct && !amp) return fail(pct, "PEReferences forbidden in internal subset");
    if (amp) {
      if (!out.append(q, static_cast<size_t>(amp - q))) ok = false;
      const char *r = amp + 1;
      const char *name = nullptr;
      size_t length = 0;
      R result = reference(r, &name, &length);
      if (result != R::kOk) return result;
      // reference() leaves name null for a character reference, and r just past the ';'. Since
      // &#60; is stored as a plain '<', check_entity_in_attribute() later finds it in the text of
      // the entity.
      if (name) {
        if (!out.append(amp, static_cast<size_t>(r - amp))) ok = false;
      } else {
        // Character references are replaced when the entity is declared.
        if (!wf_append_char_ref(out, amp, r - 1)) ok = false;
      }
      q = r;
      continue;
    }
    // Reached only when no reference is left before s, so errors in earlier references are
    // reported ahead of the illegal character.
    if (bad) {
      char_error(s);
      return R::kBad;
    }
    if (s == end_) return more(q, "EntityValue: \" or ' expected");
    if (!out.append(q, static_cast<size_t>(s - q))) ok = false;
    q = s + 1;
    return ok ? R::kOk : no_memory(q);
  }
}

// Nothing is recorded until the closing '>' has been read, so a declaration that fails or is cut
// leaves no entity behind. decl keeps the start as the position for errors about missing input.
WfChecker::R WfChecker::entity_declaration(const char *&q) {
  const char *decl = q;
  q += 8;
  R r = require_space(q, "Space required after '<!ENTITY'");
  if (r != R::kOk) return r;
  bool parameter = false;
  // A '%' followed by white space marks a parameter entity. These are kept apart from general
  // entities, so both kinds may use the same name.
  if (*q == '%') {
    parameter = true;
    ++q;
    if ((r = require_space(q, "Space required after '%'")) != R::kOk) return r;
  }
  const char *name = q;
  const char *n = name_end(q);
  if (n == end_) return more(decl, "entity declaration: entity name expected");
  if (n == q) return fail(q, "entity declaration: no name");
  // With a sink collecting errors, report() returns true and the entity is still read and
  // recorded, so later references to it do not cause further errors. Without a sink the check ends
  // here.
  if (std::memchr(name, ':', static_cast<size_t>(n - name)) &&
      !report(name, "colons are forbidden from entities names '%.*s'", static_cast<int>(n - name), name))
    return R::kBad;
  q = n;
  if ((r = require_space(q, "Space required after the entity name")) != R::kOk) return r;
  WfVec<char> value;
  bool external = false, unparsed = false;
  if (*q == '"' || *q == '\'') {
    char quote = *q++;
    if ((r = entity_value(q, quote, value)) != R::kOk) return r;
  } else {
    if ((r = external_id(q, false, &external)) != R::kOk) return r;
    // Neither a quote nor a keyword was found, as in <!ENTITY a b>.
    if (!external) return fail(q, "Entity value required");
    // Keeps the end of the identifier, so that "a.gif"NDATA gif is refused for lack of a space.
    // NDATA is looked for only after an external identifier, so an entity with a literal value is
    // never unparsed.
    const char *s = q;
    q = skip_space(q);
    if (q == end_) return more(decl, "entity declaration: entity not terminated");
    if (starts(q, end_, "NDATA")) {
      if (q == s) return fail(q, "Space required before 'NDATA'");
      if (parameter) return fail(q, "NDATA not allowed for parameter entities");
      q += 5;
      if ((r = require_space(q, "Space required after 'NDATA'")) != R::kOk) return r;
      const char *nn = name_end(q);
      if (nn == end_) return more(decl, "entity declaration: entity not terminated");
      if (nn == q) return fail(q, "NDATA: notation name expected");
      q = nn;
      unparsed = true;
    }
  }
  q = skip_space(q);
  if (q == end_) return more(decl, "entity declaration: entity not terminated");
  if (*q != '>') return fail(q, "entity declaration: entity not terminated");
  ++q;
  size_t length = static_cast<size_t>(n - name);
  // A predefined entity keeps its built-in meaning whatever the
  // declaration says, so it is never recorded. A declaration other than
  // XML 1.0 §4.6 asks for (external, or lt and amp not as a reference to
  // their own character) is an error there, not a fatal error: reading
  // goes on, and the tree parser notes a warning at the declaration.
  if (!parameter && predefined_entity_replacement({name, length})) return R::kOk;
  if (find_entity(name, length, parameter)) return R::kOk;  // the first declaration binds
  Entity e{};
  // Name and text are kept as offsets, which stay valid when the byte array grows. The text offset
  // is taken after the name is appended: in an empty array, name ab with value xyz gives name 0,
  // text 2 and text_length 3. An external entity has an empty value and text_length 0.
  e.name = static_cast<uint32_t>(entity_bytes_.size());
  e.name_length = static_cast<uint32_t>(length);
  e.parameter = parameter;
  e.external = external;
  e.unparsed = unparsed;
  bool ok = entity_bytes_.append(name, length);
  e.text = static_cast<uint32_t>(entity_bytes_.size());
  e.text_length = static_cast<uint32_t>(value.size());
  // The record is pushed only if both appends worked, so no entity refers to bytes that were not
  // stored.
  ok = ok && entity_bytes_.append(value.data(), value.size()) && entities_.push(e);
  return ok ? R::kOk : no_memory(decl);
}

// Checks syntax only and records nothing about the element. On kOk q is just past the '>'.
WfChecker::R WfChecker::element_declaration(const char *&q) {
  const char *decl = q;
  q += 9;
  R r = require_space(q, "Space required after 'ELEMENT'");
  if (r != R::kOk) return r;
  const char *n = name_end(q);
  if (n == end_) return more(decl, "element declaration: no name for Element");
  if (n == q) return fail(q, "element declaration: no name for Element");
  q = n;
  if ((r = require_space(q, "Space required after the element name")) != R::kOk) return r;
  if (starts(q, end_, "EMPTY")) {
    q += 5;
  } else if (starts(q, end_, "ANY")) {
    q += 3;
  } else if (*q != '(') {
    // Fewer than five bytes may be the beginning of EMPTY, such as EMP, so they count as cut
    // input. With five or more, both keywords would have matched.
    return end_ - q < 5 ? more(decl, "element declaration: 'EMPTY', 'ANY' or '(' expected")
                        : fail(q, "element declaration: 'EMPTY', 'ANY' or '(' expected");
  } else {
    ++q;
    q = skip_space(q);
    if (q == end_) return more(decl, "element declaration: content model not terminated");
    if (starts(q, end_, "#PCDATA")) {
      // Mixed content: (#PCDATA) or (#PCDATA | a | b)*
      q = skip_space(q + 7);
      // Remembers whether the '*' after the closing parenthesis is mandatory: (#PCDATA | a)
      // without it is refused, while (#PCDATA) may stand alone.
      bool names = false;
      while (q < end_ && *q == '|') {
        q = skip_space(q + 1);
        const char *nn = name_end(q);
        if (nn == end_) return more(decl, "mixed content declaration: Name expected");
        if (nn == q) return fail(q, "mixed content declaration: Name expected");
        q = skip_space(nn);
        names = true;
      }
      if (q == end_ || (q + 1 == end_ && names)) return more(decl, "mixed content declaration: ')' expected");
      if (*q != ')') return fail(q, "mixed content declaration: '|' or ')' expected");
      ++q;
      if (names) {
        if (*q != '*') return fail(q, "mixed content declaration: ')*' expected");
        ++q;
      } else if (*q == '*') {
        ++q;
      }
    } else {
      // Children: nested groups, each joined by one kind of separator.
      WfVec<char> separators;  // per open group: 0 none yet, ',' or '|'
      // The first entry is for the parenthesis already consumed above. For (a,(b|c)*) the stack
      // goes from one empty entry to ',', then ',' and '|', back to ',' at the inner ')', and is
      // empty at the outer one, which ends the loop.
      if (!separators.push(0)) return no_memory(decl);
      // True where a name or '(' must come, false where a separator or ')' must come. This refuses
      // both (a,) and (a b).
      bool want_item = true;
      for (;;) {
        q = skip_space(q);
        if (q == end_) return more(decl, "content model: content model not terminated");
        if (want_item) {
          if (*q == '(') {
            // want_item stays true, so a group has to begin with an item and () is refused.
            if (!separators.push(0)) return no_memory(decl);
            ++q;
            continue;
          }
          const char *nn = name_end(q);
          if (nn == end_) return more(decl, "content model: content model not terminated");
          if (nn == q) return fail(q, "content model: Name or '(' expected");
          q = nn;
          // The occurrence sign has to touch the name. In (a *) the space is skipped first, and
          // the '*' then fails as neither a separator nor a parenthesis.
          if (q < end_ && (*q == '?' || *q == '*' || *q == '+')) ++q;
          want_item = false;
          continue;
        }
        char c = *q;
        if (c == ',' || c == '|') {
          char &sep = separators.back();
          // The first separator of a group fixes the kind for the rest of it, so (a,b|c) fails at
          // the '|'. An inner group has its own entry and may use the other kind.
          if (sep && sep != c) return fail(q, "content model: mixed separators in a group");
          sep = c;
          ++q;
          want_item = true;
          continue;
        }
        if (c != ')') return fail(q, "content model: ',' '|' or ')' expected");
        ++q;
        // want_item stays false here: the closed group counts as an item of the group around it,
        // so a separator or another ')' must follow.
        separators.truncate(separators.size() - 1);
        if (q < end_ && (*q == '?' || *q == '*' || *q == '+')) ++q;
        if (separators.size() == 0) break;
      }
    }
  }
  q = skip_space(q);
  if (q == end_) return more(decl, "element declaration: expected '>' at the end");
  if (*q != '>') return fail(q, "element declaration: expected '>' at the end");
  ++q;
  return R::kOk;
}

// Reads the element name, then one attribute definition per pass until '>'. A list without
// attributes, as in <!ATTLIST a>, is accepted.
WfChecker::R WfChecker::attlist_declaration(const char *&q) {
  const char *decl = q;
  q += 9;
  R r = require_space(q, "Space required after '<!ATTLIST'");
  if (r != R::kOk) return r;
  const char *n = name_end(q);
  if (n == end_) return more(decl, "attribute-list declaration: no name for Element");
  if (n == q) return fail(q, "attribute-list declaration: no name for Element");
  q = n;
  static constexpr const char *kTypes[] = {"CDATA", "IDREFS", "IDREF", "ID", "ENTITY", "ENTITIES", "NMTOKENS", "NMTOKEN"};
  for (;;) {
    // Marks where the previous part ended, so that an attribute name with no white space before it
    // is caught, while '>' may follow directly.
    const char *s = q;
    q = skip_space(q);
    if (q == end_) return more(decl, "attribute-list declaration: '>' expected");
    if (*q == '>') {
      ++q;
      return R::kOk;
    }
    if (q == s) return fail(q, "Space required before the attribute name");
    const char *an = name_end(q);
    if (an == end_) return more(decl, "attribute-list declaration: '>' expected");
    if (an == q) return fail(q, "attribute-list declaration: no name for Attribute");
    const char *attribute = q;
    q = an;
    if ((r = require_space(q, "Space required after the attribute name")) != R::kOk) return r;
    // The type decides how values of the attribute normalize (namespace
    // declarations among them).
    const bool cdata = starts(q, end_, "CDATA");
    if (!note_attribute_type(decl + 10, static_cast<size_t>(n - decl - 10), attribute,
                             static_cast<size_t>(an - attribute), !cdata))
      return no_memory(decl);
    if (*q == '(' || starts(q, end_, "NOTATION")) {
      if (*q != '(') {
        q += 8;
        if ((r = require_space(q, "Space required after 'NOTATION'")) != R::kOk) return r;
        if (*q != '(') return fail(q, "'(' required to start 'NOTATION'");
      }
      ++q;
      // Each pass reads one token; '|' leads to another and ')' ends the list. An empty list or a
      // '|' with nothing after it fails, because a token must take at least one byte.
      for (;;) {
        q = skip_space(q);
        if (q == end_) return more(decl, "attribute-list declaration: ')' expected");
        const char *t = q;
        // Nmtokens: name characters, any of them first.
        while (q < end_) {
          // name_end() returns its argument where no name can start, such as at a digit. For 1a
          // the digit is taken singly by the test below, and the next pass takes the a as a name.
          const char *e = name_end(q);
          if (e > q) { q = e; continue; }
          if (q < end_ && (wf::kAscii[static_cast<unsigned char>(*q)] & wf::kAsciiName)) { ++q; continue; }
          break;
        }
        if (q == end_) return more(decl, "attribute-list declaration: ')' expected");
        if (q == t) return fail(q, "Name or Nmtoken expected in an enumeration");
        q = skip_space(q);
        if (q == end_) return more(decl, "attribute-list declaration: ')' expected");
        if (*q == '|') { ++q; continue; }
        if (*q == ')') { ++q; break; }
        return fail(q, "attribute-list declaration: '|' or ')' expected");
      }
    } else {
      bool known = false;
      for (const char *type : kTypes) {
        size_t tl = std::strlen(type);
        // White space must follow the type, so ID does not match the beginning of IDREF, and CDATA
        // directly followed by a quote is refused.
        if (starts(q, end_, type) && (q + tl < end_) && wf::is_space_byte(q[tl])) {
          q += tl;
          known = true;
          break;
        }
      }
      if (!known) return end_ - q < 10 ? more(decl, "attribute-list declaration: attribute type expected") : fail(q, "attribute-list declaration: attribute type expected");
    }
    if ((r = require_space(q, "Space required after the attribute type")) != R::kOk) return r;
    // These two forms carry no default, so the next pass looks for another attribute or '>'. After
    // #FIXED a quoted value is still required, and it is read by the code below.
    if (starts(q, end_, "#REQUIRED")) { q += 9; continue; }
    if (starts(q, end_, "#IMPLIED")) { q += 8; continue; }
    if (starts(q, end_, "#FIXED")) {
      q += 6;
      if ((r = require_space(q, "Space required after '#FIXED'")) != R::kOk) return r;
    }
    if (q == end_) return more(decl, "attribute-list declaration: '>' expected");
    if (*q != '"' && *q != '\'') return end_ - q < 10 ? more(decl, "attribute-list declaration: default expected") : fail(q, "Attribute default value declaration error");
    char quote = *q++;
    const char *value = q;
    if ((r = attribute_value(q, quote)) != R::kOk) return r;
    // A default namespace declaration binds its prefix on the element (the
    // value as written: its references are expanded by the readers).
    const size_t value_length = static_cast<size_t>(q - value) - 1;  // without the closing quote
    // A prefix is not bound to the empty URI: neither by an empty value nor
    // by references that expand to nothing.
    bool prefixed = an - attribute > 6 && std::memcmp(attribute, "xmlns:", 6) == 0 && value_length > 0;
    // Expansion is tried only when the value holds a reference. With xmlns:p="&e;" and an empty e,
    // the binding is dropped just as for an empty value.
    if (prefixed && std::memchr(value, '&', value_length)) {
      bool empty = false;
      if (!expands_to_nothing(value, value_length, &empty)) return no_memory(decl);
      prefixed = !empty;
    }
    // Unlike a prefix, the default namespace is noted even when its value is empty, since xmlns=""
    // is legal and removes the default.
    const bool default_namespace = an - attribute == 5 && std::memcmp(attribute, "xmlns", 5) == 0;
    if ((prefixed || default_namespace) &&
        !note_defaulted_namespace(decl + 10, static_cast<size_t>(n - decl - 10), attribute,
                                  static_cast<size_t>(an - attribute), value, value_length))
      return no_memory(decl);
  }
}

// Checks the syntax and records nothing, so the name after NDATA in an entity declaration is not
// compared with the notations declared here.
WfChecker::R WfChecker::notation_declaration(const char *&q) {
  const char *decl = q;
  q += 10;
  R r = require_space(q, "Space required after '<!NOTATION'");
  if (r != R::kOk) return r;
  const char *n = name_end(q);
  if (n == end_) return more(decl, "notation declaration: Name expected here");
  if (n == q) return fail(q, "notation declaration: Name expected here");
  if (std::memchr(q, ':', static_cast<size_t>(n - q)) &&
      !report(q, "colons are forbidden from notation names '%.*s'", static_cast<int>(n - q), q))
    return R::kBad;
  q = n;
  if ((r = require_space(q, "Space required after the NOTATION name")) != R::kOk) return r;
  bool found = false;
  // Notations are the one place where a public identifier may stand without a system literal,
  // hence the true.
  if ((r = external_id(q, true, &found)) != R::kOk) return r;
  if (!found) return fail(q, "ExternalID or PublicID expected");
  q = skip_space(q);
  if (q == end_) return more(decl, "'>' required to close NOTATION declaration");
  if (*q != '>') return fail(q, "'>' required to close NOTATION declaration");
  ++q;
  return R::kOk;
}

}  // namespace qv
