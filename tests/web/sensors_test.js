// The page's sensor conversions: a phone held the same way reads the same whichever way its
// screen is turned. Run by ctest under node.
const assert = require('assert');
const s = require('../../src/web/sensors.js');

const rad = Math.PI / 180;
const sq = Math.SQRT1_2;
// [x, y, z, w] products for the expected poses, written out.
const upright = [sq, 0, 0, sq];           // quarter turn about x: the screen faces the player
const uprightWest = [0.5, 0.5, 0.5, 0.5];  // then a quarter turn about the vertical
const near = (a, b, what) => {
  const dot = a.reduce((t, v, i) => t + v * b[i], 0);  // q and -q are the same turn
  assert.ok(Math.abs(Math.abs(dot) - 1) < 1e-9, `${what}: ${a} is not ${b}`);
};

// Event angles (alpha, beta, gamma) as a browser reports them for each pose, worked out from
// where the device's axes point.
const poses = [
  ['lying face up', [0, 0, 0, 0], [0, 0, 0, 1]],
  ['upright in portrait', [0, 90, 0, 0], upright],
  ['upright in landscape, top to the left', [90, 0, -90, 90], upright],
  ['upright in landscape, top to the right', [270, 0, 90, 270], upright],
  ['upright in portrait facing west', [90, 90, 0, 0], uprightWest],
  ['upright in landscape facing west', [180, 0, -90, 90], uprightWest],
];
for (const [what, [a, b, g, angle], want] of poses) near(s.attitude(a, b, g, angle), want, what);

// accelerationIncludingGravity points up (m/s², device axes); the app wants g pointing down
// along the screen's axes. Tilted right by 30°: the screen's right edge lower.
const G = 9.80665, c = Math.cos(30 * rad) * G, n = Math.sin(30 * rad) * G;
const readings = [
  ['lying face up', [0, 0, G, 0], [0, 0, -1]],
  ['upright in portrait', [0, G, 0, 0], [0, -1, 0]],
  ['upright in landscape, top to the left', [G, 0, 0, 90], [0, -1, 0]],
  ['upright in landscape, top to the right', [-G, 0, 0, 270], [0, -1, 0]],
  ['tilted right in portrait', [-n, c, 0, 0], [0.5, -Math.cos(30 * rad), 0]],
  ['tilted right in landscape, top to the left', [c, n, 0, 90], [0.5, -Math.cos(30 * rad), 0]],
  ['tilted right in landscape, top to the right', [-c, -n, 0, 270], [0.5, -Math.cos(30 * rad), 0]],
];
for (const [what, [x, y, z, angle], want] of readings) {
  const got = s.acceleration(x, y, z, angle);
  got.forEach((v, i) => assert.ok(Math.abs(v - want[i]) < 1e-9, `${what}: ${got} is not ${want}`));
}
console.log('sensors ok');
