// The XML writer's namespace fixup (see serialize_namespaces.h).
#include "output/serialize_namespaces.h"

#include "core/records/attribute.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/errors/last_error.h"
#include "core/tree/namespace_declarations.h"
#include "core/tree/namespace_keep.h"
#include "core/tree/root_registry.h"
#include "output/c14n_namespaces.h"
#include "output/html_elements.h"
#include "output/output_buffer.h"

namespace {

// Decides which namespace declarations and replacement prefixes an element needs so that its
// written names resolve as they do in the tree. Two binding scopes grow along the walk: the model
// scope says what a prefix means in the tree, the output scope what it means in the text written
// so far. begin() seeds the model from the ancestors, then enter() compares the scopes for each
// element and records the differences as needed declarations or renames. A caller takes a mark
// before enter() and restores it once the element is done, which drops that element's bindings
// from both scopes.
std::string_view view_of(const char *text) { return text ? std::string_view(text) : std::string_view(); }

// Prefixes that need no declaration: "xml" is always bound, and "xmlns"
// names declarations themselves.
bool reserved_prefix(std::string_view prefix) { return prefix == "xml" || prefix == "xmlns"; }

// "ns0" to "ns99": the prefixes given to attributes whose own prefix is
// taken where they are written.
struct MadePrefixes {
  // Five bytes hold the longest entry, "ns99", and its NUL; the zero fill ends the shorter ones,
  // so an entry can be read as a C string.
  char text[100][5] = {};
  constexpr MadePrefixes() {
    for (int i = 0; i < 100; ++i) {
      int k = 0;
      text[i][k++] = 'n';
      text[i][k++] = 's';
      if (i >= 10) text[i][k++] = static_cast<char>('0' + i / 10);
      text[i][k++] = static_cast<char>('0' + i % 10);
    }
  }
};
// Static storage matters: renames keep views into this table after rename() has returned.
constexpr MadePrefixes kMadePrefixes;

// Precision for "%.*s", which takes an int and reads views that need not end in a NUL; names are
// cut at 64 bytes in messages.
int shown(std::string_view text) { return static_cast<int>(text.size() < 64 ? text.size() : 64); }

// An empty attribute name selects the message about the element itself. The result is always
// false, so callers can return it directly.
bool report_unbound(const QualifiedName &element, std::string_view prefix, std::string_view attribute) {
  if (attribute.empty())
    qv::set_last_error(0, 0, "cannot write element '%.*s:%.*s': the prefix '%.*s' is bound to no namespace",
                       shown(element.prefix), element.prefix.data(), shown(element.local), element.local.data(),
                       shown(prefix), prefix.data());
  else
    qv::set_last_error(0, 0,
                       "cannot write attribute '%.*s' of element '%.*s': the prefix '%.*s' is bound to no namespace",
                       shown(attribute), attribute.data(), shown(element.local), element.local.data(), shown(prefix),
                       prefix.data());
  return false;
}

}  // namespace

// Checks without changing any scope. A prefixed name passes if it is reserved, carries its own
// non-empty namespace URI or has its prefix declared in scope; the first name that fails sets the
// error and ends the check.
bool prefixed_names_bound(const QuorvelElement *element, const QualifiedName &name) {
  if (!name.prefix.empty() && !reserved_prefix(name.prefix) &&
      !extension_own_namespace(element_extension_link(element)) &&
      !prefix_declared_in_scope(element, name.prefix.data(), name.prefix.size()))
    return report_unbound(name, name.prefix, {});
  for (const QuorvelAttribute *a = attribute_first(element); a; a = attribute_next(a)) {
    const std::string_view prefix = attribute_scope_prefix(a);
    if (prefix.empty() || reserved_prefix(prefix)) continue;
    const AttributePrefixInfo *info = attribute_prefix_info(a);
    if (info && info->namespace_uri && info->namespace_uri[0]) continue;
    if (!prefix_declared_in_scope(element, prefix.data(), prefix.size()))
      return report_unbound(name, prefix, view_of(attribute_name(a)));
  }
  return true;
}

