// The start points of the sample level's matches: one for each of the two
// teams, team 0's in co-op slot 0 and team 1's in slot 1, facing each other
// across the yard.
#pragma once

class ChunkBuilder;

// The blueprint "start_points" (the team and co-op slot of each point)
// and the start points 8760 and 8761.
void SampleSpawns_StartPoints(ChunkBuilder& b);
