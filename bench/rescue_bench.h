// The search for lost disguised folders against a bare walk of the same tree.
#pragma once
#include "bench.h"

namespace tavrin::bench {

void Bench_Rescue(const Paths& paths, Table& table);

}  // namespace tavrin::bench
