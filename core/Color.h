#pragma once
// CColor lives with the other value types of the geometry header.

#include "core/Geometry.h"
