// The base of everything a menu page holds: the element tree (owned
// children, each knowing its parent), colour, design and screen rectangles,
// anchors, flags and the visibility condition, and the reader of the element
// record every menu record starts with and of the child list it ends with.
#pragma once
#include <cstdint>

#include "gui/elements/menu_script.h"

class ChunkReader;

constexpr uint32_t kMenuElementRecordLatest = 27;
// Deepest element nesting a page file may hold.
constexpr uint32_t kMenuMaxNesting = 64;

struct MenuElementScripts {
  CommandString updateCommand;
  CommandString visibilityCommand;
  uint32_t updateDefault = 0;
  uint32_t visibilityDefault = 0;
};

struct MenuElement {
  MenuElement() = default;
  MenuElement(const MenuElement&) = delete;
  MenuElement& operator=(const MenuElement&) = delete;
  virtual ~MenuElement();

  uint16_t typeId = 0;
  uint16_t childCount = 0;
  uint16_t childCapacity = 0;
  uint8_t scaleMode = 0;
  float colour[4] = {1, 1, 1, 1};
  MenuElement** children = nullptr;
  uint32_t nameHash = 0;
  uint32_t blendMode = 1;
  MenuCondition visibility;
  uint32_t flags = 0;
  uint32_t hAnchor = 0, vAnchor = 0;
  float pivotX = 0, pivotY = 0;
  float rect[4] = {};    // left, top, right, bottom
  float bounds[4] = {};  // left, top, right, bottom
  uint32_t elementId = 0;
  MenuElement* parent = nullptr;
  MenuElementScripts* scripts = nullptr;
  float scrollFactor = 1.0f;
  uint8_t followsScroll = 0;
};

// The latest record version a reader of `kind` accepts (~0: any).
uint32_t Menu_LatestRecordVersion(uint32_t kind);
// Appends `child` (the array grows by 5); false when it cannot.
bool MenuElement_AddChild(MenuElement* element, MenuElement* child);
// Depth-first search of the subtree below `element`.
MenuElement* MenuElement_FindChildById(MenuElement* element, uint32_t id);

// Reads the element record (its version word first) into `element`,
// attaching it to `parent` when given. False when the stream failed or the
// record cannot be read (reported on the console).
bool MenuElement_LoadRecord(ChunkReader* s, MenuElement* element, MenuElement* parent);
// Reads a child list: a count, then per child a record version, a type id
// and the class's record. Records carry no length, so a child this build
// cannot read fails the whole list.
bool MenuElement_LoadChildren(ChunkReader* s, MenuElement* element, uint32_t depth);
