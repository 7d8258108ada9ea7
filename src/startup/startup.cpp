#include "startup/startup.h"

#include <windows.h>

namespace tavrin {

int Main() { return 0; }

}  // namespace tavrin
