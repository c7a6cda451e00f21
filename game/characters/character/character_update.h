// The Character's frame: the control hand-over requests, the turret it
// mans, the flag carry limit, the stealth-kill damage, the corpse follow,
// movement noise and the AI's stimuli, respawn requests, revive delay and
// bleeding out, the anchor containment and the corpse pose.
//
//   Character_Update(c);   // once per frame while in the update set
#pragma once
#include <cstdint>

class Character;

constexpr uint32_t kCharStateBleedGuard = 0x100u;   // bit 8
constexpr uint32_t kCharStateReturnAsked = 0x400u;  // bit 10
constexpr uint32_t kCharStateWeaponDropped = 0x8000u;  // bit 15
constexpr uint32_t kCharModeCarryingFlag = 0x200000u;  // bit 21
constexpr uint32_t kPlayerAiTree = 0x2ae83800u;
constexpr uint32_t kStealthKillDamage = 0xd2c22890u;
constexpr uint32_t kStimulusKindRun = 0x10000u;

void Character_Update(Character* c);
void Character_UpdateMovementNoise(Character* c);
void Character_PostAlertStimulus(Character* c);
// Counts incapacitated time down and kills the Character once it runs out
// without a reviver.
void Character_UpdateBleedOut(Character* c);
// Game type 12: a flag carried past the carry limit scores and is reset.
void Character_UpdateFlagCarry(Character* c);
// Gives a Character that got out of a vehicle (its vehicle id kept, no
// seat) its pass through that vehicle's body again after a restore.
void Character_KeepVehicleBodyIgnored(Character* c);
// An AI-driven Character with the player's body; sends itself 32790 or
// resets its brain when asked to return.
void Character_UpdateControlReturn(Character* c);
