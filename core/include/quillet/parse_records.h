#pragma once

// The records that cross the boundary of the capture parser.

#include "quillet/goal_match.h"
#include "quillet/parse_context.h"
#include "quillet/parsed_input.h"
