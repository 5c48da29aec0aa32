#pragma once
// weak_ptr lives with shared_ptr; this header is here for includes by name.
#include "shared_ptr.h"
