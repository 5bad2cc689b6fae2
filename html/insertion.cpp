// Opening elements, making text and comment nodes, and inserting nodes at
// the current insertion point with the whitespace, frameset, template,
// column-group and foster-parenting rules of the HTML5 mode.
#include <initializer_list>
#include <string_view>
#include "html/insertion.h"

#include <cstring>

#include "core/records/attribute.h"
#include "core/records/compact_link.h"
#include "core/records/element.h"
#include "core/records/leaf.h"
#include "core/records/link_checked.h"
#include "core/records/node.h"
#include "core/memory/pool.h"
#include "html/bytes.h"
#include "html/char_refs.h"
#include "html/foreign_points.h"
#include "html/text_copies.h"

namespace {

QuorvelTextRecord *as_text(QuorvelNode *node) { return reinterpret_cast<QuorvelTextRecord *>(node); }

struct TextBytes {
  char *data;
  size_t length;
};

// An empty text holds a marker in place of a content link, so the marker must be tested before
// decoding. A link that decodes to null also reports length 0, which keeps loops over the bytes
// from running.
TextBytes text_bytes(QuorvelNode *node) {
  QuorvelTextRecord *text = as_text(node);
  if (text->content == kLinkEmptyText) return {nullptr, 0};
  auto *data = static_cast<char *>(link_decode(text, &text->content));
  return {data, data ? text->length : 0};
}

bool ws_only(const TextBytes &t) { return h_all_plain_space(t.data, t.data + t.length); }

size_t leading_plain_space(const TextBytes &t) {
  size_t n = 0;
  while (n < t.length && h_is_plain_space(static_cast<unsigned char>(t.data[n]))) ++n;
  return n;
}

// Changes the record alone: the bytes stay where they are, and a caller that shortens the text
// writes the terminator itself. Length 0 has to switch to the marker that text_bytes tests for.
void set_text_length(QuorvelNode *node, size_t length) {
  as_text(node)->length = static_cast<uint32_t>(length);
  if (length == 0) as_text(node)->content = kLinkEmptyText;
}

// Keeps only the whitespace bytes of a text (frameset content); false when
// nothing remains.
bool keep_whitespace_only(QuorvelNode *node) {
  TextBytes t = text_bytes(node);
  if (ws_only(t)) return true;
  size_t kept = 0;
  // Compacts in place; kept cannot overtake i, so no unread byte is overwritten. "a b c" becomes
  // two spaces with length 2.
  for (size_t i = 0; i < t.length; ++i)
    if (h_is_plain_space(static_cast<unsigned char>(t.data[i]))) t.data[kept++] = t.data[i];
  if (kept == 0) return false;
  t.data[kept] = '\0';
  set_text_length(node, kept);
  return true;
}

QuorvelNode *parent_of(QuorvelNode *node) { return node_get_parent(node); }
QuorvelNode *next_of(QuorvelNode *node) { return quorvel_node_get_next_sibling(node); }

void link_parent(HtmlParserContext *ctx, QuorvelNode *node, QuorvelNode *parent) {
  CompactLink *field = node_parent_field(node);
  if (field) link_store_doc(node, field, parent, ctx->document);
}

// Bookkeeping for the places that link a node among its siblings by hand. Only an element under an
// element counts; a text, a comment or a null parent changes nothing.
void count_element_child(QuorvelNode *parent, const QuorvelNode *node) {
  if (parent && parent->kind == QUORVEL_NODE_ELEMENT && node->kind == QUORVEL_NODE_ELEMENT) {
    auto *element = reinterpret_cast<QuorvelElement *>(parent);
    ++element->child_count;
    element->header.flags += kElementStampStep;
  }
}


// Needs at least one open element, or depth - 1 would wrap around; insert_at_point deals with an
// empty stack before coming here.
void plain_append(HtmlParserContext *ctx, QuorvelNode *node) {
  size_t top = ctx->depth - 1;
  QuorvelElement *parent = ctx->element[top];
  QuorvelNode *hint = ctx->last_child[top];
  // The remembered last child may have been moved away or gained a sibling since it was stored. It
  // serves as a hint only while it is still the parent's child with nothing after it.
  if (hint && (parent_of(hint) != &parent->header || next_of(hint))) hint = nullptr;
  quorvel_element_append_child_hint_doc(parent, node, ctx->document, hint);
  ctx->last_child[top] = node;
}

// Foster parenting without a table on the stack: the node goes among the
// following siblings of the lowest table-context entry q, after the run of
// table-context elements there, and the stack is cut back below q.
bool foster_after_table_part(HtmlParserContext *ctx, QuorvelNode *node) {
  size_t q_index = ctx->depth;
  for (size_t i = 0; i < ctx->depth; ++i) {
    if (!ctx->foreign[i] && h_id_table_ctx(ctx->tag_id[i])) {
      q_index = i;
      break;
    }
  }
  if (q_index == ctx->depth) return false;
  QuorvelNode *q = &ctx->element[q_index]->header;
  QuorvelNode *after = q;
  // With q a tbody that is followed by another tbody and then a text, the node lands between the
  // second tbody and the text.
  for (QuorvelNode *n = next_of(q); n && n->kind == QUORVEL_NODE_ELEMENT &&
                                    h_is_table_context(reinterpret_cast<QuorvelElement *>(n));
       n = next_of(n))
    after = n;
  QuorvelNode *parent = parent_of(q);
  QuorvelNode *following = next_of(after);
  h_set_next(ctx, node, following);
  h_set_next(ctx, after, node);
  link_parent(ctx, node, parent);
  count_element_child(parent, node);
  // With no parent, q stands in the top-level list, whose tail must move along when the node has
  // become the last one there.
  if (!parent && !following && ctx->top_last == after) ctx->top_last = node;
  // Closes q and everything above it. h_open_element_borrowed reads the depth after h_append
  // returns, so an element fostered this way takes q's place on the stack.
  ctx->depth = q_index;
  return true;
}

// Foster parenting: in front of the nearest open table.
void foster(HtmlParserContext *ctx, QuorvelNode *node) {
  if (h_insert_before_table(ctx, node)) return;
  // plain_append can rely on the depth here, because a false result means that the stack was not
  // cut.
  if (!foster_after_table_part(ctx, node)) plain_append(ctx, node);
}

bool foster_applies(const HtmlParserContext *ctx, const QuorvelNode *node) {
  if (!ctx->foster_enabled || !h_fosterable(ctx, node)) return false;
  size_t top = ctx->depth - 1;
  uint8_t id = ctx->tag_id[top];
  if (h_id_table_ctx(id)) return true;
  // A form directly inside a table counts as table context too, provided that neither entry is
  // foreign.
  return id == h_id_form && !ctx->foreign[top] && ctx->depth >= 2 && !ctx->foreign[top - 1] &&
         ctx->tag_id[top - 1] == h_id_table;
}

void insert_at_point(HtmlParserContext *ctx, QuorvelNode *node) {
  if (ctx->depth == 0) {
    h_top_list_append(ctx, node);
  } else if (foster_applies(ctx, node)) {
    foster(ctx, node);
  } else {
    plain_append(ctx, node);
  }
}

bool html_root_without_children(const HtmlParserContext *ctx) {
  return ctx->depth == 1 && ctx->tag_id[0] == h_id_html && !element_first_child(ctx->element[0]);
}

// The whitespace, frameset, template, noscript and column-group rules of
// the HTML5 mode. False when the node is not to be inserted; *node may be
// replaced by the part of a split text that is still to be placed.
bool html5_rules(HtmlParserContext *ctx, QuorvelNode **node_io) {
  // A second round happens only after a text was split at a column group. The group is off the
  // stack by then, so the rest of the text is judged against the new top.
  for (;;) {
    QuorvelNode *node = *node_io;
    bool is_text = node->kind == QUORVEL_NODE_TEXT;
    if (is_text) {
      if (ctx->depth && h_top_id(ctx) == h_id_frameset && !keep_whitespace_only(node)) return false;
      if (ctx->frameset_seen && ctx->depth == 0 && !keep_whitespace_only(node)) return false;
    }
    // Fetched after the frameset rules above, which may have shortened the text.
    TextBytes t = is_text ? text_bytes(node) : TextBytes{nullptr, 0};
    bool blank = is_text && ws_only(t);
    if (is_text && (ctx->body_ended || ctx->html_ended) && !blank) ctx->text_after_body = 1;
    // Before any head or body content, leading whitespace is dropped and the rest kept: two spaces
    // and "ab" become "ab", with the content link moved forward by two bytes. A text of whitespace
    // alone is dropped whole.
    if (is_text && t.length > 0 && !ctx->head_seen && !ctx->head_ended && !ctx->body_content_seen &&
        !ctx->frameset_mode && !ctx->body_ended && !ctx->html_ended &&
        (html_root_without_children(ctx) || (ctx->depth == 0 && !ctx->top_first))) {
      size_t n = leading_plain_space(t);
      if (n == t.length) return false;
      if (n > 0) {
        quorvel_textnode_set_content_ptr_doc(as_text(node), t.data + n, t.length - n, ctx->document);
        set_text_length(node, t.length - n);
        t = text_bytes(node);
      }
    }
    // Blank text ahead of all content disappears. The first other text sets the flag, after which
    // h_bogus_comment stops collecting comments for the list before the root.
    if (!ctx->content_started && is_text) {
      if (blank) return false;
      ctx->content_started = 1;
    }
    // Mode 4 is what h_tmpl_content_start sets when a col opens in the template; other text than
    // whitespace has no place there.
    if (is_text && ctx->depth && h_top_id(ctx) == h_id_template && ctx->template_mode[ctx->depth - 1] == 4 &&
        !blank)
      return false;
    if (ctx->depth == 0) return true;
    if (is_text && h_in_head_noscript(ctx)) {
      // Text with anything but whitespace closes the noscript and goes to whatever is below it.
      // The depth may reach 0 here, which insert_at_point handles because it reads the depth
      // again.
      if (!h_all_bytes(t.data, t.data + t.length, h_is_space)) --ctx->depth;
      return true;
    }
    size_t top = ctx->depth - 1;
    if (!is_text || ctx->foreign[top] || ctx->tag_id[top] != h_id_colgroup || !h_fosterable(ctx, node))
      return true;
    // A column group that stands in for a fragment's context is the root
    // to the rules: it keeps the whitespace and ignores the rest.
    if (ctx->fragment && ctx->element[top] == ctx->fragment_chain[ctx->fragment_chain_length - 1])
      return keep_whitespace_only(node);
    size_t n = leading_plain_space(t);
    QuorvelElement *colgroup = ctx->element[top];
    // The column group closes before the split is decided. Text without leading whitespace then
    // goes whole to the new top.
    --ctx->depth;
    if (n == 0 || n == t.length) return true;
    // Copy the rest first, then cut the leading whitespace off.
    QuorvelTextRecord *rest = quorvel_text_create(t.data + n, t.length - n, ctx->pool, ctx->document);
    if (!rest) return false;
    // This terminator overwrites the first byte of the rest, which is why the copy has to exist
    // already. For two spaces and "ab", the node keeps length 2 and rest holds "ab".
    t.data[n] = '\0';
    set_text_length(node, n);
    // Appended to the column group by name, since the group has left the stack and insert_at_point
    // would no longer choose it.
    quorvel_element_append_child_hint_doc(colgroup, node, ctx->document, nullptr);
    *node_io = &rest->header;
  }
}

bool is_head_content_name(const char *name) {
  for (const char *n : {"base", "basefont", "bgsound", "link", "meta", "noframes", "noscript", "script", "style",
                        "template", "title", "html"})
    if (h_ieq_raw(name, n)) return true;
  return false;
}

// Whether the bytes hold anything other than whitespace (FF included);
// in foreign content U+FFFD sequences count as whitespace.
bool breaks_frameset(const char *p, size_t length, bool foreign) {
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    // EF BF BD is U+FFFD in UTF-8. The step of 2 and the loop's own increment skip all three
    // bytes; a sequence cut off by the end counts as other content.
    if (foreign && c == 0xEF && i + 2 < length && p[i + 1] == '\xBF' && p[i + 2] == '\xBD') {
      i += 2;
      continue;
    }
    if (!h_is_space(c)) return true;
  }
  return false;
}

}  // namespace

