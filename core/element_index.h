// The per-document element index (preorder snapshot with name buckets).
#pragma once

struct ElementIndex;

void quorvel_element_index_free(ElementIndex *index);
