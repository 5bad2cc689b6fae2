// The XML writer of quorvel.etree trees: reads the Python Element objects
// (their _tag, _attrib, _text, _tail, _children and _nsmap) and writes one
// bytes object. It answers None, for the Python writer to take over, on
// anything it does not write itself: element classes other than the ones
// it is given, tags, texts and attributes that are not plain str (QName,
// CDATA, sectioned text), and, for text output, lone surrogates.
//
// Two walks. The first gathers what the choice of prefixes needs (the
// names in the order they are met, the declarations the tree was read
// with...) and about the size of the output; the caller's plan() turns
// that into written names and the root's declarations; the second walk
// writes. Each checks every node it reads, so a tree changed in between
// (another thread, while plan() ran) gives its own text, or None. Both
// keep their own stacks: the depth of the tree is not the depth of the C
// stack. Nothing is kept per node: in large blocks of fresh memory, the
// first touch of each page costs more than reading the fields twice.
#include <cstring>
#include <initializer_list>

#include "python/interned_names.h"
#include "python/pile.h"
#include "python/module_functions.h"

namespace qv_accel {
namespace {


// How characters outside ASCII are written.
enum class Charset : int {
  ascii = 0,         // as &#N; references
  utf8 = 1,          // as UTF-8; a lone surrogate as a reference
  utf8_strict = 2,   // as UTF-8; a lone surrogate gives up
};

// Which characters become references.
enum class Escape { none, text, attribute };

constexpr const char *escape_of(unsigned char c, Escape escape) {
  if (escape == Escape::none) return nullptr;
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: break;
  }
  if (escape == Escape::text) return nullptr;
  switch (c) {
    case '"': return "&quot;";
    case '\r': return "&#13;";
    case '\n': return "&#10;";
    case '\t': return "&#09;";
    default: return nullptr;
  }
}

// One table per escape: true for the ASCII characters that are replaced.
// reference[c] is what c is written as when replaced ("" otherwise), and
// extra[c] how many bytes longer that is than the character.
struct EscapeTable {
  bool replaced[128] = {};
  const char *reference[128] = {};
  unsigned char extra[128] = {};
  constexpr explicit EscapeTable(Escape escape) {
    for (int c = 0; c < 128; ++c) {
      const char *text = escape_of(static_cast<unsigned char>(c), escape);
      replaced[c] = text != nullptr;
      reference[c] = text != nullptr ? text : "";
      unsigned char length = 0;
      while (reference[c][length] != '\0') ++length;
      extra[c] = replaced[c] ? static_cast<unsigned char>(length - 1) : 0;
    }
  }
  size_t length(unsigned char c) const { return size_t{extra[c]} + 1; }
};
constexpr EscapeTable kNoEscapes{Escape::none};
constexpr EscapeTable kTextEscapes{Escape::text};
constexpr EscapeTable kAttributeEscapes{Escape::attribute};

// The output: one bytes object, made with about the size the first walk
// foresaw, grown by doubling when that was short and cut to length at
// the end. A failed growth or a character the charset refuses leaves it
// failed; the caller then answers so.
class Output {
 public:
  explicit Output(Charset charset) : charset_(charset) {}
  Output(const Output &) = delete;
  Output &operator=(const Output &) = delete;
  ~Output() { Py_XDECREF(bytes_); }

  bool failed() const { return failed_; }
  bool gave_up() const { return gave_up_; }

  // Makes room for `expected` bytes; false with the error set.
  bool start(size_t expected) {
    if (grow(expected)) return true;
    if (!PyErr_Occurred()) PyErr_NoMemory();
    return false;
  }

  void raw(const char *bytes, size_t length) {
    if (capacity_ - size_ < length && !grow(size_ + length)) return;
    std::memcpy(data_ + size_, bytes, length);
    size_ += length;
  }
  void raw(const char *text) { raw(text, std::strlen(text)); }

