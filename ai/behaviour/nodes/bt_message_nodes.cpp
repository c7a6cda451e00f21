// The messaging leaves (see the header).
#include "ai/behaviour/nodes/bt_message_nodes.h"

#include <cstring>
#include <new>

#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/core/bt_owner.h"
#include "ai/behaviour/nodes/bt_action_defs.h"
#include "ai/behaviour/nodes/bt_param_values.h"
#include "ai/behaviour/nodes/bt_send_command_def.h"
#include "entity/objects/game_object.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/time/clock.h"
#include "network/base/net_message.h"

namespace {

constexpr uint16_t kMsgPreferSpline = 99;
constexpr uint16_t kMsgLeaveNode = 100;
constexpr uint16_t kMsgEndWalk = 101;
constexpr uint16_t kMsgWalkTo = 105;
constexpr uint16_t kMsgCommand = 186;
constexpr uint16_t kMsgCommandFailed = 187;

// Posts a message of this machine to the instance; false when the pool had
// none.
bool PostToInstance(BTInstance* instance, uint16_t type, const void* payload, uint32_t length) {
  NetMessage* m = NetMessage_Alloc(type, length, 0, payload);
  if (!m) return false;
  m->destination = kEntityGuidNone;
  m->target = kEntityGuidNone;
  m->time = GameClock_Time();
  BTInstance_PostEvent(instance, m);
  NetMessage_Free(m);
  return true;
}

// Message 105's payload: node GUID, snap, and (for the instance) 1: push a
// walker; the rest is left zero.
void WalkPayload(uint8_t out[8], uint32_t node, uint8_t snap, bool push) {
  std::memset(out, 0, 8);
  std::memcpy(out, &node, 4);
  out[4] = snap;
  out[5] = push ? 1 : 0;
}

class BTGS2WalkNode final : public BTLeafNode {
 public:
  BTGS2WalkNode(BTInstance* instance, uint32_t type) : BTLeafNode(instance, type, 5) {}

  bool Start() override {
    BeginStart();
    BTDefNode* d = GetDefinition();
    if (!d->IsA(106)) return false;
    const BTActionDef* def = static_cast<const BTActionDef*>(d);
    if (!BTParam_EvalEntity(&def->params[0], this, &startNode, nullptr)) return false;
    hostWalker = def->flags[0];
    snap = def->flags[1];
    if (instance->IsWalkerAt(startNode)) return false;
    if (hostWalker) return true;
    uint8_t payload[8];
    WalkPayload(payload, startNode, snap, true);
    return PostToInstance(instance, kMsgWalkTo, payload, 8);
  }

  void Update(float) override {
    if (!hostWalker) {
      SetDone(true);
      return;
    }
    BTNode* walker = BTNode_FindChild(this, kBTWalkerNodeType, false);
    if (!walker) {
      walker = BTNode_AddChild(this, kBTWalkerNodeType);
      if (!walker) {
        flags |= kBTNodeFailed;
        SetDone(true);
        return;
      }
      uint8_t payload[8];
      WalkPayload(payload, startNode, snap, false);
      if (NetMessage* m = NetMessage_Alloc(kMsgWalkTo, 8, 0, payload)) {
        m->time = GameClock_Time();
        BTNode_BroadcastMessage(walker, m);
        NetMessage_Free(m);
      }
    }
    flags = (flags & ~kBTNodeFailed) | (walker->flags & kBTNodeFailed);
    SetDone((walker->flags & kBTNodeDone) != 0);
  }

  void Stop() override {
    if (BTNode* walker = BTNode_FindChild(this, kBTWalkerNodeType, false)) {
      BTNode_UnlinkChild(this, walker);
      BTNode_Destroy(walker);
    }
    flags &= ~kBTNodeActive;
  }

  bool LoadState(ChunkReader* reader, uint32_t version) override {
    RecordReader in{reader};
    switch (version) {
      case 4: {
        const uint32_t node = in.U32();
        const uint8_t host = in.U8();
        if (in.ok) {
          startNode = node;
          hostWalker = host;
        }
        return in.ok;
      }
      case 2: in.Skip(1 + 16 + 1 + 4 + 1 + 4); return in.ok;
      case 1: in.Skip(1 + 12 + 1 + 4 + 1 + 4); return in.ok;
      case 0: in.Skip(4); return in.ok;
      default: return true;
    }
  }

  uint32_t startNode = kEntityGuidNone;
  uint8_t hostWalker = 0;
  uint8_t snap = 0;
};

class BTGS2LeaveNode final : public BTLeafNode {
 public:
  BTGS2LeaveNode(BTInstance* instance, uint32_t type) : BTLeafNode(instance, type, 0) {}
  bool Start() override {
    BeginStart();
    BTDefNode* d = GetDefinition();
    if (!d->IsA(114)) return false;
    bool posted = true;
    uint32_t guid = kEntityGuidNone;
    if (BTParam_EvalEntity(&static_cast<const BTActionDef*>(d)->params[0], this, &guid, nullptr) && guid != 999)
      posted = PostToInstance(instance, kMsgPreferSpline, &guid, 4);
    return PostToInstance(instance, kMsgLeaveNode, nullptr, 0) && posted;
  }
};

class BTGS2EndWalkNode final : public BTLeafNode {
 public:
  BTGS2EndWalkNode(BTInstance* instance, uint32_t type) : BTLeafNode(instance, type, 0) {}
  bool Start() override {
    BeginStart();
    BTDefNode* d = GetDefinition();
    if (!d->IsA(115)) return false;
    const uint8_t keepMoving = static_cast<const BTActionDef*>(d)->flags[0];
    return PostToInstance(instance, kMsgEndWalk, &keepMoving, 1);
  }
};

template <class T>
BTNode* ConstructMessageNode(void* memory, BTInstance* instance, uint32_t type) {
  return new (memory) T(instance, type);
}

}  // namespace