// Makes a bare element, neither inserted nor put on the stack. The name is linked and not copied,
// so it must live as long as the element.
QuorvelElement *h_make_element(HtmlParserContext *ctx, const char *name) {
  auto *element = static_cast<QuorvelElement *>(quorvel_pool_alloc(ctx->pool, sizeof(QuorvelElement)));
  if (!element) return nullptr;
  std::memset(element, 0, sizeof *element);
  element->header.kind = QUORVEL_NODE_ELEMENT;
  if (!link_store_checked(element, &element->local_name, name, ctx->document)) return nullptr;
  size_t length = std::strlen(name);
  // The stored length stops at 255, so that value means "255 or more"; the hash covers the full
  // name.
  element->name_length = static_cast<uint8_t>(length < 255 ? length : 255);
  element->name_hash = element_name_hash(name, length);
  return element;
}

QuorvelElement *h_make_named(HtmlParserContext *ctx, const char *name) {
  size_t length = std::strlen(name);
  const char *pooled = h_pooled_tag_name(ctx, name, length, h_tag_lookup(name, length));
  return pooled ? h_make_element(ctx, pooled) : nullptr;
}

// The name must already be in the pool; h_open_element takes care of that for other callers. The
// element is inserted before it is pushed, so the insertion rules see the old top of the stack,
// and they may shorten the stack before the push.
QuorvelElement *h_open_element_borrowed(HtmlParserContext *ctx, const char *name, uint8_t id) {
  QuorvelElement *element = h_make_element(ctx, name);
  if (!element) return nullptr;
  ctx->content_started = 1;
  h_append(ctx, &element->header);
  if (ctx->depth == 0 && !ctx->root) ctx->root = element;
  if (id == kHtmlUnknownTag && element->name_length == 15 && std::strcmp(name, "selectedcontent") == 0)
    ctx->selected_content_seen = 1;
  // At the limit the element is still in the tree but gets no stack entry, so what follows it goes
  // into the current top instead of into it.
  if (ctx->depth < kHtmlStackLimit) {
    size_t at = ctx->depth++;
    ctx->element[at] = element;
    ctx->foreign[at] = 0;
    // The slot may hold values from an element closed earlier, so every per-entry array is reset
    // along with the push.
    ctx->last_child[at] = nullptr;
    ctx->tag_id[at] = id;
    ctx->template_mode[at] = 0;
  }
  return element;
}

