#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Letterbox.h"
#include "SdlDeleter.h"
#include "Window.h"

class Engine;
class Input;
class Log;
class SdlAudio;
class SdlRenderer;
struct Time;

/// The game in a desktop (or phone) window through SDL2: a resizable portrait window with the
/// picture letterboxed to 9:16, pointer and back key fed to the engine, sound, and pacing.
class SdlWindow : public Window {
 public:
  /// What a frame looked like: drawable pixels, 0xAARRGGBB, rows top down.
  struct Picture {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;
    /// The pixel at column x, row y, both inside the picture.
    uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
  };

  /// The game's window factory: null, with `error` set, when no window can be opened.
  static std::unique_ptr<Window> Open(const CommandLine& options, Engine& engine,
                                      std::string& error);
  /// As Open, keeping the type (tests and benchmarks read frames back).
  static std::unique_ptr<SdlWindow> Create(const CommandLine& options, Engine& engine,
                                           std::string& error);
  ~SdlWindow() override;

  bool PollEvents(Engine& engine) override;
  bool Suspended() const override;
  void Pace(int targetFps) override;
  void Present(Engine& engine) override;
  void Silence() override;

  /// Draws the frame as Present does and returns it.
  Picture Capture(Engine& engine);
  /// The mapping of the last frame drawn or event read.
  const Letterbox& View() const { return view_; }
  /// The next Present draws and presents even a frame like the one on screen.
  void Redraw();
  /// Frames Present drew and presented; a frame like the one on screen is neither.
  int64_t FramesDrawn() const { return framesDrawn_; }
  /// Whether the renderer waits for the display and that holds the asked rate (Pace sleeps
  /// otherwise).
  bool VsyncHolds() const { return vsync_ && vsyncHolds_; }

 private:
  using SteadyClock = std::chrono::steady_clock;

  explicit SdlWindow(Log& log);
  void UpdateView();
  /// Measures again whether vsync holds (a new display, size or frame rate).
  void Reprobe();
  void ToggleFullscreen();
  // PollEvents' readers, one for each kind of event.
  void OnEvent(const SDL_Event& e);
  void OnWindow(const SDL_WindowEvent& e);
  void OnKey(const SDL_KeyboardEvent& e);
  void OnController(const SDL_Event& e);
  void OnMouse(const SDL_Event& e);
  void OnFinger(Uint32 type, const SDL_TouchFingerEvent& e);
  /// What the poll leaves the engine's input with; a quick press is reported once before it ends.
  void Report(Input& input);
  void Press(Vector2 window);
  void Release(Vector2 window);
  /// Arrow keys, WASD, a d-pad or a left stick: where the car is steered, length 0 to 1.
  Vector2 SteerDirection() const;
  void AddController(int deviceIndex);
  /// False when the picture on screen is already this frame's (nothing drawn).
  bool Draw(Engine& engine);
  /// A watched run's finger: where the recorded player touches, over everything.
  void DrawFinger(Engine& engine);
  Picture Read();
  void SaveScreenshot(const Picture& picture);

  Log& log_;
  bool sdlStarted_ = false;
  // Declared in the order they are made; the destructor frees them in reverse.
  WindowHandle window_;
  RendererHandle renderer_;
  std::unique_ptr<SdlRenderer> painter_;
  std::unique_ptr<SdlAudio> audio_;
  Letterbox view_;
#ifdef __EMSCRIPTEN__
  bool audioOpened_ = false;
#endif

  bool minimized_ = false;
  bool hidden_ = false;
  bool unfocused_ = false;
  bool background_ = false;
  bool screenSaverOff_ = false;

  // The pointer in window points. A press and release inside one poll is held for one frame,
  // so that a quick tap still reaches the engine.
  Vector2 pointer_;
  bool held_ = false;
  bool heldReported_ = false;
  bool releasePending_ = false;
  bool fingerDown_ = false;
  bool hovering_ = false;
  int64_t finger_ = 0;
  // The window's size in points during a poll, which places fingers.
  int pollWidth_ = 0;
  int pollHeight_ = 0;
  // A key that several keys or buttons can hold (Escape and a controller's B both are back). A
  // press and release inside one poll is held for one frame, like a tap.
  struct HeldKey {
    int Down = 0;
    bool Held = false;
    bool Reported = false;
    bool ReleasePending = false;
    void Press();
    void Release();
    void StartPoll();
    void Clear() { *this = HeldKey(); }
  };
  HeldKey back_;
  HeldKey pause_;

  // Steering keys: left, right, down, up.
  bool steerKeys_[4] = {};
  std::vector<ControllerHandle> controllers_;

  bool vsync_ = false;
  bool vsyncHolds_ = true;
  std::vector<double> periods_;
  int pacedFps_ = 0;
  SteadyClock::time_point lastPace_{};
  SteadyClock::time_point deadline_{};

  int64_t framesDrawn_ = 0;
  bool statsShown_ = false;
  // The watched run's pause panel was drawn over the last frame.
  bool pauseShown_ = false;
  double statsRefreshed_ = 0.0;
  std::string statsText_;

  // The run's clock for --at: the engine the window was made for, whichever engine it draws.
  const Time* clock_ = nullptr;
  std::filesystem::path screenshot_;
  double screenshotAt_ = 0.0;
  bool screenshotTaken_ = false;
};
