// The "battle" variant of the sample level (orvex_sample_data
// --soldiers=N): the sample level with N more soldiers in two infantry
// squads of two factions, one ahead of the player and one behind, 17 m and
// more away, each with tactical nodes of its own round its place and
// waypoints over its ground. The soldiers run the sample soldiers' tree:
// they see or hear the fight, walk to cover and shoot at the player and at
// the other squad.
#pragma once
#include <cstdint>
#include <vector>

class ChunkBuilder;

constexpr uint32_t kSampleBattleMaxSoldiers = 256;
// The battle's first soldier GUID and its two squads' GUIDs.
constexpr uint32_t kSampleBattleFirstGuid = 20000;
constexpr uint32_t kSampleBattleSquads[2] = {7520, 7521};

struct SampleBattleSoldier {
  uint32_t guid;
  uint32_t squad;  // a GUID of kSampleBattleSquads
  float x, z;
  uint32_t faction;  // the squad's: the one ahead German, the one behind Russian
  bool turned;       // faces -z (the squad ahead, toward the player and the other squad)
};

struct NavChunkSpec;

// Reads "--soldiers=N": true with N in 1..256 in *soldiers; false (and a
// message on standard error) for anything else that starts "--soldiers".
bool SampleBattle_ParseOption(const char* arg, uint32_t* soldiers);
// Where the soldiers stand: alternately in the squad ahead of the player
// and the one behind, in rows of sixteen from 17 m out (inside the floor).
std::vector<SampleBattleSoldier> SampleBattle_Layout(uint32_t soldiers);
// The two squads (their members from the layout) and their covers: for
// each squad eight tactical nodes on its side of the yard, on an arc 5 m
// from the yard's middle (where the soldiers' tree seeks covers), each
// linked to its neighbours (GUIDs 9300 up, the squad ahead first).
void SampleBattle_SquadsAndNodes(ChunkBuilder& b, const std::vector<SampleBattleSoldier>& soldiers);
// Waypoints for the squads' ground: for each side a grid of 5 x 3
// waypoints 6 m apart over its rows, linked both ways to their neighbours,
// its middle waypoint nearest the player linked both ways to the sample's
// ring (its waypoint at (0, 8) ahead, at (0, 0) behind).
void SampleBattle_Waypoints(NavChunkSpec* nav);