// Known tags share one pooled name per context, stored by id on first use. Unknown tags all have
// the same id, so they must not be cached and go to the pool each time.
const char *h_pooled_tag_name(HtmlParserContext *ctx, const char *lowered, size_t length, uint8_t id) {
  if (id != kHtmlUnknownTag && ctx->tag_name[id]) return ctx->tag_name[id];
  const char *pooled = h_pooled_lower(ctx->pool, lowered, length);
  if (pooled && id != kHtmlUnknownTag) ctx->tag_name[id] = pooled;
  return pooled;
}

QuorvelElement *h_open_element(HtmlParserContext *ctx, const char *name) {
  size_t length = std::strlen(name);
  uint8_t id = h_tag_lookup(name, length);
  // Elements borrow their names, so the name must live in the pool.
  const char *pooled = h_pooled_tag_name(ctx, name, length, id);
  return pooled ? h_open_element_borrowed(ctx, pooled, id) : nullptr;
}

// Appends straight to the given parent, past the HTML5 rules and foster parenting, and does not
// open the new element. The parent need not be on the stack.
QuorvelElement *h_new_child(HtmlParserContext *ctx, QuorvelElement *parent, const char *name) {
  QuorvelElement *element = h_make_named(ctx, name);
  if (!element) return nullptr;
  QuorvelNode *hint = nullptr;
  // Equal to the depth means that the parent is not on the stack, and then there is no remembered
  // last child to use or update.
  size_t entry = ctx->depth;
  for (size_t i = ctx->depth; i-- > 0;) {
    if (ctx->element[i] == parent) {
      entry = i;
      hint = ctx->last_child[i];
      if (hint && (parent_of(hint) != &parent->header || next_of(hint))) hint = nullptr;
      break;
    }
  }
  quorvel_element_append_child_hint_doc(parent, &element->header, ctx->document, hint);
  // Keeps the remembered child current, so that the next plain_append to this parent can use it as
  // its hint.
  if (entry < ctx->depth) ctx->last_child[entry] = &element->header;
  return element;
}

