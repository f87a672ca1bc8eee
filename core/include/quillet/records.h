#pragma once

// Every value record of the data model, for callers that use many of them. OutboxEntry, which
// only sync uses and which carries a JSON payload, has its own header.

#include "quillet/attachment.h"
#include "quillet/category.h"
#include "quillet/goal.h"
#include "quillet/goal_summary.h"
#include "quillet/item.h"
#include "quillet/item_location.h"
#include "quillet/item_person_link.h"
#include "quillet/person.h"
#include "quillet/subtask.h"
#include "quillet/sync_state.h"
