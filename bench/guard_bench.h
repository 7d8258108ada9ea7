// The disguise and release judged at the rename, by identity, through the
// folder's handle, against the bare renames and list writes they are made of.
#pragma once
#include "bench.h"

namespace tavrin::bench {

void Bench_Guard(const Paths& paths, int runs, Table& table);

}  // namespace tavrin::bench