// strings holds name and value in turn, with null read as empty. A name without a value at the end
// is ignored: a count of 5 gives two pairs.
void h_apply_attrs(HtmlParserContext *ctx, QuorvelElement *element, char *const *strings, int count) {
  for (int k = 0; 2 * k + 1 < count; ++k) {
    const char *name = strings[2 * k] ? strings[2 * k] : "";
    const char *value = strings[2 * k + 1] ? strings[2 * k + 1] : "";
    bool present = false;
    // The element's list is searched again for each pair, so an attribute it already has wins, and
    // so does the first of two equal names in strings.
    for (QuorvelAttribute *a = attribute_first(element); a && !present; a = attribute_next(a))
      present = std::strcmp(attribute_name(a), name) == 0;
    if (present) continue;
    quorvel_element_add_attribute_as_given(element, name, std::strlen(name), value, std::strlen(value), ctx->pool,
                                           ctx->document, nullptr);
  }
}

// Makes a text node from the bytes between start and end, or null when nothing is left of them.
// The buffer must be writable.
QuorvelNode *h_text_node(HtmlParserContext *ctx, char *start, char *end) {
  size_t length = static_cast<size_t>(end - start);
  if (length == 0) return nullptr;
  // Without references or NULs the node borrows the input bytes themselves, so the buffer must
  // outlive the node. The byte at end is overwritten by the terminator, and the caller must be
  // done with it.
  if (!std::memchr(start, '&', length) && !std::memchr(start, '\0', length)) {
    if (ctx->html5_mode && ctx->frameset_ok && breaks_frameset(start, length, false)) ctx->frameset_ok = 0;
    *end = '\0';
    QuorvelTextRecord *text = quorvel_text_create_borrowed(start, length, ctx->pool, ctx->document);
    return text ? &text->header : nullptr;
  }
  size_t decoded_length = 0;
  char *decoded = h_decode_ex(ctx->pool, start, end, 0, ctx->html5_mode, &decoded_length);
  if (!decoded) return nullptr;
  bool foreign = h_top_foreign(ctx);
  // In foreign content NULs become U+FFFD, elsewhere they vanish: "a", NUL, "b" turns into "ab"
  // with length 2.
  if (foreign) {
    decoded = h_nul_fffd_copy(ctx->pool, decoded, decoded_length, &decoded_length);
    if (!decoded) return nullptr;
  } else {
    size_t kept = 0;
    for (size_t i = 0; i < decoded_length; ++i)
      if (decoded[i] != '\0') decoded[kept++] = decoded[i];
    decoded[kept] = '\0';
    decoded_length = kept;
  }
  // Tested on the decoded text, because a reference can stand for whitespace: the raw "&#32;"
  // would look like content. Foreign text skips U+FFFD, which may come from the NULs replaced
  // above.
  if (ctx->html5_mode && ctx->frameset_ok) {
    bool breaks = foreign ? breaks_frameset(decoded, decoded_length, true)
                          : breaks_frameset(decoded, decoded_length, false);
    if (breaks) ctx->frameset_ok = 0;
  }
  // Text made up of NULs alone ends up empty outside foreign content and gets no node.
  if (decoded_length == 0) return nullptr;
  QuorvelTextRecord *text = quorvel_text_create_borrowed(decoded, decoded_length, ctx->pool, ctx->document);
  return text ? &text->header : nullptr;
}

