#include "SdlWindow.h"

#include <SDL_image.h>
#include <SDL_opengl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <thread>
#include <vector>

#include "App.h"
#include "AssetCatalog.h"
#include "Engine.h"
#include "Log.h"
#include "SdlAudio.h"
#include "SdlRenderer.h"
#include "SdlRendererChoice.h"

namespace {
// Frames measured before deciding whether vsync holds the asked rate.
constexpr size_t kProbeFrames = 30;
// While measuring, Pace sleeps through this many tenths of the period; vsync holds when frames
// take at least kVsyncShare of it, which a sleep of 7 tenths alone does not reach.
constexpr int kProbeSleep = 7;
constexpr double kVsyncShare = 0.9;
constexpr int kMinWindowWidth = 180;

// A stick pushed less than this far counts as centred.
constexpr float kStickDeadZone = 0.2f;

bool IsBackKey(SDL_Keycode key) { return key == SDLK_ESCAPE || key == SDLK_AC_BACK; }
bool IsPauseKey(SDL_Keycode key) { return key == SDLK_p || key == SDLK_PAUSE; }

// Left, right, down, up; by position, so WASD sits where it should on any layout.
int SteerKey(SDL_Scancode code) {
  switch (code) {
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_A:
      return 0;
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_D:
      return 1;
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_S:
      return 2;
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_W:
      return 3;
    default:
      return -1;
  }
}

bool IsBackButton(Uint8 button) {
  return button == SDL_CONTROLLER_BUTTON_B || button == SDL_CONTROLLER_BUTTON_BACK;
}

float Axis(SDL_GameController* c, SDL_GameControllerAxis axis) {
  return static_cast<float>(SDL_GameControllerGetAxis(c, axis)) / 32767.0f;
}

// The stats overlay's figures change this often, so that they can be read.
constexpr double kStatsRefreshSeconds = 0.25;

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// What OpenGL would draw with: a hidden window's context, asked for its renderer string. Empty
// when there is no OpenGL.
std::string ProbeGlRenderer() {
  WindowHandle probe(SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                                      SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN));
  if (!probe) return {};
  SDL_GLContext context = SDL_GL_CreateContext(probe.get());
  if (!context) return {};
  std::string name;
  using GetString = const GLubyte*(APIENTRY*)(GLenum);
  if (auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString")))
    if (const GLubyte* text = get(GL_RENDERER)) name = reinterpret_cast<const char*>(text);
  SDL_GL_DeleteContext(context);
  return name;
}

// The probe in a child process of its own where there is one: in this one, the OpenGL libraries
// it loads (on a CPU rasteriser, tens of megabytes and a pool of threads) would stay for the
// whole run, software drawing or not. Called before SDL starts here; the child starts its own.
std::string ProbeGlRendererApart() {
#if defined(__linux__) && !defined(__ANDROID__)
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    std::string name;
    if (SDL_Init(SDL_INIT_VIDEO) == 0) {
      const std::string driver = SDL_GetCurrentVideoDriver();
      if (driver != "offscreen" && driver != "dummy") name = ProbeGlRenderer();
    }
    for (size_t at = 0; at < name.size();) {
      const ssize_t n = write(fds[1], name.data() + at, name.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string name;
  if (child > 0) {
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
      name.append(buffer, static_cast<size_t>(n));
    waitpid(child, nullptr, 0);
  }
  close(fds[0]);
  return name;
#else
  return {};
#endif
}

// Whether the probe runs apart, before SDL starts here (else after, in this process).
constexpr bool kProbeApart =
#if defined(__linux__) && !defined(__ANDROID__)
    true;
#else
    false;
#endif

// SDL hands links to xdg-open on Linux desktops and reports success even when it is missing.
bool HasLinkOpener() {
#if defined(__linux__) && !defined(__ANDROID__)
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  for (size_t at = 0; at <= dirs.size();) {
    size_t colon = dirs.find(':', at);
    if (colon == std::string::npos) colon = dirs.size();
    std::string dir = dirs.substr(at, colon - at);
    if (!dir.empty() && access((dir + "/xdg-open").c_str(), X_OK) == 0) return true;
    at = colon + 1;
  }
  return false;
#else
  return true;
#endif
}

}  // namespace

void SdlWindow::HeldKey::Press() {
  if (Down++ == 0) {
    if (!Held) Reported = false;
    Held = true;
    ReleasePending = false;
  }
}

void SdlWindow::HeldKey::Release() {
  if (Down == 0 || --Down > 0) return;
  if (Held && !Reported)
    ReleasePending = true;
  else
    Held = false;
}

void SdlWindow::HeldKey::StartPoll() {
  if (!ReleasePending) return;
  Held = false;
  ReleasePending = false;
}

SdlWindow::SdlWindow(Log& log) : log_(log) {}

SdlWindow::~SdlWindow() {
  // Textures, fonts, chunks and controllers go before the libraries that made them.
  controllers_.clear();
  painter_.reset();
  audio_.reset();
  renderer_.reset();
  window_.reset();
  if (!sdlStarted_) return;
  if (screenSaverOff_) SDL_EnableScreenSaver();
  TTF_Quit();
  IMG_Quit();
  SDL_Quit();
}

std::unique_ptr<Window> SdlWindow::Open(const CommandLine& options, Engine& engine,
                                        std::string& error) {
  return Create(options, engine, error);
}

std::unique_ptr<SdlWindow> SdlWindow::Create(const CommandLine& options, Engine& engine,
                                             std::string& error) {
  // The game decides when the screen stays on (App::KeepScreenOn); SDL's default keeps it on.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // Each press arrives once: a mouse makes no touches, and the mouse events SDL makes from
  // touches are skipped in PollEvents (fingers are read as finger events).
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown");
  SDL_SetHint(SDL_HINT_APP_NAME, "Roadgunner");

  std::unique_ptr<SdlWindow> w(new SdlWindow(engine.GetLog()));
  w->clock_ = &engine.GetTime();
  const char* asked = SDL_getenv("SDL_RENDER_DRIVER");
  const char* videoAsked = SDL_getenv("SDL_VIDEODRIVER");
  const std::string videoEnv = videoAsked ? videoAsked : "";
  const bool probeAsked = !(asked && *asked) && videoEnv != "offscreen" && videoEnv != "dummy";
  const std::string probed = kProbeApart && probeAsked ? ProbeGlRendererApart() : "";
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = SDL_GetError();
    SDL_Quit();
    return nullptr;
  }
  w->sdlStarted_ = true;
  // Without controllers the game still plays; the devices that are there arrive as added events.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    engine.GetLog().Info(std::string("controllers: none (") + SDL_GetError() + ")");
  if (TTF_Init() != 0) {
    error = std::string("fonts: ") + TTF_GetError();
    return nullptr;
  }
  IMG_Init(IMG_INIT_PNG);
  const std::string driver = SDL_GetCurrentVideoDriver();
  const bool headlessDisplay = driver == "offscreen" || driver == "dummy";
  // A browser has one canvas and says nothing true of its GPU (WebGL names no renderer).
  const bool browser = driver == "emscripten";
  const bool probe = !headlessDisplay && !browser && probeAsked;
  const SdlRendererChoice choice = SdlRendererChoice::Decide(driver, asked ? asked : "",
                                                             !probe        ? ""
                                                             : kProbeApart ? probed
                                                                           : ProbeGlRenderer());
  // Otherwise SDL presents the software renderer's pixels through an OpenGL texture, which on a
  // CPU rasteriser costs more than all the drawing.
  if (choice.Software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

  int width = std::max(kMinWindowWidth, options.WindowWidth);
  int height = std::max(kMinWindowWidth * 16 / 9, options.WindowHeight);
  // A window taller than the desktop would hide its bottom: shrink it, keeping its shape.
  if (SDL_Rect usable; !headlessDisplay && SDL_GetDisplayUsableBounds(0, &usable) == 0 &&
                       usable.h > 0 && height > usable.h) {
    width = std::max(kMinWindowWidth, width * usable.h / height);
    height = usable.h;
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.Fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  w->window_.reset(SDL_CreateWindow("Roadgunner", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    width, height, flags));
  if (!w->window_) {
    error = SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(w->window_.get(), kMinWindowWidth, kMinWindowWidth * 16 / 9);

  if (!choice.Software)
    w->renderer_.reset(SDL_CreateRenderer(w->window_.get(), -1,
                                          SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
  std::string reason = choice.Reason;
  if (!choice.Software && !w->renderer_)
    reason = std::string("no accelerated one: ") + SDL_GetError();
  // Software drawing asks for no vsync: SDL would only fake it with a sleep, as Pace does.
  if (!w->renderer_)
    w->renderer_.reset(SDL_CreateRenderer(w->window_.get(), -1, SDL_RENDERER_SOFTWARE));
  if (!w->renderer_) {
    error = SDL_GetError();
    return nullptr;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(w->renderer_.get(), &info);
  const std::string name = info.name ? info.name : "?";
  const bool software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  w->vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  // SDL reports vsync where it only fakes it with a sleep: for software drawing, and where
  // OpenGL gives no swap interval. Pace sleeps instead, and the log says so.
  if (w->vsync_ && (software || (name.rfind("opengl", 0) == 0 && SDL_GL_GetSwapInterval() == 0))) {
    SDL_RenderSetVSync(w->renderer_.get(), 0);
    w->vsync_ = false;
  }
  // The environment may still turn framebuffer acceleration on.
  const char* framebuffer = !software ? ""
                            : SDL_GetHintBoolean(SDL_HINT_FRAMEBUFFER_ACCELERATION, SDL_TRUE)
                                ? " (through an OpenGL texture: SDL_FRAMEBUFFER_ACCELERATION)"
                                : " (framebuffer acceleration off)";
  engine.GetLog().Info("video: " + driver + ", renderer " + name + framebuffer + ": " + reason +
                       (w->vsync_ ? "; vsync" : "; no vsync, paced by sleeping"));

  w->painter_ =
      std::make_unique<SdlRenderer>(w->renderer_.get(), engine.GetAssets(), engine.GetLog());
  w->audio_ = std::make_unique<SdlAudio>(engine.GetAssets(), engine.GetLog());
  w->statsShown_ = options.Stats;
  w->screenshot_ = options.Screenshot;
  w->screenshotAt_ = options.ScreenshotAt.value_or(0.0);
  w->UpdateView();
  return w;
}

void SdlWindow::UpdateView() {
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window_.get(), &ww, &wh);
  if (SDL_GetRendererOutputSize(renderer_.get(), &dw, &dh) != 0) {
    dw = ww;
    dh = wh;
  }
  view_ = Letterbox(ww, wh, dw, dh);
}

void SdlWindow::ToggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  UpdateView();
}

void SdlWindow::Press(Vector2 window) {
  pointer_ = window;
  held_ = true;
  heldReported_ = false;
  releasePending_ = false;
}

void SdlWindow::Release(Vector2 window) {
  pointer_ = window;
  if (held_ && !heldReported_)
    releasePending_ = true;
  else
    held_ = false;
}

Vector2 SdlWindow::SteerDirection() const {
  Vector2 keys{static_cast<float>(steerKeys_[1]) - static_cast<float>(steerKeys_[0]),
               static_cast<float>(steerKeys_[3]) - static_cast<float>(steerKeys_[2])};
  Vector2 best = keys.Length() > 1.0f ? keys * (1.0f / keys.Length()) : keys;
  for (const ControllerHandle& c : controllers_) {
    SDL_GameController* pad = c.get();
    Vector2 dpad{
        static_cast<float>(SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) -
            static_cast<float>(SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT)),
        static_cast<float>(SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP)) -
            static_cast<float>(SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN))};
    if (dpad.Length() > 1.0f) dpad = dpad * (1.0f / dpad.Length());
    if (dpad.Length() > best.Length()) best = dpad;
    // The stick's y grows downwards; the play field's upwards.
    Vector2 stick{Axis(pad, SDL_CONTROLLER_AXIS_LEFTX), -Axis(pad, SDL_CONTROLLER_AXIS_LEFTY)};
    const float push = std::min(1.0f, stick.Length());
    if (push <= kStickDeadZone) continue;
    // Past the dead zone the push grows from 0 again, so a slight tilt creeps.
    stick = stick * ((push - kStickDeadZone) / (1.0f - kStickDeadZone) / stick.Length());
    if (stick.Length() > best.Length()) best = stick;
  }
  return best;
}

void SdlWindow::AddController(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  for (const ControllerHandle& c : controllers_)
    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c.get())) == id) return;
  ControllerHandle pad(SDL_GameControllerOpen(deviceIndex));
  if (!pad) {
    log_.Error(std::string("controllers: cannot open one: ") + SDL_GetError());
    return;
  }
  const char* name = SDL_GameControllerName(pad.get());
  log_.Info(std::string("controllers: ") + (name ? name : "a controller") + " connected");
  controllers_.push_back(std::move(pad));
}

