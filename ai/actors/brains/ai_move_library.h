// The AI move library: the AI module's world object (made by its
// CreateMoveLibrary), a map from a game move's name hash to its move kind,
// the command type a tree's move task reads, sizes and posts (message 186).
// The library owns its kinds: emptying it deletes them. Register empties
// the map and inserts the game's twelve named moves (ai_move_kinds.h).
//
//   AIMoveLibrary* library = static_cast<AIMoveLibrary*>(AISystem_Get()->world);
//   if (!AIMoveLibrary_Insert(library, NameHash_Compute("Corvane_Move_LookAround"), kind)) delete kind;
//   BTCommandType* k = MoveLibrary_Find(library, hash);   // null for 0
#pragma once
#include <cstdint>

#include "ai/actors/system/ai_system.h"

class BTCommandType;

class AIMoveLibrary : public AIWorld {
 public:
  ~AIMoveLibrary() override;
  // The library's Init: Register.
  void Reset() override;
  // Deletes every kind and empties the map.
  void Clear() override;
  // Empties the map, then inserts the named moves' kinds.
  virtual void Register();
};

// Inserts a kind under the move's hash; false (the caller keeps the kind)
// for hash 0, a hash already taken or a map being walked.
bool AIMoveLibrary_Insert(AIMoveLibrary* library, uint32_t moveHash, BTCommandType* kind);
// The kind of a move hash in the library or the maps chained to it; null
// for hash 0, an unknown hash or no library.
BTCommandType* MoveLibrary_Find(AIWorld* library, uint32_t moveHash);
