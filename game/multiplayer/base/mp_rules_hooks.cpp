/*
 * Keeps one hook record and hands it out by reference.
 */
#include "game/multiplayer/base/mp_rules_hooks.h"

namespace {
MpRulesHooks g_hooks;
}  // namespace

MpRulesHooks& MpRules_Hooks() { return g_hooks; }
