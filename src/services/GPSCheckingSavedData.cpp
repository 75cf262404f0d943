/*
 * Rotates the linked image by the frame's share of 360 degrees: 0.02 seconds gives 7.2, whatever
 * the frame rate.
 */
#include "services/GPSCheckingSavedData.h"

#include "SceneObject.h"
#include "Time.h"

void GPSCheckingSavedData::Describe(ScriptClassBuilder<GPSCheckingSavedData>& c) {
  c.Field("LoadingImage", &GPSCheckingSavedData::LoadingImage);
}

void GPSCheckingSavedData::OnFrame() {
  if (SceneObject* image = LoadingImage.Get())
    image->GetTransform().LocalRotation += 360.0f * GetTime().DeltaTime;
}
