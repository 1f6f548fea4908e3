#include "app/cli.h"

namespace gz {
int cliMain(int, char**) { return 0; }
}  // namespace gz