// ---- 111 ----------------------------------------------------------------------------------------

BTSendCommandNode::~BTSendCommandNode() { DropOwned(); }

void BTSendCommandNode::DropOwned() {
  if (ownsCommand && command && commandOwner) commandOwner->Destroy(command);
  command = nullptr;
  commandOwner = nullptr;
  ownsCommand = 0;
}

void BTSendCommandNode::Bind(BTDefNode* d) {
  BTNode_BindDefinition(this, d);
  if (d && d->IsA(111) && !ownsCommand) commandType = static_cast<BTSendCommandDef*>(d)->commandType;
}

void* BTSendCommandNode::Record() {
  if (ownsCommand) return command;
  // The definition's record is taken afresh each time: a kept pointer would
  // outlive a tree the registry removed.
  BTDefNode* d = GetDefinition();
  return d->IsA(111) ? static_cast<BTSendCommandDef*>(d)->command : nullptr;
}

bool BTSendCommandNode::Start() {
  BeginStart();
  if (!GetDefinition()->IsA(111)) return false;
  void* record = Record();
  BTCommandType* kind = record ? BTCommandType_Find(commandType) : nullptr;
  bool sent = false;
  if (kind) {
    uint32_t second = 0;
    std::memcpy(&second, static_cast<uint8_t*>(record) + 4, 4);
    second &= ~1u;
    std::memcpy(static_cast<uint8_t*>(record) + 4, &second, 4);
    if (NetMessage* m = NetMessage_Alloc(kMsgCommand, kind->PayloadSize(record), 0, record)) {
      const uint32_t guid = instance->owner ? instance->owner->GetGuid() : kEntityGuidNone;
      m->destination = guid;
      m->target = guid;
      NetMessage_Route(m, true, true);
      sent = true;
    }
  }
  if (!sent) SetDone(true);
  return sent;
}

bool BTSendCommandNode::HandleMessage(NetMessage* m) {
  if (m && m->type == kMsgCommandFailed) {
    flags |= kBTNodeFailed;
    SetDone(true);
  }
  return false;
}

void BTSendCommandNode::Update(float) {
  GameObject* object = instance->owner ? GameObject_FindByGuid(instance->owner->GetGuid()) : nullptr;
  if (object && GetDefinition()->IsA(111)) {
    if (object->PendingCommandCount() != 0) return;
    SetDone(true);
    return;
  }
  flags |= kBTNodeFailed;
  SetDone(true);
}

bool BTSendCommandNode::CanInterrupt() {
  BTDefNode* d = GetDefinition();
  return !d->IsA(111) || static_cast<BTSendCommandDef*>(d)->interruptible != 0;
}

bool BTSendCommandNode::LoadState(ChunkReader* reader, uint32_t version) {
  if (version < 3) flags |= kBTNodeTickOnDone;
  if (version == 0) return true;
  RecordReader in{reader};
  const uint32_t kindId = in.U32();
  const uint8_t has = in.U8();
  if (!in.ok) return false;
  commandType = kindId;
  DropOwned();
  if (!has) return true;
  BTCommandType* kind = BTCommandType_Find(kindId);
  if (version == 1) {
    // Without a size word an unregistered record cannot be stepped over.
    void* record = kind ? BTCommandType_ReadNew(kind, reader) : nullptr;
    if (!record) return false;
    command = record;
    commandOwner = kind;
    ownsCommand = 1;
    return true;
  }
  const uint32_t size = in.U32();
  if (!in.ok || !in.Has(size)) return false;
  if (!kind) {
    in.Skip(size);
    return in.ok;
  }
  const uint32_t start = reader->Tell();
  void* record = BTCommandType_ReadNew(kind, reader);
  if (!record) return false;
  const uint32_t used = reader->Tell() - start;
  if (used > size) {
    kind->Destroy(record);
    return false;
  }
  in.Skip(size - used);
  command = record;
  commandOwner = kind;
  ownsCommand = 1;
  return in.ok;
}

void BTSendCommandNode::SaveState(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, commandType);
  BTCommandType* kind = BTCommandType_Find(commandType);
  void* record = Record();
  if (!record || !kind) {
    ChunkWriter_WriteU8(w, 0);
    return;
  }
  ChunkWriter_WriteU8(w, 1);
  ChunkWriter_WriteU32(w, kind->StreamSize(record));
  kind->Write(record, w);
}

void BTMessageNodes_Register() {
  BTNodeFactory_Register(106, sizeof(BTGS2WalkNode), &ConstructMessageNode<BTGS2WalkNode>);
  BTNodeFactory_Register(111, sizeof(BTSendCommandNode), &ConstructMessageNode<BTSendCommandNode>);
  BTNodeFactory_Register(114, sizeof(BTGS2LeaveNode), &ConstructMessageNode<BTGS2LeaveNode>);
  BTNodeFactory_Register(115, sizeof(BTGS2EndWalkNode), &ConstructMessageNode<BTGS2EndWalkNode>);
}
