// Huge-page advice for large fresh blocks.
#pragma once

#include <cstddef>

namespace qv {

// Asks the kernel for 2 MiB pages over the whole 2 MiB pages inside the
// block, when it holds at least `min_pages` of them: writing the block then
// faults once per 2 MiB instead of once per 4 KiB. Only a hint; nothing
// changes when the kernel refuses it.
void advise_huge_pages(void *block, size_t size, size_t min_pages = 1);

}  // namespace qv
