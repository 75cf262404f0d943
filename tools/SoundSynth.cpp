// Synthesises the game's sound effects and music loop as 16-bit mono WAV files.
// Build and run from the repo root:
//   g++ -std=c++20 -O2 -o /tmp/SoundSynth tools/SoundSynth.cpp && /tmp/SoundSynth assets/sounds
// Everything is seeded, so the output is byte-identical on every run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<float>;

// Small deterministic generator; std::mt19937 distributions differ across standard libraries.
struct Noise {
  uint32_t state;
  explicit Noise(uint32_t seed) : state(seed ? seed : 1u) {}
  float Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
  }
};

struct OnePole {  // low-pass; high-pass is input minus this
  float z = 0.0f;
  float Run(float x, float cutoffHz) {
    float a = 1.0f - std::exp(static_cast<float>(-2.0 * kPi * cutoffHz / kRate));
    z += a * (x - z);
    return z;
  }
};

int Samples(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }

// Scales `data` so that its loudest sample reaches `peakLevel` of full scale.
void WriteWav(const std::filesystem::path& file, const Buffer& data, float peakLevel) {
  float peak = 1e-6f;
  for (float v : data) peak = std::max(peak, std::abs(v));
  float gain = peakLevel / peak;
  std::vector<int16_t> pcm(data.size());
  for (size_t i = 0; i < data.size(); ++i)
    pcm[i] = static_cast<int16_t>(std::lround(std::clamp(data[i] * gain, -1.0f, 1.0f) * 32767.0f));
  auto put32 = [](std::ofstream& o, uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [](std::ofstream& o, uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
  std::ofstream out(file, std::ios::binary);
  uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2);
  out.write("RIFF", 4);
  put32(out, 36 + bytes);
  out.write("WAVEfmt ", 8);
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, 1);  // mono
  put32(out, kRate);
  put32(out, kRate * 2);
  put16(out, 2);
  put16(out, 16);
  out.write("data", 4);
  put32(out, bytes);
  out.write(reinterpret_cast<const char*>(pcm.data()), bytes);
  std::printf("%s: %.3f s\n", file.string().c_str(), static_cast<double>(pcm.size()) / kRate);
}

// Short fades at both ends avoid clicks when the mixer starts or cuts a sound.
void Fade(Buffer& b, double inSec, double outSec) {
  int n = static_cast<int>(b.size());
  int fi = std::min(n, Samples(inSec)), fo = std::min(n, Samples(outSec));
  for (int i = 0; i < fi; ++i) b[i] *= static_cast<float>(i) / fi;
  for (int i = 0; i < fo; ++i) b[n - 1 - i] *= static_cast<float>(i) / fo;
}

Buffer Explosion() {
  Buffer b(Samples(0.8));
  Noise rng(0xB00Au);
  OnePole lp1, lp2;
  double phase = 0.0;
  for (size_t i = 0; i < b.size(); ++i) {
    float t = static_cast<float>(i) / kRate;
    float cutoff = 4000.0f * std::exp(-t * 5.0f) + 150.0f;
    float noise = lp2.Run(lp1.Run(rng.Next(), cutoff), cutoff);
    float crackle = (rng.Next() > 0.985f - t * 0.02f) ? rng.Next() * std::exp(-t * 6.0f) : 0.0f;
    phase += 2.0 * kPi * (32.0 + 70.0 * std::exp(-t * 9.0)) / kRate;  // the thump falls in pitch
    float thump = static_cast<float>(std::sin(phase)) * std::exp(-t * 7.0f);
    float env = (t < 0.005f ? t / 0.005f : 1.0f) * std::exp(-t * 4.2f);
    b[i] = std::tanh(
        1.8f * (env * (1.6f * noise + 0.25f * crackle) + 0.9f * thump));  // saturate for punch
  }
  Fade(b, 0.001, 0.05);
  return b;
}

Buffer Zap(double seconds, double f0, double f1, float grit, uint32_t seed) {
  Buffer b(Samples(seconds));
  Noise rng(seed);
  OnePole lp;
  double phase = 0.0, phase2 = 0.0;
  for (size_t i = 0; i < b.size(); ++i) {
    double t = static_cast<double>(i) / kRate, u = t / seconds;
    double f = f0 * std::pow(f1 / f0, u);
    phase += f / kRate;
    phase2 += f * 1.503 / kRate;
    float saw = static_cast<float>(2.0 * (phase - std::floor(phase)) - 1.0);
    float sq = (phase2 - std::floor(phase2)) < 0.5 ? 0.5f : -0.5f;
    float tone = 0.7f * saw + 0.3f * sq;
    if (grit > 0.0f)
      tone = std::round(tone * 4.0f) / 4.0f + grit * rng.Next();  // crushed and dirty
    float env = static_cast<float>(std::min(1.0, t / 0.003) * std::pow(1.0 - u, 2.0));
    b[i] = lp.Run(tone, grit > 0.0f ? 3000.0f : 6000.0f) * env;
  }
  Fade(b, 0.001, 0.01);
  return b;
}

