// A standing body's turns on the spot: the clips of the half, the whole and
// the about turn to either side, each turning the body about its up axis by
// the angle the look controller expects of it, and the still cells' six
// turn words naming them.
//
//   SampleTurns_Clips(builder, skeleton);        // with the characters' clips
//   SampleTurns_StillEntry(idleClip, &cell.entry);  // a standing-still cell
#pragma once
#include <cstdint>

class ChunkBuilder;
struct PasdClipDesc;
struct PasdEntryDesc;
struct SkinnedModelDesc;

// The yaw range of a standing body's look (60 degrees): its whole turn; the
// half turn is half of it, the about turn half a circle.
constexpr float kSampleStandYawRange = 1.0471976f;

// One turn clip: its name, its length in seconds and the yaw (radians) its
// root turns the body by over it; negative turns to the body's left (-x).
struct SampleTurnClip {
  const char* name;
  float seconds;
  float yaw;
};
// The six clips in the order of a cell's turn words: half left and right,
// whole left and right, about turn left and right.
const SampleTurnClip* SampleTurns_List();
constexpr int kSampleTurnCount = 6;

// The turn clips on the characters' skeleton.
void SampleTurns_Clips(ChunkBuilder& b, const SkinnedModelDesc& skeleton);
// A standing-still cell: plays `idle` and offers the six turns.
void SampleTurns_StillEntry(const PasdClipDesc& idle, PasdEntryDesc* entry);
