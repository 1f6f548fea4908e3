// Shader sources. The bodies are written in the common subset of GLSL 3.30 core and GLSL ES
// 3.00; the version line (and ES precision) is put in front at run time.
#pragma once

namespace gz::shaders {

// Meshes arrive transformed and lit (see mesh_batch.h): the shaders place them, sample a
// model's texture and fade them into the fog (per vertex: the meshes are low-poly).
inline const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform float uFogDensity;
out vec4 vColor;
out vec2 vUv;
out float vFog;
void main() {
  vColor = aColor;
  vUv = aUv;
  float d = length(aPos - uCamPos) * uFogDensity;
  vFog = 1.0 - exp(-d * d);
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

inline const char* kMeshFs = R"(
in vec4 vColor;
in vec2 vUv;
in float vFog;
uniform vec3 uFogColor;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(mix(vColor.rgb, uFogColor, vFog), vColor.a); }
)";

// The same for meshes with a texture (a separate program: most fragments need no sample).
inline const char* kMeshTexturedFs = R"(
in vec4 vColor;
in vec2 vUv;
in float vFog;
uniform sampler2D uTex;
uniform vec3 uFogColor;
layout(location = 0) out vec4 fragColor;
void main() {
  vec4 c = vColor * texture(uTex, vUv);
  fragColor = vec4(mix(c.rgb, uFogColor, vFog), c.a);
}
)";

// Water: a flat grid moved by three crossing waves (the same sum as waveHeightAt on the CPU),
// coloured by the angle it is seen at, with the sun's glint and the fog.
inline const char* kWaterVs = R"(
layout(location = 0) in vec2 aGrid;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform vec2 uSize;
uniform vec4 uWave;  // height, length, speed, time
uniform vec3 uCamPos;
uniform float uFogDensity;
out vec3 vWorld;
out vec3 vNormal;
out float vFog;
float wave(vec2 p) {
  float k = 6.2831853 / max(uWave.y, 0.01);
  float w = uWave.w * uWave.z * 1.7;
  return uWave.x * (0.5 * sin(k * p.x + w) + 0.3 * sin(k * 0.73 * (p.x * 0.6 + p.y * 0.8) - w * 1.3) +
                    0.2 * sin(k * 1.37 * (p.y - p.x * 0.4) + w * 0.7));
}
void main() {
  vec2 p = aGrid * uSize;
  float h = wave(p);
  float e = 0.25;
  vec3 n = normalize(vec3(h - wave(p + vec2(e, 0.0)), e, h - wave(p + vec2(0.0, e))));
  vec4 world = uModel * vec4(p.x, h, p.y, 1.0);
  vWorld = world.xyz;
  vNormal = normalize(mat3(uModel) * n);
  float d = length(world.xyz - uCamPos) * uFogDensity;
  vFog = 1.0 - exp(-d * d);
  gl_Position = uViewProj * world;
}
)";

inline const char* kWaterFs = R"(
in vec3 vWorld;
in vec3 vNormal;
in float vFog;
uniform vec3 uCamPos;
uniform vec4 uColor;
uniform vec3 uDeep;
uniform vec3 uSky;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uFogColor;
layout(location = 0) out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  vec3 v = normalize(uCamPos - vWorld);
  float facing = clamp(dot(n, v), 0.0, 1.0);
  float f1 = 1.0 - facing, f2 = f1 * f1;
  float fresnel = f2 * f2;
  vec3 c = mix(uColor.rgb, uDeep, facing * 0.6);
  c = mix(c, uSky, fresnel * 0.7);
  vec3 h = normalize(v + uSunDir);
  c += uSunColor * pow(max(dot(n, h), 0.0), 90.0) * 0.9;
  float a = mix(uColor.a, 1.0, fresnel);
  fragColor = vec4(mix(c, uFogColor, vFog), a);
}
)";

// Flat quads: glyphs (distance field), rounded rectangles, radial fills and soft discs.
inline const char* kQuadVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec4 aExtra;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
out vec4 vShape;
out vec4 vExtra;
void main() {
  vUv = aUv;
  vColor = aColor;
  vShape = aShape;
  vExtra = aExtra;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

inline const char* kQuadFs = R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vShape;
in vec4 vExtra;
uniform sampler2D uAtlas;
layout(location = 0) out vec4 fragColor;
void main() {
  int kind = int(vExtra.x + 0.5);
  float alpha = 1.0;
  if (kind == 0) {
    float d = texture(uAtlas, vUv).r;
    float edge = 0.5 - vExtra.w;
    float w = clamp(fwidth(d) * 0.7, 0.004, 0.25);
    alpha = smoothstep(edge - w, edge + w, d);
  } else if (kind == 3) {
    float r = length(vUv);
    alpha = 1.0 - smoothstep(0.25, 1.0, r);
  } else {
    vec2 b = vShape.xy;
    float r = min(vShape.z, min(b.x, b.y));
    vec2 q = abs(vUv) - b + vec2(r);
    float dist = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
    float aa = max(length(fwidth(vUv)) * 0.7071, 1e-5);
    alpha = clamp(0.5 - dist / aa, 0.0, 1.0);
    if (kind == 2) {
      float a = atan(vUv.x, vUv.y);  // clockwise from up
      float rel = mod((a - vExtra.z) * vExtra.w, 6.2831853);
      if (rel > vExtra.y * 6.2831853) alpha = 0.0;
    }
  }
  float outA = vColor.a * alpha;
  if (outA <= 0.002) discard;
  fragColor = vec4(vColor.rgb, outA);
}
)";

// The sky behind a Skybox camera: a gradient by the height of the view direction. Drawn after
// the meshes at the far plane, so only uncovered pixels pay for it. The view direction is
// linear across the screen, so it is computed at the corners and interpolated.
inline const char* kSkyVs = R"(
uniform mat4 uInvViewProj;
out vec3 vDir;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vec4 near = uInvViewProj * vec4(p, -1.0, 1.0);
  vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);
  vDir = far.xyz / far.w - near.xyz / near.w;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline const char* kSkyFs = R"(
in vec3 vDir;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec2 uSunCos;  // cosines of the disc's soft edge: outer, inner (outer > 1: no sun)
uniform vec3 uFogColor;
uniform float uFogHorizon;
layout(location = 0) out vec4 fragColor;
void main() {
  vec3 dir = vDir * inversesqrt(dot(vDir, vDir));
  float y = dir.y;
  vec3 c = y >= 0.0 ? mix(uHorizon, uTop, sqrt(y)) : mix(uHorizon, uGround, clamp(-y * 6.0, 0.0, 1.0));
  // Powers by squaring: the sky covers much of the screen and a software rasteriser pays per pixel.
  float d = max(dot(dir, uSunDir), 0.0);
  float d2 = d * d, d4 = d2 * d2, d8 = d4 * d4, d16 = d8 * d8;
  float disc = smoothstep(uSunCos.x, uSunCos.y, d);
  c += uSunColor * (disc + d16 * d16 * d16 * 0.45 + d4 * d2 * 0.12) * step(uSunCos.x, 1.0);
  // The fog meets the sky at the horizon, so distant ground fades into it without a seam.
  float h = 1.0 - abs(y), h2 = h * h, h4 = h2 * h2;
  c = mix(c, uFogColor, uFogHorizon * h4 * h4);
  fragColor = vec4(c, 1.0);
}
)";

}  // namespace gz::shaders
