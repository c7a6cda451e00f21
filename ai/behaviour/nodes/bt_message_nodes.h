// The leaves that act through messages. Three steer the GS2 walker: walk
// (106) starts a walk at a node, either by asking the instance to push a
// walker (message 105) or by hosting one as its own child; leave (114)
// names a preferred spline (99) and makes the walker leave its node (100);
// end walk (115) ends the walk (101). Send command (111) sends a command
// record to the owner entity (186) and runs until the owner has worked off
// its commands, failing on the owner's 187.
#pragma once
#include <cstdint>

#include "ai/behaviour/nodes/bt_leaf_nodes.h"

class BTCommandType;

class BTSendCommandNode : public BTLeafNode {
 public:
  BTSendCommandNode(BTInstance* instance, uint32_t type) : BTLeafNode(instance, type, 3) {}
  ~BTSendCommandNode() override;
  void Bind(BTDefNode* definition) override;
  bool Start() override;
  bool HandleMessage(NetMessage* message) override;
  void Update(float dt) override;
  bool CanInterrupt() override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  void SaveState(ChunkWriter* writer) override;
  // The record to send: the node's own, else the definition's as it is now.
  void* Record();
  void DropOwned();

  uint32_t commandType = 0;
  void* command = nullptr;  // the owned record (definitions' records are never kept)
  uint8_t ownsCommand = 0;
  BTCommandType* commandOwner = nullptr;
};

void BTMessageNodes_Register();
