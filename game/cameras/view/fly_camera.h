// The fly camera: a free debug camera that moves the view camera directly
// from keyboard, mouse or pad input while it is switched on, with normal,
// fast and slow speeds and optional smoothing. Ten numbered slots keep view
// positions and orientations; "Camera.FlyCam.SavePosRot" stores the view in
// the slot "Camera.FlyCam.CurrentIndex" names and rewrites "default.cam.txt",
// "Camera.FlyCam.LoadPosRot" moves the view back to it on the next update.
// With Left Control held, three keys step through the animations of the
// nearest animation preview object.
//
//   FlyCam_Init();               // the engine's second phase: file, names, inputs
//   FlyCam_SetActive(true);      // "Player.FlyCam"
//   FlyCam_Update();             // every frame while on
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

class InputContext;

constexpr uint32_t kFlyCamSlotCount = 10;
constexpr uint32_t kFlyCamActionCount = 15;
constexpr const char* kFlyCamSlotFile = "default.cam.txt";

struct FlyCamSlot {
  Vec3 position;
  Matrix3 orientation;  // rows of three as the file holds them
};

// The settings the console variables hold.
struct FlyCamSettings {
  int32_t currentIndex = 0;
  float deadZone = 0.266f;
  bool invertY = false;
  bool useAccel = false;
  float turnNormal = 2.0f;
  float turnSlow = 0.5f;
  float turnAccel = 10.0f;
  float moveFast = 20.0f;
  float moveNormal = 5.0f;
  float moveSlow = 0.5f;
  float moveAccel = 20.0f;
};

FlyCamSettings* FlyCam_Settings();
FlyCamSlot* FlyCam_Slot(uint32_t index);
// Every slot back to the origin and the identity, smoothing cleared, no
// pending load.
void FlyCam_ResetSlots();

// The engine's second-phase step: reads the slot file, registers the
// variables and commands once, binds the inputs, activates them the first time.
void FlyCam_Init();
void FlyCam_BindInputs();
// The context the update reads (its parent is the pad context).
InputContext* FlyCam_Context();
// One frame of the fly camera (unscaled frame time).
void FlyCam_Update();

// On while the player manager's "Player.FlyCam" says so.
void FlyCam_SetActive(bool on);
bool FlyCam_IsActive();
// What the two commands do.
void FlyCam_RequestLoad();
void FlyCam_SaveCurrent();

// The slot file: read (nothing changes when it is missing) and written
// whole through a temporary file in the same folder (false: the old file
// is kept). The text forms are what the file holds.
void FlyCam_LoadSlots();
bool FlyCam_SaveSlots();
void FlyCam_ParseSlots(const uint8_t* data, size_t size);
void FlyCam_FormatSlots(std::string* out);
