// The package's own start-up unit. Its required packages are the shared
// libraries it links (the host framework's component model, database,
// framework and report libraries); the unit Cli_Vmq35000 comes in whole
// from its library so its initialisation runs when the loader maps it.
#include "module/cli_vmq35000.h"