bool SdlWindow::PollEvents(Engine& engine) {
  if (releasePending_) {
    held_ = false;
    releasePending_ = false;
  }
  back_.StartPoll();
  pause_.StartPoll();
#ifdef __EMSCRIPTEN__
  // The sound device, in the frame after the first picture: the browser shows a frame's
  // picture only once the frame has returned (see SdlAudio's constructor).
  if (!audioOpened_ && framesDrawn_ > 0) {
    audioOpened_ = true;
    audio_->DeviceAdded();
  }
#endif
  SDL_GetWindowSize(window_.get(), &pollWidth_, &pollHeight_);
  bool open = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT || e.type == SDL_APP_TERMINATING) open = false;
    OnEvent(e);
  }
  // The flags settle what events may have missed (a restore some window managers do not send).
  const Uint32 flags = SDL_GetWindowFlags(window_.get());
  minimized_ = (flags & SDL_WINDOW_MINIMIZED) != 0;
  hidden_ = (flags & SDL_WINDOW_HIDDEN) != 0;
  const bool suspended = Suspended();
  audio_->SetSuspended(suspended);
  // Time in the background says nothing about vsync.
  if (suspended) lastPace_ = {};
  Report(engine.GetInput());
  return open;
}

void SdlWindow::OnEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      background_ = true;
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      background_ = false;
      break;
    case SDL_WINDOWEVENT:
      OnWindow(e.window);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      OnKey(e.key);
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      OnController(e);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
      OnMouse(e);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      OnFinger(e.type, e.tfinger);
      break;
    case SDL_AUDIODEVICEREMOVED:
      if (!e.adevice.iscapture) {
        log_.Info("audio: the sound device was removed; opening the default one");
        audio_->Reopen();
      }
      break;
    case SDL_AUDIODEVICEADDED:
      if (!e.adevice.iscapture) audio_->DeviceAdded();
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      painter_->ResetTextures();
      break;
    default:
      break;
  }
}

