// What a physical game object keeps of a container definition: a runtime
// component tree (owner and root) made from the definition, and the main
// body picked from it, whose model and animation the object then shows in
// place of its own body; and the per-frame sync of a held object's model
// blocks (suspended while it hangs on another entity, resumed when free).
// Both are reached through the container service.
//
//   PhysicalTreeLink link;
//   link.object = gameObject;
//   PhysicalObject_AttachComponentTree(&link, definitionId, &vector);
//   ...
//   HeldObjectSync(&heldLink);   // after the object's model is updated
//   PhysicalTreeLink_Release(&link);
#pragma once
#include <cstdint>

#include "entity/containers/components/container_component.h"

class GameObject;

struct PhysicalTreeLink {
  PhysicalTreeLink() = default;
  ~PhysicalTreeLink();  // the tree goes with the link
  GameObject* object = nullptr;
  ComponentOwner owner;
  ContainerComponent* root = nullptr;
  // Set from the picked body when it has a model: the keys the object shows
  // and that its own body was given up for it.
  uint32_t modelKey = 0;
  uint32_t animationKey = 0;
  bool bodyReleased = false;
};

// Nothing without an object or with a root already there. Otherwise the
// definition's root component (none: nothing more) gets path id 0, is
// attached with no parent and no container (GUID 999), takes the initial
// vector (null: none applied) and the main body is picked.
void PhysicalObject_AttachComponentTree(PhysicalTreeLink* link, uint32_t definitionId, const StateVector* initial);
// Deletes the tree.
void PhysicalTreeLink_Release(PhysicalTreeLink* link);

// A model's container component: state 0 recreates its block instance,
// state 1 releases it.
class HeldModelComponent {
 public:
  virtual ~HeldModelComponent() = default;
  virtual void SetState(uint8_t state) = 0;
};
// The model record's flag word and container component; the link's layout
// flag selects which of the record's two positions holds them.
struct HeldModelSlot {
  uint32_t flags = 0;
  HeldModelComponent* component = nullptr;
};
struct HeldModelRecord {
  HeldModelSlot slots[2];
};
constexpr uint32_t kHeldModelHeld = 0x8u;
constexpr uint32_t kHeldModelFree = 0x10u;

struct HeldObjectLink {
  GameObject* object = nullptr;
  HeldModelRecord* model = nullptr;
  bool layout = false;   // true: the second position
  bool enabled = false;
  bool sync = false;     // the component follows the hold
  uint8_t state = 0;     // 0 resumed, 1 suspended
  bool keepFree = false; // the object keeps its free form while held
};

// Free (the object attached to nothing): the object's free form (render
// flag 0x2000000), model flag 0x10 instead of 0x8, a suspended component
// resumed. Held: the reverse (the free form kept when keepFree is set), a
// resumed component suspended. Nothing unless enabled with an object and a
// model.
void HeldObjectSync(HeldObjectLink* link);
