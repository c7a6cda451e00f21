// The player lying down: the prone box (box shape 0xF159DCE1, the lying
// body's room), the clips of going down, lying, crawling, turning and
// getting up, the move table's keys of the stance moves that play them and
// the grid's prone cells (lying still with its turns, crawling).
#pragma once
#include <cstdint>

class ChunkBuilder;
struct AttribWriterSet;
struct BlueprintWriterBlueprint;
struct PasdEntryDesc;
struct SkinnedModelDesc;

// Adds the prone box to the box-shape blueprint.
void SampleProne_Box(BlueprintWriterBlueprint& boxes);
// Adds the stance moves' keys (down to prone, up from it) to the move table.
void SampleProne_MoveKeys(AttribWriterSet& table);
// The body's idle set while it lies: none ("IdleSet.Prone" -1), so the
// standing idle is not played over the lying body.
void SampleProne_NoIdleSet(AttribWriterSet* set);
// The prone clips on the characters' skeleton.
void SampleProne_Clips(ChunkBuilder& b, const SkinnedModelDesc& skeleton);
// The grid entry of the prone posture at a speed: lying still, its turns
// to either side offered, or crawling forward; `table` names the move table
// its clip reads.
void SampleProne_GridEntry(uint32_t speed, uint32_t table, PasdEntryDesc* entry);