  // Writes a str with the given escapes. A str that is not exactly one
  // (checked by the caller) never comes here.
  void str(PyObject *text, Escape escape) {
    const EscapeTable &table = escape == Escape::none ? kNoEscapes
                               : escape == Escape::text ? kTextEscapes : kAttributeEscapes;
    Py_ssize_t length = PyUnicode_GET_LENGTH(text);
    if (PyUnicode_IS_ASCII(text)) {
      ascii_block(static_cast<const unsigned char *>(PyUnicode_DATA(text)), static_cast<size_t>(length), table);
      return;
    }
    int kind = PyUnicode_KIND(text);
    const void *data = PyUnicode_DATA(text);
    for (Py_ssize_t i = 0; i < length && !failed_; ++i) {
      Py_UCS4 c = PyUnicode_READ(kind, data, i);
      if (c < 128) {
        if (table.replaced[c]) {
          raw(table.reference[c], table.length(static_cast<unsigned char>(c)));
        } else {
          char byte = static_cast<char>(c);
          raw(&byte, 1);
        }
      } else {
        wide(c);
      }
    }
  }

  // The bytes written (the reference passes to the caller), or null with
  // the error set.
  PyObject *take() {
    if (bytes_ == nullptr) return PyBytes_FromStringAndSize("", 0);
    if (_PyBytes_Resize(&bytes_, static_cast<Py_ssize_t>(size_)) < 0) return nullptr;  // bytes_ is then null
    PyObject *result = bytes_;
    bytes_ = nullptr;
    return result;
  }

 private:
  // Runs of characters that stay are copied at once.
  void ascii_block(const unsigned char *text, size_t length, const EscapeTable &table) {
    size_t start = 0;
    for (size_t i = 0; i < length; ++i) {
      if (!table.replaced[text[i]]) continue;
      raw(reinterpret_cast<const char *>(text) + start, i - start);
      raw(table.reference[text[i]], table.length(text[i]));
      start = i + 1;
    }
    raw(reinterpret_cast<const char *>(text) + start, length - start);
  }

