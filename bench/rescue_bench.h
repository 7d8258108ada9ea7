// The search for lost disguised folders against a bare walk of the same tree.
#pragma once
#include <vector>

#include "bench.h"

namespace tavrin::bench {

// `sizes`: the trees' folder counts (10,000 by default; 100,000 takes five
// minutes more and some 400 MB of folders).
void Bench_Rescue(const Paths& paths, const std::vector<int>& sizes, Table& table);

}  // namespace tavrin::bench
