// The start points of the sample level's matches: one for each of the two
// teams, team 0's in co-op slot 0 and team 1's in slot 1, facing each other
// across the yard.
#pragma once

class ChunkBuilder;

// The blueprint "start_points" (the team and co-op slot of each point)
// and the start points 8760 and 8761.
void SampleSpawns_StartPoints(ChunkBuilder& b);

// The team level's: "start_points", four start points for each team
// (8760 to 8763 team 0's at z -6, 8764 to 8767 team 1's at z 6, x 2.5
// to 7) and the
// blueprint "Difficulty" with its "Medium" entry.
void SampleSpawns_TeamStartPoints(ChunkBuilder& b);
