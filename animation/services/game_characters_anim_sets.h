// The keys a body's animation controller, ragdoll and reactions read their
// sets by: its blueprint and name keys, its model hashes, its transition and
// face sets and its face rig. The characters answer it; the null default
// names none (0).
//
//   const uint32_t key = GameCharactersAnimSets_Get()->Actor_BlueprintKey(body);
#pragma once
#include <cstdint>

struct Actor;

class GameCharactersAnimSets {
 public:
  virtual ~GameCharactersAnimSets() = default;
  virtual uint32_t Actor_BlueprintKey(Actor* /*actor*/) { return 0; }
  virtual uint32_t Actor_NameKey(Actor* /*actor*/) { return 0; }
  virtual uint32_t Actor_ModelHash(Actor* /*actor*/, uint32_t /*slot*/) { return 0; }
  virtual uint32_t Actor_TransitionSetId(Actor* /*actor*/) { return 0; }
  virtual uint32_t Actor_FaceSetId(Actor* /*actor*/) { return 0; }
  // The face rig id (0 none).
  virtual uint32_t Actor_FaceRigId(Actor* /*actor*/) { return 0; }
};

GameCharactersAnimSets* GameCharactersAnimSets_Get();
void GameCharactersAnimSets_Install(GameCharactersAnimSets* service);