void h_bogus_comment(HtmlParserContext *ctx, const char *bytes, size_t length) {
  size_t copy_length = 0;
  char *copy = h_nul_fffd_copy(ctx->pool, bytes, length, &copy_length);
  if (!copy) return;
  QuorvelCommentRecord *comment = quorvel_comment_create(copy, copy_length, ctx->pool);
  if (!comment) return;
  comment->document = ctx->document;
  // In HTML5 mode, comments that come before any content are chained in a list of their own, in
  // source order, and not placed in the tree here.
  if (!ctx->html5_mode || ctx->content_started) {
    h_append(ctx, &comment->header);
    return;
  }
  if (ctx->pre_root_last)
    h_set_next(ctx, ctx->pre_root_last, &comment->header);
  else
    ctx->pre_root_first = &comment->header;
  ctx->pre_root_last = &comment->header;
}

void h_append(HtmlParserContext *ctx, QuorvelNode *node) {
  if (!node) return;
  // The rules may put the leading part of a text into a column group and leave node pointing at
  // the rest, so what is inserted next is not always the node passed in.
  if (ctx->html5_mode && !html5_rules(ctx, &node)) return;
  insert_at_point(ctx, node);
}

// Whether table context would push this node out. Whitespace, comments and elements marked in the
// foster table stay, as does an input while input_hidden is set; unknown tags are looked up under
// the shared unknown id.
int h_fosterable(const HtmlParserContext *ctx, const QuorvelNode *node) {
  if (node->kind == QUORVEL_NODE_TEXT) {
    TextBytes t = text_bytes(const_cast<QuorvelNode *>(node));
    return !ws_only(t);
  }
  if (node->kind != QUORVEL_NODE_ELEMENT) return 0;
  const char *name = element_local_name(reinterpret_cast<const QuorvelElement *>(node));
  uint8_t id = name ? h_tag_lookup(name, std::strlen(name)) : kHtmlUnknownTag;
  if (h_id_luts().foster[id]) return 0;
  if (id == h_id_input && ctx->input_hidden) return 0;
  return 1;
}

