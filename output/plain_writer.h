// The plain element writer: the XML method without indentation, line
// rules, CDATA-section elements, character maps or normalization, the
// settings of nearly every call. It writes the same bytes as the general
// element writer (serialize_element.cpp) in one tight walk: names and text
// go straight into room reserved once per node, and only elements that
// declare namespaces, carry a prefix or need the namespace fixup take the
// general start-tag code.
#pragma once

#include "core/records/node_records.h"

struct OutputBuffer;

// True when the buffer's settings are the ones the plain writer covers.
bool plain_writer_covers(const OutputBuffer *out);

// Writes the element's subtree (a record of an element kind with a local
// name) under those settings. As the general writer, it sets the buffer's
// error when memory runs out or a name's prefix is bound nowhere.
void plain_write_element(QuorvelElement *element, OutputBuffer *out);

// The general element writer, whatever the settings: serialize_element_internal
// hands plain settings to the plain writer, and comparisons of the two call
// this one directly.
void serialize_element_general(QuorvelElement *element, OutputBuffer *out, bool top);
