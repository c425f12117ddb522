#pragma once

#include "common/read_totals.h"

namespace Engine {
class Field;
}

// A field's value in the type the application reads it as, added to the totals.
void addFieldValue(const Engine::Field &field, ReadTotals &totals);
