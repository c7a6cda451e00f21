// The HUD's prompts: removed, pushed, queued and shown (from a game event,
// a host's message or at once), retired, and the action and weapon prompts
// offered; the HUD answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "game/flow/services/hud_service.h"

class HudPrompts {
 public:
  virtual ~HudPrompts() = default;
  // Removes the prompt of a kind shown for an entity (61: the turret).
  virtual void HudPrompt_Remove(uint32_t /*prompt*/, uint32_t /*entityId*/) {}
  // A game event for the HUD's prompts (21: a turret was mounted).
  virtual void HudPrompt_OnGameEvent(uint32_t /*event*/, uint32_t /*entityId*/) {}
  virtual bool HudPrompt_IsActive(uint32_t /*prompt*/) { return false; }
  virtual void HudPrompt_Push(uint32_t /*prompt*/) {}
  // Last frame's prompts that no entity owns go (the player manager's
  // step before the entity update).
  virtual void HudPrompt_RetireOwnerless(bool /*cutscenePlaying*/, bool /*pausePageOpen*/) {}
  // ---- the host's prompt broadcast (32797) to the local player's manager:
  // the prompt with its priority and timed flags and its text (key, table);
  // and a tag message (32878) the manager accepted for the markers (false:
  // dropped by the tagging's own checks).
  virtual void HudPrompt_ShowFromMessage(uint32_t /*prompt*/, bool /*priority*/, bool /*timed*/, uint32_t /*textKey*/,
                                         uint32_t /*textTable*/) {}
  // ---- a prompt shown at once for an entity (1: the automatic reload of
  // the player's firearm, entity 999).
  virtual void HudPrompt_ShowImmediate(uint32_t /*prompt*/, uint32_t /*entityId*/) {}
  // ---- game triggers: a prompt queued with its text and value for an
  // entity (nothing when the prompt is up already), and whether an input
  // action is enabled (the null HUD queues nothing and enables every action).
  virtual void HudPrompt_Queue(uint32_t /*prompt*/, const char16_t* /*text*/, uint32_t /*value*/,
                               uint32_t /*entityId*/) {}
  virtual bool HudPrompt_IsActionEnabled(uint32_t /*action*/) { return true; }
  // The interaction prompts: a prompt offered for an action (refreshed when
  // on screen, left when queued, else queued with the value), a weapon's
  // unavailable notice, its use prompt and its notice at a crate, and the
  // ammunition flag.
  virtual void OfferActionPrompt(uint32_t /*prompt*/, uint32_t /*action*/, uint32_t /*value*/) {}
  virtual void ShowWeaponPrompt(uint32_t /*weaponId*/) {}
};

HudPrompts* HudPrompts_Get();
void HudPrompts_Install(HudPrompts* service);
