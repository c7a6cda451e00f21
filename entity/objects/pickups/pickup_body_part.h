// PickupBodyPart: the in-world pickup's state and visual held as a part
// record, so that any game object can be a pickup's body: the engine's
// PickupObject holds one, and so does a game body whose chain already is a
// game object of its own. The part keeps the state word (bit 0 = taken:
// the object is hidden), the display object it shows, the idle effect and
// the object's place in the pickup set; its operations take the owning
// game object beside the part.
//
//   class GamePickupBody : public GameEntityBody, public PickupBodyPart { ... };
//   PickupBodyPart_Construct(body, body);
//   PickupBodyPart_SetState(body, body, word);   // hides or shows, effects
#pragma once
#include <cstdint>

#include "entity/objects/pickups/attach_node_holder.h"

class GameObject;
struct AttribSet;

struct PickupBodyPart {
  AttachNodeHolder holder;
  uint32_t definitionId = 0;
  uint32_t idleEffect = 0;
  uint32_t state = 0;
  bool inPickupSet = false;
};

// Which entries of the definition's child list a pickup creates.
using PickupChildFilter = bool (*)(GameObject* owner, uint32_t index);

// The pickup blueprint and the pickup set; the holder belongs to the owner.
void PickupBodyPart_Construct(GameObject* owner, PickupBodyPart* part);
void PickupBodyPart_Destruct(GameObject* owner, PickupBodyPart* part);
void PickupBodyPart_SetState(GameObject* owner, PickupBodyPart* part, uint32_t newState);
// The owner's definition (blueprint key, entry), or null.
const AttribSet* PickupBodyPart_Definition(const GameObject* owner);
// Spawns the effect named by a definition attribute at the owner; the
// effect id, or 0 (no definition, no template, no effect).
uint32_t PickupBodyPart_SpawnDefinitionEffect(GameObject* owner, uint32_t attributeHash);
// The definition's child objects (those the filter accepts; all without
// one) and, for a running pickup not taken, the idle effect.
void PickupBodyPart_Start(GameObject* owner, PickupBodyPart* part, PickupChildFilter accepts);
// Draws the display object's model; false without a display object (the
// owner draws itself).
bool PickupBodyPart_SubmitForRender(PickupBodyPart* part);
