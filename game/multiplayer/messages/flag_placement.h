// The flags of the flag game types, set out by the authority on the level's
// controlled zones, and the placement's record: each team's base (kept with
// MpFlags_SetBase), the base zones' team bytes and the time and side of
// the last one-flag placement. The HUD, the characters, the pickups and the
// rules read it.
//
//   MpFlags_Place(true);    // start of play: the bases are chosen
//   MpFlags_Place(false);   // after a capture: the flags come back
#pragma once
#include <cstdint>

class ControlledZone;

constexpr uint32_t kMpFlagPickupDefinition = 0x002FFF6Cu;
constexpr uint32_t kMpFlagNoSide = 4;

// A random enabled (selectable) zone of the level; in game type 8 only one
// that links to another zone. Null when there is none.
ControlledZone* MpFlags_PickRandomBase();
// Spawns the flags of the current game type (8: one per team at the chain
// of linked zones; 12 and others: one flag of one side at a random base).
// Initial: the bases are picked anew; else the flags come back to the
// recorded bases (8) or the side after the last one gets the flag.
// Nothing without running start points (no level in play).
void MpFlags_Place(bool initial);

// The team byte of the zone that is a team's base (0 when none).
uint8_t MpFlags_BaseTeamByte(uint32_t team);
// The last one-flag placement: its game time (0: none, or defended) and
// its side (4 before the first).
float MpFlags_PlacementTime();
void MpFlags_SetPlacementTime(float time);
uint32_t MpFlags_PlacementSide();
void MpFlags_SetPlacementSide(uint32_t side);
// Set when a player takes the one flag; cleared by a placement.
bool MpFlags_Taken();
void MpFlags_MarkTaken();
// The placement time as the word every flag's state carries (the float's
// bits), so that a client keeps the host's placements:
//   a flag's state, read on a client  -> MpFlags_TakeHostPlacementWord(word)
//   a flag's activation on a client   -> MpFlags_TakeHostFlag(team, setOut)
// The host keeps its own and ignores both. A word that is no game time (not
// finite, negative) is refused with a console message and changes nothing.
uint32_t MpFlags_PlacementWord();
bool MpFlags_TakeHostPlacementWord(uint32_t word);
// The flag's side becomes the placement side; a flag set out anew (setOut:
// one of quantity 1, not one a carrier dropped) is untaken.
void MpFlags_TakeHostFlag(uint32_t team, bool setOut);
// The host, when the one flag has stood its defence time: every flag that
// nobody holds (carried or claimed) is taken off the level, its removal sent
// to every machine. False when a flag is still held (nothing is scored).
bool MpFlags_RemoveStanding();
// Forgets the bases and the placement (the level is left).
void MpFlags_Reset();
