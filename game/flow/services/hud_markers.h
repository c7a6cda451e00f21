// The HUD's markers and tags: the marker registry, trajectory probes, tag
// markers and messages, the marks on bodies, the tag table and a marker's
// shown age; the HUD answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "game/flow/services/hud_service.h"

class HudMarkers {
 public:
  virtual ~HudMarkers() = default;
  // The HUD world marker of an entity in the marker registry (null: none;
  // 999 only when the registry allows it).
  virtual HudMarker* MarkerRegistry_Find(uint32_t /*entityId*/) { return nullptr; }
  // Whether the marker code runs its trajectory probe now (the global flag
  // it raises around the probe); without a HUD it never does.
  virtual bool MarkerTrajectoryProbe_Active() { return false; }
  // ---- the multiplayer tag markers: whether the local player object has
  // its marker list, and a body's marker added (owner 999: none).
  virtual bool LocalPlayer_HasMarkerList() { return false; }
  virtual void TagMarker_Add(uint32_t /*bodyGuid*/, uint32_t /*owner*/, bool /*extra*/, bool /*shown*/) {}
  virtual bool Tagging_OnTagMessage(const uint8_t* /*payload*/, uint32_t /*size*/, uint32_t /*sender*/) {
    return false;
  }
  // ---- the global table of marks on bodies, as a body's death counts them:
  // whether a player placed a mark on a body, and how many of the body's
  // marks are not yet resolved.
  virtual bool Marks_PlacedBy(uint32_t /*bodyGuid*/, uint32_t /*playerId*/) { return false; }
  virtual uint32_t Marks_CountUnresolved(uint32_t /*bodyGuid*/) { return 0; }
  // ---- the tag table: whether a body is listed (its entry's flag byte and
  // the player who tagged it), and the last shot's victim (its player id
  // and the tagging player's, 999 none).
  virtual bool TagTable_Find(uint32_t /*guid*/, uint8_t* /*flag*/, uint32_t* /*taggerId*/) { return false; }
  // ---- a body's shown world marker: how long ago it was set (false: none
  // shown), and the tag window (the HUD setting 0xc9f67c21, 10 s).
  virtual bool Marker_ShownAge(uint32_t /*bodyGuid*/, float* /*age*/) { return false; }
  virtual float TagWindow() { return 10.0f; }
};

HudMarkers* HudMarkers_Get();
void HudMarkers_Install(HudMarkers* service);
