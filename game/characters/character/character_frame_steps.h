// The Character's frame steps beyond the hand-over, noise and bleeding
// out: the strongest stimulus aimed at the player, the respawn request of
// an AI-driven Character in a network game, the anchor containment, the
// retirement of a settled corpse, and the steps whose work lies with the
// posture, revive and other Character code (each a named call that
// answers at once until that code arrives).
//
//   Character_UpdateStimulusKind(c);     // the player's Character only
//   Character_UpdateRespawnRequest(c);   // step 10 of the frame
#pragma once
#include <cstdint>

class Character;

constexpr uint32_t kCharModeInsideAnchor = 0x400u;  // modeFlags bit 10
constexpr float kRespawnRequestInterval = 1.0f;
// The plain remote player state of message 32822; the packed form of 32823
// is at most as long.
constexpr uint32_t kPlayerNetStateBytes = 88;

// The player's Character: the kind of the strongest current stimulus aimed
// at it among kinds 1, 2, 0x10000 and 0x10002 (ties go to the later one);
// 0 when there is none.
void Character_UpdateStimulusKind(Character* c);
// A soldier in a network game whose body is missing, ragdolled or not
// running asks its player-info record for a respawn once its countdown has
// run out, then waits 1 s before asking again.
void Character_UpdateRespawnRequest(Character* c);
// modeFlags bit 10: the Character stands inside its anchor point.
void Character_UpdateAnchor(Character* c);
// A corpse without a physics body that has settled leaves the update set.
void Character_UpdateRetirement(Character* c);
// Joins the entity update set (nothing when already in it): the Character
// is updated every frame again.
void Character_RegisterActive(Character* c);
// Leaves the entity update set (nothing when not in it).
void Character_UnregisterActive(Character* c);
// Posts the respawn request of the player-info record (message 32833).
void Character_NotifyPlayerInfo(Character* c);

// The steps whose work lies with the posture and revive code
// (character_posture.cpp), with the other Character methods
// (character_methods.cpp) and with the body motion
// (character_body_motion.cpp).
void Character_UpdateHealthOverTime(Character* c);
void Character_UpdateRegeneration(Character* c);
void Character_UpdateRevive(Character* c);
void Character_UpdateDuck(Character* c);
void Character_UpdateMarkupVolume(Character* c);
void Character_ApplyBodyMotion(Character* c);
// A brain-driven Character's body walks at the gait its move task chose,
// along the Character's facing (nothing while it stands: gait 0).
void Character_DriveBodyByGait(Character* c);
// A brain-driven Character's body is told where the Character stands and
// faces (its creation record, message 152), so that it follows.
void Character_PlaceBrainBody(Character* c);
// True on a network client for a soldier's Character that another machine
// decides (the level's soldiers, which the host owns; a player's Character
// keeps its own steps): no step of its own changes it, it sends nothing,
// and it follows its body.
bool Character_IsShownFromHost(const Character* c);
// Such a Character's frame: it stands where its body stands, takes the
// body's health and, when the host's records fell the body, its death.
void Character_FollowHostBody(Character* c);
// The remote player state of messages 32822 (plain, 88 bytes) and 32823
// (bit-packed), stamped with the message time.
void Character_ApplyRemoteState(Character* c, const uint8_t* bytes, uint32_t size, bool packed, float time);
