// The 9:16 picture inside any window: where it lies, and how pointer positions map back.
#include <gtest/gtest.h>

#include <cmath>

#include "Camera.h"
#include "Letterbox.h"

namespace {

// Window sizes are in the points that pointer positions use, drawable sizes in real pixels; on a
// dense display the two differ by a factor.
struct Case {
  const char* Name;
  int WindowWidth, WindowHeight;
  int DrawableWidth, DrawableHeight;
  Letterbox::Area Viewport;  // expected, in drawable pixels
  Vector2 BarPoint;          // a window point in a bar; negative: the window has no bars
};

// The picture fills the tighter side and is centred on the other. For 1920x1080 the width is 1080
// * 9 / 16 = 607.5, leaving (1920 - 607.5) / 2 = 656.25 on each side. For 500x1200 the height is
// 500 * 16 / 9 = 888.8889, with bars of 155.5556.
const Case kCases[] = {
    {"exact 540x960 @1x", 540, 960, 540, 960, {0, 0, 540, 960}, {-1, -1}},
    {"exact 540x960 @2x", 540, 960, 1080, 1920, {0, 0, 1080, 1920}, {-1, -1}},
    {"wide 1920x1080 @1x", 1920, 1080, 1920, 1080, {656.25f, 0, 607.5f, 1080}, {100, 540}},
    {"wide 1920x1080 @2x", 1920, 1080, 3840, 2160, {1312.5f, 0, 1215, 2160}, {1900, 540}},
    {"tall 500x1200 @1x", 500, 1200, 500, 1200, {0, 155.5556f, 500, 888.8889f}, {250, 1190}},
    {"tall 500x1200 @1.5x", 500, 1200, 750, 1800, {0, 233.3333f, 750, 1333.3333f}, {250, 5}},
};

void ExpectNear(Vector2 actual, Vector2 expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

}  // namespace

TEST(LetterboxTest, FitsThePictureAndMapsPointsBackAtEveryWindowShape) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    Letterbox box(c.WindowWidth, c.WindowHeight, c.DrawableWidth, c.DrawableHeight);
    const Letterbox::Area& v = box.Viewport();
    EXPECT_NEAR(v.X, c.Viewport.X, 1e-3f);
    EXPECT_NEAR(v.Y, c.Viewport.Y, 1e-3f);
    EXPECT_NEAR(v.Width, c.Viewport.Width, 1e-3f);
    EXPECT_NEAR(v.Height, c.Viewport.Height, 1e-3f);

    // Pixels per window point, for example 3840 / 1920 = 2.
    const float dpiX = static_cast<float>(c.DrawableWidth) / static_cast<float>(c.WindowWidth);
    const float dpiY = static_cast<float>(c.DrawableHeight) / static_cast<float>(c.WindowHeight);
    auto toWorld = [&](Vector2 window) {
      return Camera::ScreenToWorld(box.WindowToLogical(window));
    };
    const Vector2 centre{c.WindowWidth * 0.5f, c.WindowHeight * 0.5f};
    ExpectNear(toWorld(centre), {0, 0}, "the window's centre is the world's origin");
    // The picture's corners, in window points: top left is the world's top left.
    const Vector2 topLeft{v.X / dpiX, v.Y / dpiY};
    const Vector2 bottomRight{(v.X + v.Width) / dpiX, (v.Y + v.Height) / dpiY};
    ExpectNear(toWorld(topLeft), {-Camera::HalfWidth, Camera::HalfHeight}, "top left");
    ExpectNear(toWorld(bottomRight), {Camera::HalfWidth, -Camera::HalfHeight}, "bottom right");
    // Logical y grows upwards and drawable y downwards, so the logical top left, at full height,
    // lands on the viewport's own origin.
    ExpectNear(box.LogicalToDrawable({0, Camera::ScreenHeight}), {v.X, v.Y}, "logical top left");
    ExpectNear(box.LogicalToDrawable({Camera::ScreenWidth, 0}), {v.X + v.Width, v.Y + v.Height},
               "logical bottom right");
    // Drawing where the pointer maps lands under the pointer.
    const Vector2 p{c.WindowWidth * 0.3f, c.WindowHeight * 0.7f};
    ExpectNear(box.LogicalToDrawable(box.WindowToLogical(p)), {p.x * dpiX, p.y * dpiY},
               "round trip");

    if (c.BarPoint.x >= 0) {
      EXPECT_FALSE(Letterbox::OnScreen(box.WindowToLogical(c.BarPoint))) << "a point in a bar";
    } else {
      // Without bars the window's corners are the picture's corners, and points exactly on the
      // edge count as on screen.
      EXPECT_TRUE(Letterbox::OnScreen(box.WindowToLogical({0, 0})));
      EXPECT_TRUE(Letterbox::OnScreen(box.WindowToLogical(
          {static_cast<float>(c.WindowWidth), static_cast<float>(c.WindowHeight)})));
    }
  }
}

TEST(LetterboxTest, AMinimisedWindowStillMapsWithoutDividingByZero) {
  // With all sizes zero, the scale must still be positive, because mapping a pointer back divides
  // by it.
  Letterbox box(0, 0, 0, 0);
  EXPECT_GT(box.Scale(), 0.0f);
  Vector2 p = box.WindowToLogical({0, 0});
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}