  void wide(Py_UCS4 c) {
    bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    if (surrogate && charset_ == Charset::utf8_strict) {
      failed_ = gave_up_ = true;
      return;
    }
    if (charset_ == Charset::ascii || surrogate) {
      char reference[16];
      int length = 0;
      char digits[12];
      int count = 0;
      for (Py_UCS4 rest = c; rest != 0; rest /= 10) digits[count++] = static_cast<char>('0' + rest % 10);
      reference[length++] = '&';
      reference[length++] = '#';
      while (count > 0) reference[length++] = digits[--count];
      reference[length++] = ';';
      raw(reference, static_cast<size_t>(length));
      return;
    }
    char bytes[4];
    size_t length = 0;
    if (c < 0x800) {
      bytes[length++] = static_cast<char>(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
      bytes[length++] = static_cast<char>(0xE0 | (c >> 12));
      bytes[length++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    } else {
      bytes[length++] = static_cast<char>(0xF0 | (c >> 18));
      bytes[length++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      bytes[length++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    bytes[length++] = static_cast<char>(0x80 | (c & 0x3F));
    raw(bytes, length);
  }

  // Room for `needed` bytes in all.
  bool grow(size_t needed) {
    if (failed_) return false;
    size_t grown = capacity_ < 256 ? 256 : capacity_;
    while (grown < needed) grown *= 2;
    if (capacity_ == 0 && needed > 0) grown = needed;
    if (grown > static_cast<size_t>(PY_SSIZE_T_MAX)) {
      failed_ = true;
      return false;
    }
    if (bytes_ == nullptr) {
      bytes_ = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(grown));
    } else if (_PyBytes_Resize(&bytes_, static_cast<Py_ssize_t>(grown)) < 0) {
      bytes_ = nullptr;  // released by the resize
    }
    if (bytes_ == nullptr) {
      PyErr_Clear();  // the caller reports no memory
      failed_ = true;
      return false;
    }
    data_ = PyBytes_AS_STRING(bytes_);
    capacity_ = grown;
    return true;
  }

  Charset charset_;
  PyObject *bytes_ = nullptr;  // owned; its first size_ bytes are written
  char *data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  bool failed_ = false;
  bool gave_up_ = false;  // failed on input, not on memory
};

// The attribute names read from the elements.
enum Field : size_t { kTag, kAttrib, kText, kTail, kChildren, kNsmap, kExplicitNsmap, kFieldCount };
constexpr const char *kFieldNames[kFieldCount] = {"_tag",      "_attrib", "_text",          "_tail",
                                                  "_children", "_nsmap",  "_explicit_nsmap"};
using Fields = InternedNames<kFieldCount>;

// The classes the writer knows (kinds tuple): Element, the comment, PI and
// entity classes, then the Comment, ProcessingInstruction and Entity
// factories that are those nodes' tags.
struct Classes {
  PyObject *types[4] = {};
  PyObject *leaf_tags[3] = {};

  bool read(PyObject *kinds) {
    if (!PyTuple_Check(kinds) || PyTuple_GET_SIZE(kinds) != 7) {
      PyErr_SetString(PyExc_TypeError, "kinds must be a tuple of 4 classes and 3 factories");
      return false;
    }
    for (int i = 0; i < 4; ++i) types[i] = PyTuple_GET_ITEM(kinds, i);
    for (int i = 0; i < 3; ++i) leaf_tags[i] = PyTuple_GET_ITEM(kinds, 4 + i);
    return true;
  }
  bool known(PyObject *node) const {
    PyObject *type = reinterpret_cast<PyObject *>(Py_TYPE(node));
    for (PyObject *candidate : types)
      if (candidate == type) return true;
    return false;
  }
};

bool is_str_or_none(PyObject *value) { return value == Py_None || PyUnicode_CheckExact(value); }
bool is_filled(PyObject *text) { return text != Py_None && PyUnicode_GET_LENGTH(text) > 0; }

// The bytes text takes written with the escapes in the charset (what
// Output::str writes), so that the output is allocated once at its size.
size_t measured(PyObject *text, Escape escape, Charset charset) {
  if (text == Py_None) return 0;
  const EscapeTable &table = escape == Escape::none ? kNoEscapes
                             : escape == Escape::text ? kTextEscapes : kAttributeEscapes;
  Py_ssize_t length = PyUnicode_GET_LENGTH(text);
  size_t size = static_cast<size_t>(length);
  int kind = PyUnicode_KIND(text);
  const void *data = PyUnicode_DATA(text);
  bool ascii = PyUnicode_IS_ASCII(text);
  for (Py_ssize_t i = 0; i < length; ++i) {
    Py_UCS4 c = ascii ? static_cast<const unsigned char *>(data)[i] : PyUnicode_READ(kind, data, i);
    if (c < 128) {
      size += table.extra[c];
    } else if (charset == Charset::ascii || (c >= 0xD800 && c <= 0xDFFF)) {
      size_t digits = 1;
      for (Py_UCS4 rest = c / 10; rest != 0; rest /= 10) ++digits;
      size += digits + 2;  // "&#" digits ";" in place of one
    } else {
      size += c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
    }
  }
  return size;
}

// The answer of a step: done, declined (the Python writer takes over) or
// failed with the error set.
enum class Step { ok, decline, error };

enum class Kind : unsigned char { element, comment, pi, entity };

// The fields of one node (references owned once read).
struct Node {
  PyObject *tag = nullptr;
  PyObject *attrib = nullptr;
  PyObject *text = nullptr;
  PyObject *tail = nullptr;
  PyObject *nsmap = nullptr;
  PyObject *children = nullptr;
  Kind kind = Kind::element;

  void release() {
    for (PyObject **field : {&tag, &attrib, &text, &tail, &nsmap, &children}) Py_CLEAR(*field);
  }
  Py_ssize_t child_count() const { return PyList_GET_SIZE(children); }
};

// Reads a node's fields, checking that they are what the writer writes.
Step read_node(PyObject *object, const Fields &fields, const Classes &classes, Node &node) {
  if (!classes.known(object)) return Step::decline;
  node.tag = PyObject_GetAttr(object, fields[kTag]);
  node.attrib = node.tag ? PyObject_GetAttr(object, fields[kAttrib]) : nullptr;
  node.text = node.attrib ? PyObject_GetAttr(object, fields[kText]) : nullptr;
  node.tail = node.text ? PyObject_GetAttr(object, fields[kTail]) : nullptr;
  node.nsmap = node.tail ? PyObject_GetAttr(object, fields[kNsmap]) : nullptr;
  node.children = node.nsmap ? PyObject_GetAttr(object, fields[kChildren]) : nullptr;
  if (node.children == nullptr) return Step::error;
  if (!PyList_Check(node.children) || !PyDict_Check(node.attrib) || !is_str_or_none(node.text) ||
      !is_str_or_none(node.tail) || (node.nsmap != Py_None && !PyDict_CheckExact(node.nsmap)))
    return Step::decline;
  if (PyUnicode_CheckExact(node.tag)) {
    node.kind = Kind::element;
  } else if (node.tag == classes.leaf_tags[0] || node.tag == classes.leaf_tags[1] ||
             node.tag == classes.leaf_tags[2]) {
    node.kind = node.tag == classes.leaf_tags[0] ? Kind::comment
                : node.tag == classes.leaf_tags[1] ? Kind::pi : Kind::entity;
    if (node.text == Py_None) return Step::decline;  // written as "None" by format()
  } else {
    return Step::decline;
  }
  Py_ssize_t position = 0;
  PyObject *key = nullptr;
  PyObject *value = nullptr;
  while (PyDict_Next(node.attrib, &position, &key, &value))
    if (!PyUnicode_CheckExact(key) || !PyUnicode_CheckExact(value)) return Step::decline;
  return Step::ok;
}

// A node whose children are being walked.
struct Frame {
  Node node;
  Py_ssize_t next;
};

class Frames : public Pile<Frame> {
 public:
  ~Frames() {
    while (!empty()) {
      back().node.release();
      pop();
    }
  }
};

// Walks the subtree in document order: visitor.open(object, node, is_root)
// as a node is reached, visitor.close(node, is_root) after its descendants.
template <typename Visitor>
Step walk(PyObject *root, const Fields &fields, const Classes &classes, Visitor &visitor) {
  Frames frames;
  PyObject *object = root;
  while (true) {
    Node node;
    Step step = read_node(object, fields, classes, node);
    if (step == Step::ok) step = visitor.open(object, node, frames.empty());
    if (step != Step::ok) {
      node.release();
      return step;
    }
    if (node.kind == Kind::element && node.child_count() > 0) {
      if (!frames.push(Frame{node, 0})) {
        node.release();
        PyErr_NoMemory();
        return Step::error;
      }
    } else {
      visitor.close(node, frames.empty());
      node.release();
    }
    while (!frames.empty() && frames.back().next >= frames.back().node.child_count()) {
      Frame &done = frames.back();
      Node closed = done.node;
      frames.pop();
      visitor.close(closed, frames.empty());
      closed.release();
    }
    if (frames.empty()) return Step::ok;
    Frame &top = frames.back();
    object = PyList_GET_ITEM(top.node.children, top.next++);
  }
}

// The writer's switches.
struct Style {
  Charset charset;
  bool short_empty;
  PyObject *empty_end;  // str ending an empty element (" />" or "/>")
  bool with_tail;
};

// The first walk: what plan() is given, and the size of the output but
// for the written names (counted here) and the declarations.
struct Facts {
  PyObject *names = nullptr;   // list, names in the order they are met
  PyObject *seen = nullptr;    // dict, name -> its index in names
  PyObject *scopes = nullptr;  // list of the non-empty _nsmap dicts
  bool explicit_nsmap = false;
  bool unqualified = false;
  bool root_element = false;
  bool own_declarations = false;  // a node below the root has _nsmap
  size_t size = 0;
  Pile<size_t> uses;  // per name, how many times it is written
  const Fields &fields;
  const Style &style;

  Facts(const Fields &read, const Style &switches) : fields(read), style(switches) {}
  Facts(const Facts &) = delete;
  Facts &operator=(const Facts &) = delete;
  ~Facts() {
    Py_XDECREF(names);
    Py_XDECREF(seen);
    Py_XDECREF(scopes);
  }
  bool make() {
    names = PyList_New(0);
    seen = PyDict_New();
    scopes = PyList_New(0);
    return names != nullptr && seen != nullptr && scopes != nullptr;
  }
  bool note_name(PyObject *name, size_t times) {
    PyObject *found = PyDict_GetItemWithError(seen, name);
    if (found != nullptr) {
      uses[static_cast<size_t>(PyLong_AsSsize_t(found))] += times;
      return true;
    }
    if (PyErr_Occurred()) return false;
    PyObject *index = PyLong_FromSsize_t(PyList_GET_SIZE(names));
    bool stored = index != nullptr && PyDict_SetItem(seen, name, index) == 0 && PyList_Append(names, name) == 0 &&
                  uses.push(times);
    Py_XDECREF(index);
    if (!stored && !PyErr_Occurred()) PyErr_NoMemory();
    return stored;
  }

  Step open(PyObject *object, const Node &node, bool is_root) {
    if (!explicit_nsmap) {
      PyObject *chosen = PyObject_GetAttr(object, fields[kExplicitNsmap]);
      if (chosen == nullptr) return Step::error;
      int truth = PyObject_IsTrue(chosen);
      Py_DECREF(chosen);
      if (truth < 0) return Step::error;
      explicit_nsmap = truth != 0;
    }
    if (is_root) root_element = node.kind == Kind::element;
    if (!is_root || style.with_tail) size += measured(node.tail, Escape::text, style.charset);
    if (node.kind != Kind::element) {
      size += measured(node.text, Escape::none, style.charset) + 7;
    } else {
      if (PyUnicode_GET_LENGTH(node.tag) == 0 || PyUnicode_READ_CHAR(node.tag, 0) != '{') unqualified = true;
      bool closed = is_filled(node.text) || node.child_count() > 0 || !style.short_empty;
      if (!note_name(node.tag, closed ? 2 : 1)) return Step::error;
      size += 1 + (closed ? 4 : measured(style.empty_end, Escape::none, style.charset));
      if (is_filled(node.text)) size += measured(node.text, Escape::text, style.charset);
    }
    Py_ssize_t position = 0;
    PyObject *key = nullptr;
    PyObject *value = nullptr;
    while (PyDict_Next(node.attrib, &position, &key, &value)) {
      if (!note_name(key, node.kind == Kind::element ? 1 : 0)) return Step::error;
      if (node.kind == Kind::element) size += 4 + measured(value, Escape::attribute, style.charset);
    }
    if (node.nsmap != Py_None && PyDict_GET_SIZE(node.nsmap) > 0) {
      if (PyList_Append(scopes, node.nsmap) < 0) return Step::error;
      if (!is_root) own_declarations = true;
    }
    return Step::ok;
  }
  void close(const Node &, bool) {}
};

// What plan() answered: written names, the root's declarations and, when
// the prefixes the tree was read with are kept, the prefixes declared at
// the root (the declarations of other elements that repeat none of them
// are written where they were made).
struct Plan {
  PyObject *answer = nullptr;  // owned tuple
  PyObject *qnames = nullptr;
  PyObject *root_declarations = nullptr;
  PyObject *root_prefixes = nullptr;
  bool keep_prefixes = false;

  Plan() = default;
  Plan(const Plan &) = delete;
  Plan &operator=(const Plan &) = delete;
  ~Plan() { Py_XDECREF(answer); }

  Step read(PyObject *plan, const Facts &facts) {
    answer = PyObject_CallFunction(plan, "OOOO", facts.names, facts.explicit_nsmap ? Py_True : Py_False,
                                   facts.scopes, facts.unqualified ? Py_True : Py_False);
    if (answer == nullptr) return Step::error;
    if (answer == Py_None) return Step::decline;
    int keep = 0;
    if (!PyArg_ParseTuple(answer, "O!UOp", &PyDict_Type, &qnames, &root_declarations, &root_prefixes, &keep))
      return Step::error;
    keep_prefixes = keep != 0;
    return Step::ok;
  }
  // The size of the output: the first walk's and the written names'; the
  // declarations of elements below the root are guessed (the output
  // grows if they take more).
  size_t output_size(const Facts &facts) const {
    size_t size = facts.size;
    Py_ssize_t count = PyList_GET_SIZE(facts.names);
    for (Py_ssize_t i = 0; i < count; ++i) {
      PyObject *name = written(PyList_GET_ITEM(facts.names, i));
      if (name != nullptr)
        size += facts.uses[static_cast<size_t>(i)] * measured(name, Escape::none, facts.style.charset);
    }
    PyErr_Clear();  // a name that is missing is met again, and answered, by the writer
    if (facts.root_element) size += measured(root_declarations, Escape::none, facts.style.charset);
    if (facts.own_declarations && keep_prefixes) size += 256;
    return size;
  }
  // The written form of a name, borrowed; null declines.
  PyObject *written(PyObject *name) const {
    PyObject *found = PyDict_GetItemWithError(qnames, name);
    return found != nullptr && PyUnicode_CheckExact(found) ? found : nullptr;
  }
};

// xmlns declarations an element made itself, in prefix order, skipping
// those the root declares.
Step write_own_declarations(Output &out, PyObject *nsmap, const Plan &plan) {
  PyObject *items = PyDict_Items(nsmap);
  if (items == nullptr) return Step::error;
  Py_ssize_t count = PyList_GET_SIZE(items);
  // The prefixes are distinct and few: an insertion sort keeps ties (None
  // and "") in the dict's order, as a stable sort does.
  for (Py_ssize_t i = 0; i < count; ++i) {
    PyObject *item = PyList_GET_ITEM(items, i);
    PyObject *prefix = PyTuple_GET_ITEM(item, 0);
    PyObject *uri = PyTuple_GET_ITEM(item, 1);
    if (!is_str_or_none(prefix) || !PyUnicode_CheckExact(uri)) {
      Py_DECREF(items);
      return Step::decline;
    }
  }
  PyObject *empty = PyUnicode_FromStringAndSize("", 0);
  if (empty == nullptr) {
    Py_DECREF(items);
    return Step::error;
  }
  auto key_of = [&](Py_ssize_t i) {
    PyObject *prefix = PyTuple_GET_ITEM(PyList_GET_ITEM(items, i), 0);
    return prefix == Py_None ? empty : prefix;
  };
  for (Py_ssize_t i = 1; i < count; ++i) {
    for (Py_ssize_t j = i; j > 0 && PyUnicode_Compare(key_of(j - 1), key_of(j)) > 0; --j) {
      PyObject *swap = PyList_GET_ITEM(items, j);
      PyList_SET_ITEM(items, j, PyList_GET_ITEM(items, j - 1));
      PyList_SET_ITEM(items, j - 1, swap);
    }
  }
  Step step = Step::ok;
  for (Py_ssize_t i = 0; i < count && step == Step::ok; ++i) {
    PyObject *prefix = key_of(i);
    int declared_at_root = PySet_Contains(plan.root_prefixes, prefix);
    if (declared_at_root < 0) {
      step = Step::error;
      break;
    }
    if (declared_at_root) continue;
    out.raw(" xmlns");
    if (PyUnicode_GET_LENGTH(prefix) > 0) {
      out.raw(":", 1);
      out.str(prefix, Escape::none);
    }
    out.raw("=\"", 2);
    out.str(PyTuple_GET_ITEM(PyList_GET_ITEM(items, i), 1), Escape::attribute);
    out.raw("\"", 1);
  }
  Py_DECREF(empty);
  Py_DECREF(items);
  return step;
}

// The second walk: the text.
struct Writer {
  Output &out;
  const Plan &plan;
  const Style &style;

  Step open(PyObject *, const Node &node, bool is_root) {
    if (node.kind != Kind::element) {
      static constexpr const char *kOpen[] = {"", "<!--", "<?", "&"};
      static constexpr const char *kClose[] = {"", "-->", "?>", ";"};
      int kind = static_cast<int>(node.kind);
      out.raw(kOpen[kind]);
      out.str(node.text, Escape::none);
      out.raw(kClose[kind]);
      return Step::ok;
    }
    PyObject *name = plan.written(node.tag);
    if (name == nullptr) return PyErr_Occurred() ? Step::error : Step::decline;
    out.raw("<", 1);
    out.str(name, Escape::none);
    if (is_root && PyUnicode_GET_LENGTH(plan.root_declarations) > 0) {
      out.str(plan.root_declarations, Escape::none);
    } else if (!is_root && plan.keep_prefixes && node.nsmap != Py_None && PyDict_GET_SIZE(node.nsmap) > 0) {
      Step step = write_own_declarations(out, node.nsmap, plan);
      if (step != Step::ok) return step;
    }
    Py_ssize_t position = 0;
    PyObject *key = nullptr;
    PyObject *value = nullptr;
    while (PyDict_Next(node.attrib, &position, &key, &value)) {
      PyObject *written = plan.written(key);
      if (written == nullptr) return PyErr_Occurred() ? Step::error : Step::decline;
      out.raw(" ", 1);
      out.str(written, Escape::none);
      out.raw("=\"", 2);
      out.str(value, Escape::attribute);
      out.raw("\"", 1);
    }
    if (is_filled(node.text) || node.child_count() > 0 || !style.short_empty) {
      out.raw(">", 1);
      if (is_filled(node.text)) out.str(node.text, Escape::text);
    } else {
      out.str(style.empty_end, Escape::none);
    }
    return out.gave_up() ? Step::decline : Step::ok;
  }

  void close(const Node &node, bool is_root) {
    if (node.kind == Kind::element && (node.child_count() > 0 || is_filled(node.text) || !style.short_empty)) {
      out.raw("</", 2);
      out.str(plan.written(node.tag), Escape::none);  // found by open()
      out.raw(">", 1);
    }
    if (is_filled(node.tail) && (!is_root || style.with_tail)) out.str(node.tail, Escape::text);
  }
};

}  // namespace

PyObject *accel_etree_write(PyObject *, PyObject *args) {
  PyObject *root = nullptr;
  PyObject *kinds = nullptr;
  PyObject *plan_function = nullptr;
  int charset = 0;
  int short_empty = 1;
  PyObject *empty_end = nullptr;
  int with_tail = 1;
  if (!PyArg_ParseTuple(args, "OOOipUp:etree_write", &root, &kinds, &plan_function, &charset, &short_empty,
                        &empty_end, &with_tail))
    return nullptr;
  if (charset < 0 || charset > 2) {
    PyErr_SetString(PyExc_ValueError, "charset must be 0 (ASCII), 1 (UTF-8) or 2 (UTF-8, no surrogates)");
    return nullptr;
  }
  Classes classes;
  Fields fields;
  Style style{static_cast<Charset>(charset), short_empty != 0, empty_end, with_tail != 0};
  Facts facts(fields, style);
  if (!classes.read(kinds)) return nullptr;
  if (!fields.make(kFieldNames) || !facts.make()) return nullptr;
  Step step = walk(root, fields, classes, facts);
  Plan plan;
  if (step == Step::ok) step = plan.read(plan_function, facts);
  Output out(static_cast<Charset>(charset));
  if (step == Step::ok && !out.start(plan.output_size(facts))) step = Step::error;
  Writer writer{out, plan, style};
  if (step == Step::ok) step = walk(root, fields, classes, writer);
  if (step == Step::ok && out.gave_up()) step = Step::decline;
  if (step == Step::ok && out.failed()) {
    PyErr_NoMemory();
    step = Step::error;
  }
  if (step == Step::error) return nullptr;
  if (step == Step::decline) Py_RETURN_NONE;
  return out.take();
}

}  // namespace qv_accel
