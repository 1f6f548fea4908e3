// The phone's sensors in the app's terms, as pure functions (the page's listeners call them;
// tests run them under node). Angles in degrees; `angle` is the screen's turn
// (screen.orientation.angle: 0 portrait, 90 landscape with the phone's top to the left, 270 to
// the right).
var gzSensors = (function () {
  const rad = Math.PI / 180;
  // Hamilton product a*b of [x, y, z, w] quaternions.
  const mul = (a, b) => [
    a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
    a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
    a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
    a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2],
  ];
  const axis = (i, deg) => {
    const q = [0, 0, 0, Math.cos((deg * rad) / 2)];
    q[i] = Math.sin((deg * rad) / 2);
    return q;
  };
  return {
    // The gyroscope attitude (right-handed sensor frame, [x, y, z, w]) of the screen from a
    // deviceorientation event: the device's Z-X'-Y'' turn, then the screen's turn about the
    // device's z, so a phone held upright reads the same in portrait and either landscape.
    attitude: (alpha, beta, gamma, angle) =>
      mul(mul(mul(axis(2, alpha), axis(0, beta)), axis(1, gamma)), axis(2, -angle)),
    // The accelerometer in g along the screen's axes from a devicemotion event's
    // accelerationIncludingGravity (m/s², device axes): [0, 0, -1] lying face up, [0, -1, 0]
    // held upright.
    acceleration: (x, y, z, angle) => {
      const c = Math.cos(angle * rad), s = Math.sin(angle * rad), g = 9.80665;
      return [-(x * c - y * s) / g, -(x * s + y * c) / g, -z / g];
    },
  };
})();
if (typeof module !== 'undefined') module.exports = gzSensors;
