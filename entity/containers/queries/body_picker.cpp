/*
 * Keeps the best body component met so far while a component tree is visited: less depth wins, and
 * body flags decide between equals. The depth comes from the path id, one byte per level.
 */
#include "entity/containers/queries/body_picker.h"

#include "entity/containers/definitions/block_definition.h"
#include "entity/containers/definitions/definition_types.h"

namespace {

constexpr uint32_t kPickerBodyFlag40 = 0x40u;
constexpr uint32_t kPickerBodyFlag100 = 0x100u;

bool BodyPicker_Preferred(uint32_t bodyFlags) {
  return (bodyFlags & kPickerBodyFlag40) && !(bodyFlags & kPickerBodyFlag100);
}

}  // namespace

uint32_t ContainerBodyPicker_Depth(int32_t pathId) {
  if (pathId == -1) return 0;
  uint32_t bytes = 0;
  // Path 0x203 gives 2, path 3 gives 1.
  for (uint32_t id = uint32_t(pathId); id != 0; id >>= 8) ++bytes;
  return bytes;
}

const BodyDefinition* ContainerBodyPicker_Definition(const ContainerBodyPicker* picker) {
  return picker->picked ? static_cast<const BodyDefinition*>(picker->picked->definition) : nullptr;
}

void ContainerBodyPicker::Visit(ContainerComponent* component) {
  if (!component || !component->definition || component->definition->typeId != kBlockType_Body) return;
  if (component->flags & kComponentAtRest) return;
  const uint32_t depth = ContainerBodyPicker_Depth(component->pathId);
  if (picked && depth > pickedDepth) return;
  if (picked && depth == pickedDepth) {
    const uint32_t held = static_cast<const BodyDefinition*>(picked->definition)->bodyFlags;
    const uint32_t next = static_cast<const BodyDefinition*>(component->definition)->bodyFlags;
    if (BodyPicker_Preferred(held) && !BodyPicker_Preferred(next)) return;
    // Held flags 0x140 aren't preferred, yet they still hold against a later 0x100; a later 0x40
    // or 0x140 takes over.
    if ((held & kPickerBodyFlag40) && !(next & kPickerBodyFlag40)) return;
  }
  picked = component;
  // Stored with the component so that later visits needn't work it out again.
  pickedDepth = depth;
}
