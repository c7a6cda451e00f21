// The main body of a component tree: the body component (type 1, not at
// rest) nearest the root. Among bodies at the same depth a later one takes
// over unless the held one is preferred (body flag 0x40 without 0x100) and
// the later one is not, or the held one has 0x40 and the later one has not;
// so the last qualifying body among equals wins.
//
//   ContainerBodyPicker picker;
//   root->VisitFiltered(&picker, ComponentFilter{});   // every component
//   if (picker.picked) ... picker.picked->definition ...
#pragma once
#include <cstdint>

#include "entity/containers/components/container_component.h"

class BodyDefinition;

class ContainerBodyPicker : public ComponentVisitor {
 public:
  void Visit(ContainerComponent* component) override;

  ContainerComponent* picked = nullptr;
  uint32_t pickedDepth = 0;
};

// The number of bytes a path id spans (0 for the root's 0 and for -1).
uint32_t ContainerBodyPicker_Depth(int32_t pathId);
// The picked body's definition, or null.
const BodyDefinition* ContainerBodyPicker_Definition(const ContainerBodyPicker* picker);