void AddBell(Buffer& b, double start, double freq, double len, float amp) {
  int s0 = Samples(start);
  for (int i = 0; i < Samples(len) && s0 + i < static_cast<int>(b.size()); ++i) {
    double t = static_cast<double>(i) / kRate;
    float env = static_cast<float>(std::min(1.0, t / 0.004) * std::exp(-t * 14.0));
    double w = 2.0 * kPi * freq * t;
    b[s0 + i] +=
        amp * env *
        static_cast<float>(std::sin(w) + 0.35 * std::sin(2.0 * w) + 0.12 * std::sin(3.0 * w));
  }
}

Buffer Pickup() {
  Buffer b(Samples(0.3));
  AddBell(b, 0.0, 1318.5, 0.3, 0.8f);    // E6
  AddBell(b, 0.09, 1975.5, 0.21, 1.0f);  // B6
  Fade(b, 0.001, 0.02);
  return b;
}

Buffer Click() {
  Buffer b(Samples(0.05));
  Noise rng(0xC11Cu);
  OnePole lp;
  for (size_t i = 0; i < b.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    float n = rng.Next();
    float hp = n - lp.Run(n, 2500.0f);
    b[i] = static_cast<float>(std::exp(-t * 160.0) * hp * 0.6 +
                              std::exp(-t * 90.0) * std::sin(2.0 * kPi * 1900.0 * t));
  }
  Fade(b, 0.0005, 0.005);
  return b;
}

// ---------------------------------------------------------------- music
// The loop is rendered into a ring: notes that ring past the end wrap to the start.
struct Loop {
  Buffer b;
  explicit Loop(int n) : b(n, 0.0f) {}
  void Add(int at, float v) {
    int n = static_cast<int>(b.size());
    b[((at % n) + n) % n] += v;
  }
};

double Midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

void Kick(Loop& l, int at) {
  double phase = 0.0;
  for (int i = 0; i < Samples(0.3); ++i) {
    double t = static_cast<double>(i) / kRate;
    phase += 2.0 * kPi * (45.0 + 110.0 * std::exp(-t * 30.0)) / kRate;
    l.Add(at + i, static_cast<float>(0.9 * std::sin(phase) * std::exp(-t * 9.0)));
  }
}

void Snare(Loop& l, int at, Noise& rng, float amp) {
  OnePole lp;
  for (int i = 0; i < Samples(0.2); ++i) {
    double t = static_cast<double>(i) / kRate;
    float n = rng.Next();
    float body = static_cast<float>(std::sin(2.0 * kPi * 185.0 * t) * std::exp(-t * 30.0));
    float hiss = (n - lp.Run(n, 900.0f)) * static_cast<float>(std::exp(-t * 18.0));
    l.Add(at + i, amp * (0.45f * body + 0.55f * hiss));
  }
}

void Hat(Loop& l, int at, Noise& rng, float amp, double decay) {
  OnePole lp;
  for (int i = 0; i < Samples(0.08); ++i) {
    double t = static_cast<double>(i) / kRate;
    float n = rng.Next();
    l.Add(at + i, amp * (n - lp.Run(n, 7000.0f)) * static_cast<float>(std::exp(-t * decay)));
  }
}

void Bass(Loop& l, int at, int note, double len) {
  OnePole f1, f2;
  double phase = 0.0, freq = Midi(note);
  int n = Samples(len);
  for (int i = 0; i < n + Samples(0.03); ++i) {
    double t = static_cast<double>(i) / kRate;
    phase += freq / kRate;
    float saw = static_cast<float>(2.0 * (phase - std::floor(phase)) - 1.0);
    float sq = (phase - std::floor(phase)) < 0.5 ? 1.0f : -1.0f;
    float cutoff = static_cast<float>(250.0 + 1400.0 * std::exp(-t * 18.0));  // plucky filter
    float v = f2.Run(f1.Run(0.6f * saw + 0.4f * sq, cutoff), cutoff);
    float env =
        static_cast<float>(std::min(1.0, t / 0.004) *
                           (i < n ? 1.0 : 1.0 - static_cast<double>(i - n) / Samples(0.03)));
    l.Add(at + i, 0.55f * v * env);
  }
}

void Lead(Loop& l, int at, int note, double len, float amp) {
  OnePole lp;
  double phase = 0.0, freq = Midi(note);
  for (int i = 0; i < Samples(len + 0.25); ++i) {
    double t = static_cast<double>(i) / kRate;
    double vib = 1.0 + 0.004 * std::sin(2.0 * kPi * 5.5 * t) * std::min(1.0, t * 6.0);
    phase += freq * vib / kRate;
    double p = phase - std::floor(phase);
    float pulse = p < 0.3 ? 1.0f : -0.45f;
    float tri = static_cast<float>(1.0 - 4.0 * std::abs(p - 0.5));
    float env = static_cast<float>(std::min(1.0, t / 0.005) * std::exp(-t * 7.0));
    l.Add(at + i, amp * env * lp.Run(0.55f * pulse + 0.45f * tri, 3800.0f));
  }
}

