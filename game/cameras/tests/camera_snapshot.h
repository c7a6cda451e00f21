// Keeps the four camera records, the current index, the changed flag and
// the view planes the visibility walks read while a test moves, turns or
// re-aims the cameras, and puts them back when it goes: a fixture member,
// so each test leaves the cameras as it found them.
//
//   class MyTest : public ::testing::Test { CameraSnapshot cameras_; ... };
#pragma once
#include "game/cameras/view/camera.h"
#include "physics/geometry/view.h"

class CameraSnapshot {
 public:
  CameraSnapshot() : index_(Camera_CurrentIndex()), changed_(Camera_Changed()) {
    for (int i = 0; i < kCameraCount; ++i) records_[i] = *Camera_Record(i);
    for (int i = 0; i < kViewPlaneCount; ++i) planes_[i] = View_GetPlane(i);
  }
  ~CameraSnapshot() {
    for (int i = 0; i < kCameraCount; ++i) *Camera_Record(i) = records_[i];
    Camera_Select(index_);
    View_SetPlanes(planes_);
    if (changed_) Camera_SetChanged();
    else Camera_ClearChanged();
  }
  CameraSnapshot(const CameraSnapshot&) = delete;
  CameraSnapshot& operator=(const CameraSnapshot&) = delete;

 private:
  Camera records_[kCameraCount];
  ViewPlane planes_[kViewPlaneCount];
  int32_t index_;
  bool changed_;
};