void SdlWindow::OnWindow(const SDL_WindowEvent& e) {
  // The window system may have lost the picture, or the view moved: the next frame draws.
  for (Uint8 lost : {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_RESTORED,
                     SDL_WINDOWEVENT_MAXIMIZED, SDL_WINDOWEVENT_SIZE_CHANGED})
    if (e.event == lost) painter_->Invalidate();
  switch (e.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
      minimized_ = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      minimized_ = false;
      break;
    case SDL_WINDOWEVENT_HIDDEN:
      hidden_ = true;
      break;
    case SDL_WINDOWEVENT_SHOWN:
      hidden_ = false;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      unfocused_ = true;
      // A press that goes on in another window is not ours.
      held_ = false;
      fingerDown_ = false;
      back_.Clear();
      pause_.Clear();
      for (bool& k : steerKeys_) k = false;
      break;
    case SDL_WINDOWEVENT_LEAVE:
      hovering_ = false;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      unfocused_ = false;
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      SDL_GetWindowSize(window_.get(), &pollWidth_, &pollHeight_);
      UpdateView();
      Reprobe();
      break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      // Another display may refresh at another rate.
      Reprobe();
      break;
    default:
      break;
  }
}

void SdlWindow::OnKey(const SDL_KeyboardEvent& e) {
  const SDL_Keycode key = e.keysym.sym;
  if (e.type == SDL_KEYUP) {
    if (int k = SteerKey(e.keysym.scancode); k >= 0) steerKeys_[k] = false;
    if (IsBackKey(key)) back_.Release();
    if (IsPauseKey(key)) pause_.Release();
    return;
  }
  if (e.repeat) return;
  if (int k = SteerKey(e.keysym.scancode); k >= 0) steerKeys_[k] = true;
  if (IsBackKey(key)) {
    back_.Press();
  } else if (IsPauseKey(key)) {
    pause_.Press();
  } else if (key == SDLK_F3) {
    statsShown_ = !statsShown_;
    statsRefreshed_ = 0.0;
  } else if (key == SDLK_F11 || (key == SDLK_RETURN && (e.keysym.mod & KMOD_ALT))) {
    ToggleFullscreen();
  }
}

