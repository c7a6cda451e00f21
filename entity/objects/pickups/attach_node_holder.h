// The holder of one attachment node that a game object owns and shows as
// its visual (a pickup's container block, for one): the owning game object,
// the node, and which of the node's two model components is in use. While
// the owner lies free the holder shows the node in its lying form; while the
// owner is attached to something, in its held form.
//
//   AttachNodeHolder holder;
//   holder.owner = gameObject;
//   holder.node = new IdListAttachment();   // the holder owns it from here
//   AttachNodeHolder_Update(&holder);       // once a frame
//   AttachNodeHolder_Release(&holder);      // when the owner goes away
#pragma once

class GameObject;
class IdListAttachment;
struct ModelComponent;

struct AttachNodeHolder {
  GameObject* owner = nullptr;
  IdListAttachment* node = nullptr;  // owned
  bool variant = false;              // true: component 0, false: component 1
};

// The model component the variant selects, or null without a node.
ModelComponent* AttachNodeHolder_Component(AttachNodeHolder* holder);
// Lying form (render flag 0x2000000 on the owner) while the owner is free,
// held form while it is attached.
void AttachNodeHolder_Update(AttachNodeHolder* holder);
// Gives the node up: one still hanging on a mesh is marked given up (flag
// bit 0) and detached first; then it is deleted.
void AttachNodeHolder_Release(AttachNodeHolder* holder);
