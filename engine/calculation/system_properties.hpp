// Calculation control: the system property sums it calls (they sit below the
// minimiser, which calls them too).
#pragma once

#include "models/system_properties.hpp"