void Pad(Loop& l, int at, const std::vector<int>& notes, double len) {
  for (size_t k = 0; k < notes.size(); ++k) {
    OnePole lp;
    double phase = 0.0, phase2 = 0.137 * k, freq = Midi(notes[k]);
    int n = Samples(len);
    for (int i = 0; i < n; ++i) {
      double t = static_cast<double>(i) / kRate;
      phase += freq / kRate;
      phase2 += freq * 1.006 / kRate;  // slight detune for width
      float saw =
          static_cast<float>((phase - std::floor(phase)) + (phase2 - std::floor(phase2)) - 1.0);
      double env = std::min(1.0, t / 0.4) * std::min(1.0, (len - t) / 0.4);
      l.Add(at + i, static_cast<float>(0.05 * env) * lp.Run(saw, 900.0f));
    }
  }
}

Buffer Music() {
  // 128 bpm, 16 bars of 4/4 = 30 s exactly; A minor, i-VI-III-VII.
  const double beat = 60.0 / 128.0, bar = 4.0 * beat, step = beat / 4.0;
  const int bars = 16;
  Loop l(Samples(bars * bar));
  Noise rng(0x5EEDu);
  const int roots[4] = {45, 41, 48, 43};  // A2 F2 C3 G2
  const std::vector<std::vector<int>> chords = {
      {57, 60, 64}, {53, 57, 60}, {55, 60, 64}, {55, 59, 62}};
  auto at = [&](double sec) { return Samples(sec); };
  for (int b = 0; b < bars; ++b) {
    int c = (b / 2) % 4;
    double t0 = b * bar;
    bool fill = (b % 8) == 7;
    // drums: four on the floor, backbeat snare, offbeat hats, a snare roll before each phrase turn
    for (int q = 0; q < 4; ++q) Kick(l, at(t0 + q * beat));
    Snare(l, at(t0 + beat), rng, 0.7f);
    Snare(l, at(t0 + 3 * beat), rng, 0.7f);
    if (fill)
      for (int s = 13; s < 16; ++s) Snare(l, at(t0 + s * step), rng, 0.35f + 0.1f * (s - 13));
    for (int s = 0; s < 16; ++s)
      Hat(l, at(t0 + s * step), rng, s % 4 == 2 ? 0.32f : 0.12f, s % 4 == 2 ? 45.0 : 90.0);
    // driving eighth-note bass with octave jumps
    const int pattern[8] = {0, 0, 12, 0, 0, 12, 0, 7};
    for (int e = 0; e < 8; ++e)
      Bass(l, at(t0 + e * 2 * step), roots[c] + pattern[e], 2 * step * 0.8);
    if (b % 2 == 0) Pad(l, at(t0), chords[c], 2 * bar);
    // sixteenth arpeggio; the second half of the loop climbs an octave for lift
    const int arp[16] = {0, 1, 2, 1, 0, 2, 3, 2, 0, 1, 2, 3, 2, 1, 0, 1};
    int lift = b >= 8 ? 12 : 0;
    for (int s = 0; s < 16; ++s) {
      int idx = arp[s];
      int note = idx < 3 ? chords[c][idx] : chords[c][0] + 12;
      float amp = (s % 4 == 0 ? 0.30f : 0.2f) * (b < 2 ? 0.6f + 0.2f * b : 1.0f);
      Lead(l, at(t0 + s * step), note + 12 + lift, step * 0.9, amp);
    }
  }
  // ring echo on the whole mix: feed-forward taps wrap around, so the loop stays seamless
  Buffer dry = l.b, out(dry.size());
  int n = static_cast<int>(dry.size()), d = at(3 * step);
  for (int i = 0; i < n; ++i)
    out[i] = dry[i] + 0.22f * dry[((i - d) % n + n) % n] + 0.08f * dry[((i - 2 * d) % n + n) % n];
  for (float& v : out) v = std::tanh(v * 0.9f);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  // Each sound keeps its own headroom. Explosions may start every 0.1 s and their tails pile up
  // to about 2.5 times one explosion's peak; with the music at full volume on top, the mix at
  // the game's master level still stays below full scale (docs/art.md has the measurements).
  WriteWav(dir / "explosion.wav", Explosion(), 0.36f);
  WriteWav(dir / "shot.wav", Zap(0.15, 1900.0, 320.0, 0.0f, 0x5407u), 0.35f);
  WriteWav(dir / "shot_enemy.wav", Zap(0.18, 820.0, 110.0, 0.35f, 0xE5E7u), 0.35f);
  WriteWav(dir / "pickup.wav", Pickup(), 0.45f);
  WriteWav(dir / "click.wav", Click(), 0.5f);
  WriteWav(dir / "music.wav", Music(), 0.3f);
  return 0;
}
