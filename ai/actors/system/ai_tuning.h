// The AI's shared tuning values that engine classes read back (the cover
// heights of the cover points); the AI module fills them at start-up.
#pragma once

struct AITuning {
  float coverStandHeight = 2.0f;  // cover and aim height at high cover
  float coverLowHeight = 1.0f;    // cover height at low cover
  float coverLowAimHeight = 1.25f;  // aim height over low cover
};

AITuning& AITuning_Get();
