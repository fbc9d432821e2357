#include "helpers.hpp"
#include "not_built.hpp"