void SdlWindow::OnController(const SDL_Event& e) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      AddController(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      std::erase_if(controllers_, [&](const ControllerHandle& c) {
        return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c.get())) == e.cdevice.which;
      });
      // Buttons held on it are let go: start over from what the others hold.
      back_.Clear();
      pause_.Clear();
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      if (IsBackButton(e.cbutton.button)) back_.Press();
      if (e.cbutton.button == SDL_CONTROLLER_BUTTON_START) pause_.Press();
      break;
    case SDL_CONTROLLERBUTTONUP:
      if (IsBackButton(e.cbutton.button)) back_.Release();
      if (e.cbutton.button == SDL_CONTROLLER_BUTTON_START) pause_.Release();
      break;
    default:
      break;
  }
}

void SdlWindow::OnMouse(const SDL_Event& e) {
  // The mouse events SDL makes from touches are skipped (fingers are read as finger events), and
  // the mouse waits while a finger is down.
  if (fingerDown_) return;
  if (e.type == SDL_MOUSEMOTION) {
    if (e.motion.which == SDL_TOUCH_MOUSEID) return;
    pointer_ = {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
    hovering_ = true;
    return;
  }
  if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
  const Vector2 at{static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
  if (e.type == SDL_MOUSEBUTTONDOWN)
    Press(at);
  else
    Release(at);
}

void SdlWindow::OnFinger(Uint32 type, const SDL_TouchFingerEvent& e) {
  // Fingers come as fractions of the window.
  const Vector2 at{e.x * static_cast<float>(pollWidth_), e.y * static_cast<float>(pollHeight_)};
  if (type == SDL_FINGERDOWN) {
    // The first finger is the pointer; others are ignored until it lifts.
    if (fingerDown_) return;
    // A finger does not hover: nothing stays lit where it lifts.
    hovering_ = false;
    fingerDown_ = true;
    finger_ = e.fingerId;
    Press(at);
    return;
  }
  if (!fingerDown_ || e.fingerId != finger_) return;
  if (type == SDL_FINGERMOTION) {
    pointer_ = at;
  } else {
    fingerDown_ = false;
    Release(at);
  }
}

void SdlWindow::Report(Input& input) {
  input.SetPointer(held_, view_.WindowToLogical(pointer_));
  input.SetBack(back_.Held);
  input.SetPauseKey(pause_.Held);
  input.SetHovering(hovering_ && !unfocused_);
  input.SetSteer(SteerDirection());
  if (held_) heldReported_ = true;
  if (back_.Held) back_.Reported = true;
  if (pause_.Held) pause_.Reported = true;
}

bool SdlWindow::Suspended() const { return minimized_ || hidden_ || unfocused_ || background_; }

void SdlWindow::Pace(int targetFps) {
#ifdef __EMSCRIPTEN__
  // The browser's animation frames pace the loop; a sleep would only block its thread.
  (void)targetFps;
  return;
#endif
  const int fps = std::clamp(targetFps > 0 ? targetFps : 60, 1, 1000);
  if (fps != pacedFps_) {
    pacedFps_ = fps;
    Reprobe();
  }
  const auto interval =
      std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(1.0 / fps));
  if (vsync_ && vsyncHolds_) {
    // Sleep through most of the period: with vsync the present has already waited out the rest;
    // without it frames come early, which the mean shows, yet no faster than 1.4 times the rate.
    if (lastPace_ != SteadyClock::time_point{})
      std::this_thread::sleep_until(lastPace_ + interval * kProbeSleep / 10);
    const auto now = SteadyClock::now();
    if (lastPace_ != SteadyClock::time_point{}) {
      double period = std::chrono::duration<double>(now - lastPace_).count();
      periods_.push_back(std::min(period, 2.0 / fps));
    }
    lastPace_ = now;
    deadline_ = now + interval;
    if (periods_.size() < kProbeFrames) return;
    double mean = std::accumulate(periods_.begin(), periods_.end(), 0.0) /
                  static_cast<double>(periods_.size());
    periods_.clear();
    vsyncHolds_ = mean >= kVsyncShare / fps;
    if (!vsyncHolds_)
      log_.Info("video: vsync does not hold " + std::to_string(fps) + " fps; pacing by sleeping");
    return;
  }
  const auto now = SteadyClock::now();
  // After a stall, start over from now rather than rush frames to catch up.
  if (deadline_ == SteadyClock::time_point{} || now - deadline_ > interval) {
    deadline_ = now;
  } else {
    std::this_thread::sleep_until(deadline_);
  }
  deadline_ += interval;
}

void SdlWindow::Reprobe() {
  vsyncHolds_ = true;
  periods_.clear();
  lastPace_ = {};
}

bool SdlWindow::Draw(Engine& engine) {
  App& app = engine.GetApp();
  if (app.KeepScreenOn() != screenSaverOff_) {
    screenSaverOff_ = app.KeepScreenOn();
    if (screenSaverOff_)
      SDL_DisableScreenSaver();
    else
      SDL_EnableScreenSaver();
  }
  for (const std::string& url : app.TakePendingUrls()) {
    if (!HasLinkOpener()) {
      log_.Error("cannot open " + url + ": no program here opens links (xdg-open is missing)");
    } else if (SDL_OpenURL(url.c_str()) != 0) {
      log_.Error("cannot open " + url + ": " + SDL_GetError());
    }
  }
  audio_->Sync(engine.GetWorld());
  UpdateView();
  if (statsShown_) {
    const double now = SteadySeconds();
    if (now - statsRefreshed_ >= kStatsRefreshSeconds) {
      statsRefreshed_ = now;
      statsText_ = FrameStats::Describe(engine.GetFrameStats().LastSecond(), true);
    }
  }
  const bool paused = engine.GetRunRecorder().ViewerPause().Paused();
  if (paused != pauseShown_) painter_->Invalidate();
  pauseShown_ = paused;
  const bool drawn = painter_->Draw(engine, view_, statsShown_ ? statsText_ : std::string());
  if (drawn) DrawFinger(engine);
  if (drawn && paused) painter_->DrawBoxes(WatchPause::Panel());
  return drawn;
}

void SdlWindow::DrawFinger(Engine& engine) {
  const Input& input = engine.GetInput();
  if (!engine.GetRunRecorder().Replaying() || !input.PointerHeld()) return;
  constexpr int kSides = 32;
  constexpr float kRadius = 55.0f;  // logical units, about a fingertip
  const Vector2 at = view_.LogicalToDrawable(input.PointerPosition());
  const float r = view_.LogicalToDrawable({kRadius, 0.0f}).x - view_.LogicalToDrawable({}).x;
  std::vector<SDL_Vertex> fan;
  const SDL_Color fill{255, 255, 255, 200};
  const SDL_Color rim{255, 255, 255, 120};
  for (int i = 0; i < kSides; ++i) {
    const float a0 = 6.2831853f * static_cast<float>(i) / kSides;
    const float a1 = 6.2831853f * static_cast<float>(i + 1) / kSides;
    fan.push_back({{at.x, at.y}, fill, {0, 0}});
    fan.push_back({{at.x + r * std::cos(a0), at.y + r * std::sin(a0)}, rim, {0, 0}});
    fan.push_back({{at.x + r * std::cos(a1), at.y + r * std::sin(a1)}, rim, {0, 0}});
  }
  SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_BLEND);
  SDL_RenderGeometry(renderer_.get(), nullptr, fan.data(), static_cast<int>(fan.size()), nullptr,
                     0);
  // A dark rim keeps it seen over the light road and the car.
  std::vector<SDL_FPoint> ring;
  for (int i = 0; i <= kSides; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / kSides;
    ring.push_back({at.x + r * std::cos(a), at.y + r * std::sin(a)});
  }
  SDL_SetRenderDrawColor(renderer_.get(), 20, 24, 36, 220);
  SDL_RenderDrawLinesF(renderer_.get(), ring.data(), static_cast<int>(ring.size()));
}

