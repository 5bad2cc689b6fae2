// Per-thread recycle lists of element slabs, name blocks and attribute
// blocks used by document-bound element creation.
#pragma once

// Frees every held slab and block and clears the byte counters.
void slab_recycle_lists_release();