void h_set_next(HtmlParserContext *ctx, QuorvelNode *node, QuorvelNode *next) {
  if (CompactLink *field = node_next_field(node)) link_store_doc(node, field, next, ctx->document);
}

void h_top_list_append(HtmlParserContext *ctx, QuorvelNode *node) {
  if (ctx->top_last)
    h_set_next(ctx, ctx->top_last, node);
  else
    ctx->top_first = node;
  ctx->top_last = node;
}

// Siblings link forward only, so the node before the reference has to be found by walking the
// list. top_last needs no change, as the reference still follows the new node.
void h_top_list_insert_before(HtmlParserContext *ctx, QuorvelNode *reference, QuorvelNode *node) {
  if (ctx->top_first == reference) {
    h_set_next(ctx, node, reference);
    ctx->top_first = node;
    return;
  }
  for (QuorvelNode *n = ctx->top_first; n; n = next_of(n)) {
    if (next_of(n) == reference) {
      h_set_next(ctx, node, reference);
      h_set_next(ctx, n, node);
      return;
    }
  }
}

bool h_insert_before_table(HtmlParserContext *ctx, QuorvelNode *node) {
  // Searched from the top of the stack down, so with nested tables the innermost open one is used.
  for (size_t i = ctx->depth; i-- > 0;) {
    if (!h_ieq_raw(element_local_name(ctx->element[i]), "table")) continue;
    // The table's own parent, which is not always the entry below it (a
    // fragment's stand-in entries hand their children to the root).
    QuorvelNode *parent = parent_of(&ctx->element[i]->header);
    if (parent && parent->kind == QUORVEL_NODE_ELEMENT)
      h_insert_before(ctx, reinterpret_cast<QuorvelElement *>(parent), &ctx->element[i]->header, node);
    else if (i >= 1)
      h_insert_before(ctx, ctx->element[i - 1], &ctx->element[i]->header, node);
    else
      h_top_list_insert_before(ctx, &ctx->element[i]->header, node);
    return true;
  }
  return false;
}

