// The built-in clips, made from oscillators, filtered noise and envelopes. Deterministic: the
// same samples every run. Loops (the engine hum and the music) are built on whole cycles and
// wrap their note tails to the start, so they repeat without a click.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/audio/audio.h"

namespace gz {

namespace {

constexpr float kTau = 6.28318531f;
constexpr int kRate = AudioClip::kRate;

struct Noise {
  uint32_t s = 0x2545f491u;
  float next() {
    s = s * 1664525u + 1013904223u;
    return float(s >> 8) / float(1 << 23) - 1.0f;
  }
};

std::vector<float> buffer(float seconds) {
  return std::vector<float>(size_t(seconds * kRate), 0.0f);
}

void normalise(std::vector<float>& b, float peak) {
  float m = 0;
  for (float v : b) m = std::max(m, std::fabs(v));
  if (m > 0)
    for (float& v : b) v *= peak / m;
}

float midi(float note) {
  return 440.0f * std::pow(2.0f, (note - 69) / 12);
}

enum class Voice { Pad, Pluck, Bass, Bell };

/// A note's sound: three partials (sines) with their own decays under an attack, a body decay
/// and, after the note is released, a tail decay.
struct NoteShape {
  double freq[3];
  double phase[3];
  float gain[3];    ///< the third is 0 when the voice has two partials
  double decay[3];  ///< per partial, 1/s (0: none)
  double body = 0, tail = 0;
  float attack = 0.01f;
};

NoteShape shapeOf(Voice v, double f) {
  switch (v) {
    case Voice::Pad:
      return {{f, 2 * f, 3 * f}, {0, 0.3, 0}, {1, 0.25f, 0.12f}, {0, 0, 0}, 0, 6, 0.35f};
    case Voice::Pluck:
      return {{f, 2 * f, 3 * f}, {0, 0, 0}, {1, 0.4f, 0}, {0, 8, 0}, 5, 0, 0.005f};
    case Voice::Bass:
      return {{f, 2 * f, 3 * f}, {0, 0, 0}, {1, 0.2f, 0}, {0, 0, 0}, 2.5, 12, 0.01f};
    case Voice::Bell:
    default:
      return {{f, 2.76 * f, 0}, {0, 0, 0}, {1, 0.3f, 0}, {0, 6, 0}, 3, 0, 0.003f};
  }
}

/// Four floats that the compiler computes side by side (vector registers where there are any).
typedef float F4 __attribute__((vector_size(16)));
constexpr int kLanes = 4;

/// Renders samples [from, to) of a note into out (indexed from 0 = from). The sines and the
/// decays run as kLanes interleaved recurrences (rotations and multiplies instead of a sin and an
/// exp a sample, computed side by side); each block of kBlock samples starts them again from
/// exact values, so float error cannot build up.
template <int kPartials>
void renderNote(const NoteShape& n, size_t from, size_t to, size_t held, float* out) {
  constexpr size_t kBlock = 512;
  const double r = kRate;
  for (size_t base = from; base < to; base += kBlock) {
    const size_t end = std::min(to, base + kBlock);
    const bool released = base >= held;
    F4 c[kPartials], s[kPartials], e[kPartials], env, rise;
    float dc[kPartials], ds[kPartials], ek[kPartials];
    for (int p = 0; p < kPartials; ++p) {
      const double w = double(kTau) * n.freq[p] / r;
      dc[p] = float(std::cos(w * kLanes));
      ds[p] = float(std::sin(w * kLanes));
      ek[p] = float(std::exp(-n.decay[p] * kLanes / r));
      for (int l = 0; l < kLanes; ++l) {
        const double i = double(base + size_t(l));
        c[p][l] = float(std::cos(n.phase[p] + w * i));
        s[p][l] = float(std::sin(n.phase[p] + w * i)) * n.gain[p];
        e[p][l] = float(std::exp(-n.decay[p] * i / r));
      }
    }
    for (int p = 0; p < kPartials; ++p)
      for (int l = 0; l < kLanes; ++l) c[p][l] *= n.gain[p];  // gain rides on the rotation
    const double rate = n.body + (released ? n.tail : 0);
    const float envK = float(std::exp(-rate * kLanes / r));
    for (int l = 0; l < kLanes; ++l) {
      const double i = double(base + size_t(l));
      const double sinceRelease = released ? i - double(held) : 0;
      env[l] = float(std::exp(-n.body * i / r - n.tail * sinceRelease / r));
      rise[l] = float(i / (double(n.attack) * r));
    }
    const float riseK = float(kLanes / (double(n.attack) * r));
    F4 v;
    for (size_t i = base; i < end; i += kLanes) {
      v = F4{};
      for (int p = 0; p < kPartials; ++p) {
        v += s[p] * e[p];
        const F4 nc = c[p] * dc[p] - s[p] * ds[p];
        s[p] = s[p] * dc[p] + c[p] * ds[p];
        c[p] = nc;
        e[p] *= ek[p];
      }
      v *= env;
      const size_t lanes = std::min<size_t>(kLanes, end - i);
      for (size_t l = 0; l < lanes; ++l) out[i - from + l] = v[l] * std::min(rise[l], 1.0f);
      env *= envK;
      rise += riseK;
    }
  }
}

// Adds a note; samples past the end wrap to the start (loops).
void note(std::vector<float>& b, float start, float dur, float freq, float amp, Voice v) {
  const size_t n = b.size();
  const float release = v == Voice::Pad ? 0.6f : 0.25f;
  const size_t count = size_t((dur + release) * kRate);
  const size_t first = size_t(start * kRate);
  const size_t held = std::min(count, size_t(std::max(0.0f, dur) * kRate));
  static thread_local std::vector<float> scratch;
  scratch.resize(count);
  const NoteShape shape = shapeOf(v, freq);
  // Blocks split at the release, so each block has one envelope rate.
  auto render = shape.gain[2] != 0 ? renderNote<3> : renderNote<2>;
  render(shape, 0, held, held, scratch.data());
  render(shape, held, count, held, scratch.data() + held);
  size_t at = first % n;
  for (size_t i = 0; i < count; ++i) {
    b[at] += scratch[i] * amp;
    if (++at == n) at = 0;
  }
}

void kick(std::vector<float>& b, float start, float amp) {
  const size_t first = size_t(start * kRate);
  for (size_t i = 0; i < size_t(0.25f * kRate); ++i) {
    const float t = float(i) / kRate;
    const float f = 45 + 90 * std::exp(-t * 30);
    b[(first + i) % b.size()] += std::sin(kTau * f * t) * std::exp(-t * 14) * amp;
  }
}

// A song: chords of three notes (MIDI numbers), one per bar of four beats.
void song(std::vector<float>& b, float bpm, const int (*chords)[3], int bars, int arpEvery,
          bool drums, Voice lead) {
  const float beat = 60 / bpm;
  for (int bar = 0; bar < bars; ++bar) {
    const float t0 = float(bar) * 4 * beat;
    const int* c = chords[bar];
    for (int k = 0; k < 3; ++k) note(b, t0, 4 * beat * 0.95f, midi(float(c[k])), 0.10f, Voice::Pad);
    note(b, t0, 2 * beat, midi(float(c[0] - 24)), 0.22f, Voice::Bass);
    note(b, t0 + 2 * beat, 2 * beat, midi(float(c[0] - 24)), 0.18f, Voice::Bass);
    // Arpeggio over the chord an octave up: up, up, up, then the top again.
    static const int kOrder[] = {0, 1, 2, 1, 0, 2, 1, 2};
    const int steps = 8 / arpEvery;
    for (int s = 0; s < steps; ++s) {
      const int idx = kOrder[(s * arpEvery) % 8];
      note(b, t0 + float(s) * beat * 4 / float(steps), beat * 0.4f, midi(float(c[idx] + 12)), 0.09f,
           lead);
    }
    if (drums) {
      kick(b, t0, 0.35f);
      kick(b, t0 + 2 * beat, 0.3f);
    }
  }
}

}  // namespace

const std::vector<std::string>& builtInClipNames() {
  static const std::vector<std::string> kNames = {"footstep", "gun",    "explosion",
                                                  "pickup",   "slice",  "engine_hum",
                                                  "music1",   "music2", "music3"};
  return kNames;
}

bool synthesizeClip(const std::string& name, AudioClip& out) {
  Noise rnd;
  std::vector<float> b;
  if (name == "footstep") {
    // A soft thud: low-passed noise with a quick decay and a little body.
    b = buffer(0.12f);
    float lp = 0;
    for (size_t i = 0; i < b.size(); ++i) {
      const float t = float(i) / kRate;
      lp += (rnd.next() - lp) * 0.08f;
      b[i] = (lp * 3 + 0.5f * std::sin(kTau * 90 * t)) * std::exp(-t * 40);
    }
    normalise(b, 0.6f);
  } else if (name == "gun") {
    // A crack of noise over a falling tone.
    b = buffer(0.25f);
    float lp = 0, phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
      const float t = float(i) / kRate;
      lp += (rnd.next() - lp) * 0.35f;
      phase += kTau * (60 + 240 * std::exp(-t * 25)) / kRate;
      b[i] = lp * std::exp(-t * 30) + 0.7f * std::sin(phase) * std::exp(-t * 14);
    }
    normalise(b, 0.8f);
  } else if (name == "explosion") {
    // A burst that darkens as it fades, over a deep rumble.
    b = buffer(1.4f);
    float lp = 0, lp2 = 0;
    for (size_t i = 0; i < b.size(); ++i) {
      const float t = float(i) / kRate;
      const float cut = 0.02f + 0.3f * std::exp(-t * 4);
      lp += (rnd.next() - lp) * cut;
      lp2 += (lp - lp2) * cut;
      b[i] = lp2 * 4 * std::exp(-t * 2.6f) + 0.5f * std::sin(kTau * 38 * t) * std::exp(-t * 3);
    }
    normalise(b, 0.9f);
  } else if (name == "pickup") {
    // Two bright rising notes.
    b = buffer(0.35f);
    note(b, 0, 0.06f, midi(88), 0.5f, Voice::Bell);
    note(b, 0.07f, 0.1f, midi(95), 0.5f, Voice::Bell);
    normalise(b, 0.6f);
  } else if (name == "slice") {
    // A whoosh: band of noise whose centre rises.
    b = buffer(0.28f);
    float lp = 0, hp = 0;
    for (size_t i = 0; i < b.size(); ++i) {
      const float t = float(i) / kRate, u = t / 0.28f;
      const float cut = 0.05f + 0.5f * u;
      const float x = rnd.next();
      lp += (x - lp) * cut;
      hp += (lp - hp) * 0.05f;
      b[i] = (lp - hp) * std::sin(3.14159f * u);
    }
    normalise(b, 0.6f);
  } else if (name == "engine_hum") {
    // One second of whole cycles: 55 Hz with harmonics and a 4 Hz throb.
    b = buffer(1.0f);
    for (size_t i = 0; i < b.size(); ++i) {
      const float t = float(i) / kRate;
      float s = 0;
      for (int h = 1; h <= 6; ++h) s += std::sin(kTau * 55 * float(h) * t + float(h)) / float(h);
      b[i] = s * (0.8f + 0.2f * std::sin(kTau * 4 * t));
    }
    normalise(b, 0.5f);
  } else if (name == "music1") {
    static const int kChords[4][3] = {
        {60, 64, 67}, {55, 59, 62}, {57, 60, 64}, {53, 57, 60}};  // C G Am F
    b = buffer(4 * 4 * 60.0f / 100);
    song(b, 100, kChords, 4, 1, true, Voice::Pluck);
    normalise(b, 0.5f);
  } else if (name == "music2") {
    static const int kChords[4][3] = {
        {57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};  // Am F C G
    b = buffer(4 * 4 * 60.0f / 80);
    song(b, 80, kChords, 4, 2, false, Voice::Bell);
    normalise(b, 0.45f);
  } else if (name == "music3") {
    static const int kChords[4][3] = {
        {62, 66, 69}, {59, 62, 66}, {55, 59, 62}, {57, 61, 64}};  // D Bm G A
    b = buffer(4 * 4 * 60.0f / 120);
    song(b, 120, kChords, 4, 1, true, Voice::Bell);
    normalise(b, 0.5f);
  } else {
    return false;
  }
  out.name = name;
  out.samples = std::move(b);
  return true;
}

const AudioClip* builtInClip(const std::string& name) {
  // Made once per process and never freed: every app (a relaunch, a fuzzer's next input, a test)
  // shares the same samples. Each clip has its own once, so threads making a load's sounds side
  // by side each make one, and a worker's load does not hold the main thread up for another.
  struct Made {
    std::once_flag once;
    AudioClip clip;
    bool ok = false;
  };
  static const std::vector<std::string>& names = builtInClipNames();
  static std::vector<Made> made(names.size());
  const auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) return nullptr;
  Made& m = made[size_t(it - names.begin())];
  std::call_once(m.once, [&] { m.ok = synthesizeClip(name, m.clip); });
  return m.ok ? &m.clip : nullptr;
}

}  // namespace gz
