// Node markup for member texts built by constructors.
#pragma once

#include "quorvel.h"

// New heap string: an element's serialization with the default options, any
// other node's string value ("" for NULL); NULL when memory runs out.
char *ctor_member_markup(QuorvelNode *node);