// Sets the flag that lets a caller of enter() tell an unwritable name from a lack of memory, since
// both return false.
bool NamespaceFixup::refuse(const QualifiedName &element, std::string_view prefix, std::string_view attribute) {
  unbound_ = true;
  return report_unbound(element, prefix, attribute);
}

// True with active() false means that no fixup is wanted, which is not a failure.
bool NamespaceFixup::begin(const QuorvelElement *start, const OutputBuffer *out) {
  active_ = false;
  if (!start || out->html) return true;
  const QuorvelDocument *doc = quorvel_element_get_document(start);
  if (doc && !doc->namespaces_used) return true;
  xhtml_ = out->xhtml == 1;  // the xhtml method (2) leaves namespaces as the tree has them
  active_ = true;
  const QuorvelElement *parent = element_parent(start);
  if (!parent || !is_element(&parent->header)) return true;
  // Collected from the parent, not the start element, whose own declarations enter() pushes
  // itself. The output scope stays empty, so a prefix declared only above the start gets declared
  // again where it is first needed.
  ScratchArray<NamespaceBinding> above;
  if (!collect_in_scope(parent, &above) || !model_.reserve(above.size())) return false;
  for (const NamespaceBinding &binding : above) {
    if (!model_.push(binding)) return false;
  }
  return true;
}

// The newest binding wins, so inner declarations shadow outer ones. An unbound prefix and one
// bound to an empty URI both give an empty view, which lets enter() treat a missing default
// namespace and an undeclared one alike.
std::string_view NamespaceFixup::lookup(const NamespaceScope &scope, std::string_view prefix) const {
  const size_t index = scope.newest(prefix);
  return index == NamespaceScope::kNone ? std::string_view() : scope[index].uri;
}

// At most one declaration per prefix is added to an element, as a second would repeat an xmlns
// attribute. The binding joins the output scope at once, so names checked later on the same
// element see it in force.
bool NamespaceFixup::need(std::string_view prefix, std::string_view uri) {
  for (const NamespaceBinding &own : own_) {
    // The element binds the prefix itself: nothing can be added for it.
    if (own.prefix == prefix) return true;
  }
  for (const NamespaceBinding &added : needed_) {
    if (added.prefix == prefix) return true;
  }
  NamespaceBinding binding{prefix, uri, 0};
  return needed_.push(binding) && output_.push(binding);
}

bool NamespaceFixup::binds_here(std::string_view prefix) const {
  for (const NamespaceBinding &own : own_) {
    if (own.prefix == prefix) return true;
  }
  for (const NamespaceBinding &added : needed_) {
    if (added.prefix == prefix) return true;
  }
  // A rename may reuse an inherited prefix that appears in neither list above. Redeclaring that
  // prefix on this element would move the renamed attribute to another namespace.
  for (const AttributeRename &renamed : renames_) {
    if (renamed.prefix == prefix) return true;
  }
  return false;
}

// Reusing a bound prefix is tried first because it costs no declaration; only a made prefix goes
// through need().
bool NamespaceFixup::rename(const QuorvelAttribute *attribute, std::string_view prefix, std::string_view uri,
                            const QualifiedName &element) {
  std::string_view chosen;
  // A prefix the output binds to the namespace already, newest first.
  for (size_t i = output_.size(); i-- > 0 && chosen.empty();) {
    const NamespaceBinding &binding = output_[i];
    // The default namespace cannot serve, as an unprefixed attribute is in no namespace. The
    // second lookup rejects a binding that a newer one shadows: with q bound to U and later to V,
    // the older q no longer stands for U.
    if (binding.uri == uri && !binding.prefix.empty() && binding.prefix != element.prefix &&
        lookup(output_, binding.prefix) == uri)
      chosen = binding.prefix;
  }
  if (chosen.empty()) {
    for (const auto &text : kMadePrefixes.text) {
      const std::string_view candidate(text);
      // With ns0 already bound in the output, the search moves on to ns1. binds_here() also
      // catches a candidate that this element binds to an empty URI, which lookup() reports as
      // unbound.
      if (candidate != element.prefix && lookup(output_, candidate).empty() && !binds_here(candidate)) {
        chosen = candidate;
        break;
      }
    }
    if (chosen.empty()) {
      unbound_ = true;
      qv::set_last_error(0, 0, "cannot write attribute with prefix '%.*s' of element '%.*s': no prefix left to bind",
                         shown(prefix), prefix.data(), shown(element.local), element.local.data());
      return false;
    }
    if (!need(chosen, uri)) return false;
  }
  AttributeRename entry{attribute, chosen};
  return renames_.push(entry);
}

