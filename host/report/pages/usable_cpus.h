#pragma once
// The paged outputs' pools and the streamed outputs' formatter are sized
// from the same count: it lives with the engine.
#include "host/report/engine/usable_cpus.h"
