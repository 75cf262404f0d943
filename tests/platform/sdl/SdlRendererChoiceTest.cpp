// Which renderer the window asks for: the environment first, then no display, then what
// OpenGL would run on.
#include <gtest/gtest.h>

#include "SdlRendererChoice.h"

// The cases fix the order of the rules by setting them against each other. With the offscreen
// driver and nothing asked for, the answer is software because there is no display; with opengles2
// asked for, the same driver gives hardware. Likewise llvmpipe means software until opengl is
// asked for.
TEST(SdlRendererChoiceTest, SoftwareWhereOpenGlWouldRunOnTheCpu) {
  struct Case {
    const char *Video, *Asked, *Gl;
    bool Software;
    const char* ReasonHas;
  };
  for (const Case& c : {
           Case{"x11", "", "llvmpipe (LLVM 15.0.6, 256 bits)", true, "llvmpipe"},
           Case{"wayland", "", "softpipe", true, "CPU rasteriser"},
           Case{"windows", "", "GDI Generic", true, "CPU rasteriser"},
           Case{"x11", "", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false, "GPU driver: Mesa"},
           Case{"x11", "", "", false, "no OpenGL"},
           Case{"offscreen", "", "", true, "no display"},
           Case{"dummy", "", "", true, "no display"},
           Case{"x11", "software", "AMD Radeon", true, "SDL_RENDER_DRIVER=software"},
           Case{"x11", "opengl", "llvmpipe", false, "SDL_RENDER_DRIVER=opengl"},
           Case{"offscreen", "opengles2", "", false, "SDL_RENDER_DRIVER"},
       }) {
    SCOPED_TRACE(std::string(c.Video) + " / " + c.Asked + " / " + c.Gl);
    SdlRendererChoice r = SdlRendererChoice::Decide(c.Video, c.Asked, c.Gl);
    EXPECT_EQ(r.Software, c.Software);
    // Only a part of the reason is matched, so its wording can change around that part.
    EXPECT_NE(r.Reason.find(c.ReasonHas), std::string::npos) << r.Reason;
  }
}
