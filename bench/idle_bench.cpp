// Idle cost of the main window: measured once the main window has landed.
#include "bench.h"

namespace tavrin::bench {

void Bench_Idle(const Paths&, Table& table) {
  table.Note("idle cost and window-mode working set not measured: the main window has not landed");
}

}  // namespace tavrin::bench
