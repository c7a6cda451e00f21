/*
 * Keeps one function pointer per hook point in a zero-initialised table; installing overwrites the
 * slot, and calling goes through the bounds-checked lookup, so empty or out-of-range points do
 * nothing.
 */
#include "entity/manager/entity_manager_hooks.h"

namespace {
EntityManagerHookFn g_entityManagerHooks[kEntityManagerHookCount] = {};
}  // namespace

void EntityManagerHook_Install(EntityManagerHookPoint point, EntityManagerHookFn fn) {
  if (point < kEntityManagerHookCount) g_entityManagerHooks[point] = fn;
}

EntityManagerHookFn EntityManager_Hook(EntityManagerHookPoint point) {
  return point < kEntityManagerHookCount ? g_entityManagerHooks[point] : nullptr;
}

void EntityManager_CallHook(EntityManagerHookPoint point) {
  if (EntityManagerHookFn fn = EntityManager_Hook(point)) fn();
}