void SdlWindow::Present(Engine& engine) {
  const double begin = SteadySeconds();
  const bool shoot =
      !screenshot_.empty() && !screenshotTaken_ && clock_->UnscaledTime + 1e-9 >= screenshotAt_;
  if (shoot) painter_->Invalidate();
  const bool drawn = Draw(engine);
  // SDL queues the drawing until the present, which may wait for the display: the flush does
  // the drawing itself, so the time is the drawing's alone.
  SDL_RenderFlush(renderer_.get());
  engine.GetFrameStats().AddDrawTime(SteadySeconds() - begin);
  if (shoot) {
    screenshotTaken_ = true;
    SaveScreenshot(Read());
  }
  // A frame like the last is already on screen.
  if (!drawn) return;
  ++framesDrawn_;
  SDL_RenderPresent(renderer_.get());
}

void SdlWindow::Redraw() { painter_->Invalidate(); }

void SdlWindow::Silence() {
  audio_->StopAll();
  painter_->Invalidate();
}

SdlWindow::Picture SdlWindow::Capture(Engine& engine) {
  painter_->Invalidate();
  Draw(engine);
  Picture p = Read();
  SDL_RenderPresent(renderer_.get());
  return p;
}

SdlWindow::Picture SdlWindow::Read() {
  Picture p;
  p.Width = view_.DrawableWidth();
  p.Height = view_.DrawableHeight();
  p.Pixels.assign(static_cast<size_t>(p.Width) * p.Height, 0);
  if (SDL_RenderReadPixels(renderer_.get(), nullptr, SDL_PIXELFORMAT_ARGB8888, p.Pixels.data(),
                           p.Width * 4) != 0) {
    log_.Error(std::string("cannot read the frame: ") + SDL_GetError());
    return p;
  }
  // The frame is opaque; some renderers leave the alpha byte at zero.
  for (uint32_t& px : p.Pixels) px |= 0xff000000u;
  return p;
}

void SdlWindow::SaveScreenshot(const Picture& picture) {
  SurfaceHandle surface(SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint32_t*>(picture.Pixels.data()), picture.Width, picture.Height, 32,
      picture.Width * 4, SDL_PIXELFORMAT_ARGB8888));
  if (surface && IMG_SavePNG(surface.get(), screenshot_.c_str()) == 0) {
    log_.Info("screenshot: " + screenshot_.string());
  } else {
    log_.Error("screenshot: cannot write " + screenshot_.string() + ": " + IMG_GetError());
  }
}
