// The built-in clips, made from oscillators, filtered noise and envelopes. Deterministic: the
// same samples every run. Loops (the engine hum and the music) are built on whole cycles and
// wrap their note tails to the start, so they repeat without a click.
#include <cmath>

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

// Adds a note; samples past the end wrap to the start (loops).
void note(std::vector<float>& b, float start, float dur, float freq, float amp, Voice v) {
  const size_t n = b.size();
  const float release = v == Voice::Pad ? 0.6f : 0.25f;
  const size_t count = size_t((dur + release) * kRate);
  const size_t first = size_t(start * kRate);
  for (size_t i = 0; i < count; ++i) {
    const float t = float(i) / kRate;
    float env;
    switch (v) {
      case Voice::Pad:
        env = std::min(t / 0.35f, 1.0f) * (t < dur ? 1.0f : std::exp(-(t - dur) * 6));
        break;
      case Voice::Pluck:
        env = std::min(t / 0.005f, 1.0f) * std::exp(-t * 5);
        break;
      case Voice::Bass:
        env = std::min(t / 0.01f, 1.0f) * std::exp(-t * 2.5f) *
              (t < dur ? 1.0f : std::exp(-(t - dur) * 12));
        break;
      case Voice::Bell:
        env = std::min(t / 0.003f, 1.0f) * std::exp(-t * 3);
        break;
    }
    const float p = kTau * freq * t;
    float s;
    switch (v) {
      case Voice::Pad:
        s = std::sin(p) + 0.25f * std::sin(2 * p + 0.3f) + 0.12f * std::sin(3 * p);
        break;
      case Voice::Pluck:
        s = std::sin(p) + 0.4f * std::sin(2 * p) * std::exp(-t * 8);
        break;
      case Voice::Bass:
        s = std::sin(p) + 0.2f * std::sin(2 * p);
        break;
      case Voice::Bell:
        s = std::sin(p) + 0.3f * std::sin(2.76f * p) * std::exp(-t * 6);
        break;
    }
    b[(first + i) % n] += s * env * amp;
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

}  // namespace gz
