// The game's GS2 node (class 80) and attractor (class 82), registered in
// place of the engine's: a marker word before the engine block (older data
// has none), a node never reserved after loading, an attractor that also
// attracts one named game character, and messages taken only from this
// machine or the host.
//
//   CorvaneGS2Attractor* a = CorvaneGS2Attractor_FindById(guid);
#pragma once
#include <cstdint>

#include "entity/engine_classes/nodes/gs2_node.h"

struct EntitySet;

constexpr const char* kCorvaneGS2NodeClassName = "CORVANE_ENTITYCLASS_GS2NODE";
constexpr const char* kCorvaneGS2AttractorClassName = "CORVANE_ENTITYCLASS_GS2ATTRACTOR";
// The first word of a game record; smaller values are an engine block.
constexpr uint32_t kCorvaneGS2Marker = 1000000;

class CorvaneGS2Node : public GS2Node {
 public:
  explicit CorvaneGS2Node(EntityGuid guid);
  ~CorvaneGS2Node() override;
  bool HandleMessage(NetMessage* message) override;
  bool IsA(uint32_t cls) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
};

class CorvaneGS2Attractor : public GS2Attractor {
 public:
  explicit CorvaneGS2Attractor(EntityGuid guid);
  ~CorvaneGS2Attractor() override;
  bool HandleMessage(NetMessage* message) override;
  bool IsA(uint32_t cls) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  // The engine's scan, then the named game character.
  void Search() override;
};

Entity* CorvaneGS2Node_Create(EntityGuid guid);
Entity* CorvaneGS2Attractor_Create(EntityGuid guid);
CorvaneGS2Node* CorvaneGS2Node_FindById(EntityGuid guid);
CorvaneGS2Attractor* CorvaneGS2Attractor_FindById(EntityGuid guid);
// The marker and, for class 80, the engine block; the reserved bit cleared.
void CorvaneGS2Node_Load(GS2Node* node, ChunkReader* reader);
void CorvaneGS2Node_Save(GS2Node* node, ChunkWriter* writer);
// The attractor's game step: mode 1, nobody attracted, the named character
// running and alive within the radius (0: anywhere) is attracted.
void CorvaneGS2Attractor_Update(CorvaneGS2Attractor* a);
// False (with a console message) for a message from another machine than
// this one or the host.
bool CorvaneGS2_AcceptsSender(const Entity* e, const NetMessage* message);
