/*
 * Holds the current operations pointer, which falls back to a static default on null, so callers
 * can use it unchecked.
 */
#include "entity/containers/components/container_operations.h"

namespace {
ContainerOperations g_nullOperations;
ContainerOperations* g_operations = &g_nullOperations;
}  // namespace

void ContainerOperations_Install(ContainerOperations* operations) {
  g_operations = operations ? operations : &g_nullOperations;
}

ContainerOperations* ContainerOperations_Get() { return g_operations; }