// The order matters: the element's declarations come first, then its own name, then its
// attributes, so the element name has first claim on a prefix. The three lists describe this
// element only and are cleared on each call, while both scopes keep growing. A false return can
// leave bindings already pushed.
bool NamespaceFixup::enter(const QuorvelElement *element, const QualifiedName &name) {
  needed_.clear();
  own_.clear();
  renames_.clear();
  // Declarations of the list resolve names; declaration attributes are
  // written too but resolve nothing in the model.
  if (const ElementExtension *extension = element_extension_link(element)) {
    for (const QuorvelNamespace *ns = extension->namespaces; ns; ns = ns->next) {
      NamespaceBinding binding{view_of(ns->prefix), view_of(ns->uri), 0};
      if (!model_.push(binding) || !output_.push(binding) || !own_.push(binding)) return false;
    }
  }
  NamespaceDeclarationCursor cursor(element);
  NamespaceDeclaration declaration{};
  while (cursor.next(&declaration)) {
    // The cursor also yields the list entries, which the loop above has already pushed.
    if (declaration.from_list) continue;
    NamespaceBinding binding{view_of(declaration.prefix), view_of(declaration.uri), 0};
    if (!output_.push(binding) || !own_.push(binding)) return false;
  }

  const char *own_uri = extension_own_namespace(element_extension_link(element));
  // The element's own URI outranks its prefix. An unprefixed element without one resolves through
  // the model's default namespace.
  const std::string_view uri = own_uri ? view_of(own_uri) : lookup(model_, name.prefix);
  if (!name.prefix.empty()) {
    // A prefix bound nowhere cannot be declared: the element cannot be
    // written as namespace-well-formed XML.
    if (uri.empty() && !reserved_prefix(name.prefix)) return refuse(name, name.prefix, {});
    if (!uri.empty() && lookup(output_, name.prefix) != uri && !need(name.prefix, uri)) return false;
  } else if (lookup(output_, {}) != uri) {
    // An empty URI here becomes xmlns="": an element without a namespace under a written default
    // "u" needs that undeclaration.
    if (!need({}, uri)) return false;
  } else if (xhtml_ && uri.empty() && own_.size() == 0 && name.local == "html") {
    // The XHTML namespace is implied for the whole tree below: elements
    // without a namespace of their own belong to it there.
    NamespaceBinding binding{{}, kXhtmlNamespace, 0};
    // need() extends only the output scope, so the model is pushed separately. Otherwise an
    // unprefixed child would resolve to nothing in the model, differ from the output and get
    // xmlns="".
    if (!model_.push(binding) || !need({}, kXhtmlNamespace)) return false;
  }

  for (const QuorvelAttribute *a = attribute_first(element); a; a = attribute_next(a)) {
    const std::string_view prefix = attribute_scope_prefix(a);
    if (prefix.empty()) continue;
    const AttributePrefixInfo *info = attribute_prefix_info(a);
    // A URI stored with the attribute outranks what its prefix means in the model.
    const std::string_view attribute_uri =
        info && info->namespace_uri ? view_of(info->namespace_uri) : lookup(model_, prefix);
    if (attribute_uri.empty() && !reserved_prefix(prefix)) return refuse(name, prefix, view_of(attribute_name(a)));
    // Only a reserved prefix can still have an empty URI here, and it needs no declaration.
    if (attribute_uri.empty() || lookup(output_, prefix) == attribute_uri) continue;
    // The element's own name, a declaration of its own or an attribute
    // before this one holds the prefix for another namespace.
    const bool taken = (!name.prefix.empty() && prefix == name.prefix) || binds_here(prefix);
    if (taken ? !rename(a, prefix, attribute_uri, name) : !need(prefix, attribute_uri)) return false;
  }
  return true;
}
