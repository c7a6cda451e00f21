// The start points of the sample level's matches: two for each of the two
// teams, the first of each team in co-op slot 0 and the second in slot 1.
#pragma once

class ChunkBuilder;

// The blueprint "start_points" (the team and co-op slot of each kind of
// point) and the four start points 8760..8763.
void SampleSpawns_StartPoints(ChunkBuilder& b);
