// Shader sources. The bodies are written in the common subset of GLSL 3.30 core and GLSL ES
// 3.00; the version line (and ES precision) is put in front at run time.
#pragma once

namespace gz::shaders {

// Meshes arrive transformed and lit (see mesh_batch.h): the shaders only place and colour them.
inline const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

inline const char* kMeshFs = R"(
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vColor; }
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
layout(location = 0) out vec4 fragColor;
void main() {
  float y = vDir.y * inversesqrt(dot(vDir, vDir));
  vec3 c = y >= 0.0 ? mix(uHorizon, uTop, sqrt(y)) : mix(uHorizon, uGround, clamp(-y * 6.0, 0.0, 1.0));
  fragColor = vec4(c, 1.0);
}
)";

}  // namespace gz::shaders
