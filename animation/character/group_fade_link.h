// The self-fading link of a group node: fades its group in while the group
// has an active child and out when none is left, continuing from the
// present weight. Used by the flinch, overlay and action groups and the
// reaction layer of the character controller.
//
//   GroupFadeLink* in = new GroupFadeLink();
//   BlendLink_SetFadeTimes(in, 0.1f, 0.1f);
//   in->playOnFadeIn = 1; in->needTimeLeft = 1; in->keepAlive = 1;
//   AnimSet_AddBlendNode(set, id, 0x40003, 384, in, nullptr, model);
#pragma once
#include <cstdint>

#include "animation/playback/blend_link.h"

constexpr uint32_t kLinkGroupFade = 0x4C475250;  // "LGRP"

class GroupFadeLink : public PlayingFadeLink {
 public:
  GroupFadeLink();
  uint32_t TypeId() const override { return kLinkGroupFade; }
  void Update(float dt, AnimNode* previous) override;
  BlendLink* Clone() const override;
  bool EnterStage(uint32_t stage, AnimNode* node) override;

  uint8_t playOnFadeIn = 0;
  uint8_t needTimeLeft = 0;
  uint8_t keepAlive = 0;
  // A child held at its end keeps the group in (a body's last pose that
  // nothing else replaces); cleared when something is to come over it.
  uint8_t holdsEnd = 0;
  bool wasFadingOut = false;
};
