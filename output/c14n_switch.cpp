// The canonical writers' with-comments switch: one value per thread.
#include "output/c14n.h"

#include "core/memory/thread_state.h"

namespace {

QV_THREAD_LOCAL int32_t t_with_comments = 0;

}  // namespace

int32_t c14n_with_comments() { return t_with_comments; }

void c14n_set_with_comments(int32_t flag) { t_with_comments = flag; }
