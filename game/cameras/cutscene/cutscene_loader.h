// The cutscene chunks and the registry of loaded cutscenes. A cutscene is
// one "CUTS" chunk followed by its parts: per actor a "CTAC" chunk with the
// actor's "CTTR" transform tracks and "CTAT" bone tracks, and per event a
// "CTEV" chunk. The loaders build a CutscenePlayer and register it under
// the name hash of its name.
//
//   CutsceneLoader_Install();                      // start-up
//   Resource_LoadFile("Text\\Cutscene\\Cutscene_en.ovx");
//   CutscenePlayer* p = CutsceneRegistry_FindByName("intro");
#pragma once
#include <cstdint>

class ChunkReader;
class CutsceneActor;
class CutscenePlayer;
struct ChunkHeader;

bool CutsceneLoader_ReadCuts(const ChunkHeader& header, ChunkReader* r);
bool CutsceneLoader_ReadActor(const ChunkHeader& header, ChunkReader* r);
bool CutsceneLoader_ReadTransformTrack(const ChunkHeader& header, ChunkReader* r);
bool CutsceneLoader_ReadTrack(const ChunkHeader& header, ChunkReader* r);
bool CutsceneLoader_ReadEvent(const ChunkHeader& header, ChunkReader* r);
// Installs the five handlers in the chunk dispatcher.
void CutsceneLoader_Install();

CutscenePlayer* CutsceneRegistry_Find(uint32_t nameHash);
CutscenePlayer* CutsceneRegistry_FindByName(const char* name);
// Every loaded cutscene is stopped and destroyed (shutdown, tests).
void CutsceneRegistry_Clear();
// The cutscene of the name hash is stopped and destroyed (the scene that
// loaded it is left); false when none is loaded under it.
bool CutsceneRegistry_Remove(uint32_t nameHash);
// Visits every loaded cutscene.
void CutsceneRegistry_ForEach(void (*visit)(CutscenePlayer* player, void* context), void* context);
// The actor of the cutscene being loaded whose name matches (letter case
// ignored); null outside a load.
CutsceneActor* Cutscene_ResolveActorByName(const char* name);