void h_insert_before(HtmlParserContext *ctx, QuorvelElement *parent, QuorvelNode *reference, QuorvelNode *node) {
  // A first child has no sibling before it to relink, so the parent's own link takes the new node.
  if (element_first_child(parent) == reference) {
    link_store_doc(parent, &parent->first_child, node, ctx->document);
  } else {
    QuorvelNode *before = nullptr;
    for (QuorvelNode *n = element_first_child(parent); n; n = next_of(n)) {
      if (next_of(n) == reference) {
        before = n;
        break;
      }
    }
    // The reference is not among this parent's children, so the node goes to the end. The append
    // call does its own linking, hence the return before the manual steps below.
    if (!before) {
      quorvel_element_append_child_hint_doc(parent, node, ctx->document, nullptr);
      return;
    }
    h_set_next(ctx, before, node);
  }
  // These steps serve both cases above and finish the manual link: next sibling, parent, then the
  // parent's element count.
  h_set_next(ctx, node, reference);
  link_parent(ctx, node, &parent->header);
  count_element_child(&parent->header, node);
}

int h_in_head_noscript(const HtmlParserContext *ctx) {
  if (!ctx->html5_mode || ctx->head_done || ctx->depth == 0) return 0;
  // The stack is the cheaper test, so it comes first.
  if (ctx->tag_id[ctx->depth - 1] != h_id_noscript) return 0;
  // Everything below the noscript must be html. The walk over the top-level nodes then looks for
  // signs of a body: text other than whitespace, or an element outside the head's own, gives 0.
  // Comments do not matter.
  for (size_t i = 0; i + 1 < ctx->depth; ++i)
    if (ctx->tag_id[i] != h_id_html) return 0;
  for (QuorvelNode *n = ctx->top_first; n; n = next_of(n)) {
    if (n->kind == QUORVEL_NODE_TEXT) {
      if (!ws_only(text_bytes(n))) return 0;
    } else if (n->kind == QUORVEL_NODE_ELEMENT) {
      if (!is_head_content_name(element_local_name(reinterpret_cast<QuorvelElement *>(n)))) return 0;
    }
  }
  return 1;
}

// Needs a stack whose top is the template, as m refers to that entry's mode and is updated in
// place. The result is a code for the caller to act on.
int h_tmpl_content_start(HtmlParserContext *ctx, const char *name) {
  uint8_t &m = ctx->template_mode[ctx->depth - 1];
  std::string_view n(name);
  if (n == "template") return 5;
  if (n == "frame" || n == "frameset") return 1;
  bool section = n == "caption" || n == "colgroup" || n == "tbody" || n == "thead" || n == "tfoot";
  enum { kSection, kCol, kRow, kCell, kOther } kind =
      section ? kSection : n == "col" ? kCol : n == "tr" ? kRow : (n == "td" || n == "th") ? kCell : kOther;
  if (kind == kOther) {
    // Once a mode is set, other tags leave it alone. In mode 0 a head-level tag keeps the mode at
    // 0, so the choice stays open for the next tag, while any other moves it to 5; both return 5.
    if (m != 0) return m == 4 ? 1 : 5;
    bool head_level = false;
    for (const char *h : {"base", "basefont", "bgsound", "link", "meta", "noframes", "script", "style", "title"})
      head_level = head_level || n == h;
    if (!head_level) m = 5;
    return 5;
  }
  // Rows: template mode; columns: section, col, tr, cell. Each cell holds
  // the new mode (or 0 to keep it) and the result.
  struct Step {
    uint8_t mode;
    uint8_t result;
  };
  // Opening tr in mode 0 reads {2, 0}: the mode becomes 2 and the result is 0. A td after that
  // reads {3, 2}, so the mode becomes 3 and the result is 2.
  static constexpr Step kSteps[6][4] = {
      {{1, 0}, {4, 0}, {2, 0}, {3, 0}},
      {{0, 0}, {4, 0}, {2, 3}, {3, 4}},
      {{0, 1}, {4, 0}, {0, 0}, {3, 2}},
      {{0, 1}, {0, 1}, {0, 1}, {0, 0}},
      {{0, 1}, {0, 0}, {0, 1}, {0, 1}},
      {{0, 1}, {0, 1}, {0, 1}, {0, 1}},
  };
  // Modes above 5 share the last row. As 0 means "keep", a step cannot bring a template back to
  // mode 0.
  const Step &step = kSteps[m < 6 ? m : 5][kind];
  if (step.mode) m = step.mode;
  return step.result;
}
