// The five flying objects of Night Moon. Each pass runs to its end without
// looking for keys; the scene's next key check sees a key pressed meanwhile.
#include <cstdint>
#include <cstdlib>

#include "effects/night_moon.h"

namespace glimpt {

namespace {

// Aspects and angles are single-precision values: the shapes follow their rounding.
constexpr float kPlaneAspect = 1.0f / 9.0f;  // a body 41 pixels wide and about 5 high
constexpr float kSaucerAspect = 0.4f;        // vertical radius 8
// Both negative, so the arc gets a radius line at each end: a disc with a
// 120-degree wedge cut out, facing the direction of travel.
constexpr float kWedgeStart = -1.0471976f;  // -pi/3
constexpr float kWedgeEnd = -5.2359877f;    // -5 pi/3

// A fill whose border is its own colour.
void Fill(Machine& m, int x, int y, int colour) { m.FloodFill(At(x, y), colour, colour); }

bool NearMoon(const NightScene& scene, int16_t x, int16_t y, int within) {
  return std::abs(x - scene.moon_x) <= within && std::abs(y - scene.moon_y) <= within;
}

// Where the two planes differ, besides their heights and their thresholds.
struct PlaneRoute {
  int16_t first_x;
  int16_t last_x;
  int16_t x_step;
  int16_t fin_offset;        // the fin's vertical edge stands at x + this, the rear end
  int16_t slant_end_offset;  // the slanted edge comes down at x + this
  int16_t fin_fill_offset;   // the fin's fill starts at x + this
  int16_t y_change;          // where x is a multiple of 5
};
constexpr PlaneRoute kLeftwardRoute{640, -20, -1, 20, 10, 12, 1};
constexpr PlaneRoute kRightwardRoute{1, 680, 1, -20, -10, -8, -1};

// Flies a plane of the given colour along its route, from height y.
void FlyPlane(Machine& m, NightScene& scene, const PlaneRoute& route, int16_t y, int16_t colour) {
  for (int16_t x = route.first_x;; x = static_cast<int16_t>(x + route.x_step)) {
    const int16_t f = static_cast<int16_t>(x + route.fin_offset);
    m.DrawCircle(At(x, y), 20, colour, kPlaneAspect);
    Fill(m, x, y, colour);
    m.DrawLine(At(f, y), At(f, y - 10), colour);
    m.DrawLine(At(f, y - 10), At(x + route.slant_end_offset, y), colour);
    Fill(m, x + route.fin_fill_offset, y, colour);

    m.DrawCircle(At(x, y), 20, 0, kPlaneAspect);
    Fill(m, x, y, 0);
    m.DrawLine(At(f, y), At(f, y - 10), 0);

    if (NearMoon(scene, x, y, 37)) RedrawMoon(m, scene);
    if (x % 5 == 0) y = static_cast<int16_t>(y + route.y_change);
    if (x == route.last_x) break;
  }
  RedrawMoon(m, scene);
}

}  // namespace

void PlaneLeftPass(Machine& m, NightScene& scene) {
  scene.left_plane_counter = 0;
  scene.left_plane_threshold = static_cast<int16_t>(Floor(m.Random() * 30) + 10);
  const int16_t y = RoundToInt(150 * m.Random() + 15);
  const auto colour = static_cast<int16_t>(Floor(m.Random() * 15) + 1);
  FlyPlane(m, scene, kLeftwardRoute, y, colour);
}

void PlaneRightPass(Machine& m, NightScene& scene) {
  scene.right_plane_threshold = static_cast<int16_t>(Floor(m.Random() * 30) + 10);
  scene.right_plane_counter = 0;
  const int16_t y = RoundToInt(260 * m.Random() + 15);
  const auto colour = static_cast<int16_t>(Floor(m.Random() * 15) + 1);
  FlyPlane(m, scene, kRightwardRoute, y, colour);
}

void WedgePass(Machine& m, NightScene& scene) {
  scene.wedge_counter = 0;
  scene.wedge_threshold = static_cast<int16_t>(Floor(m.Random() * 60) + 35);
  const auto y = static_cast<int16_t>(Floor(m.Random() * 460) + 20);
  const auto colour = static_cast<int16_t>(Floor(m.Random() * 15) + 1);
  const auto radius = static_cast<int16_t>(Floor(m.Random() * 10) + 5);

  // The only object whose pace follows the pause length.
  for (int16_t x = 1; x <= 655; x = static_cast<int16_t>(x + 4)) {
    m.DrawCircle(At(x, y), radius, colour, kWedgeStart, kWedgeEnd);
    Fill(m, x - 1, y, colour);
    m.Pause(scene.pause_length);
    m.DrawCircle(At(x, y), radius, 0, kWedgeStart, kWedgeEnd);
    Fill(m, x - 1, y, 0);
    if (NearMoon(scene, x, y, 25)) RedrawMoon(m, scene);
    m.Pause(scene.pause_length);
  }
}

void StreakPass(Machine& m, NightScene& scene) {
  auto length = static_cast<int16_t>(Floor(m.Random() * 175) + 1);
  const auto step_wait = static_cast<int16_t>(Floor(m.Random() * 500) + 3);
  auto drift = static_cast<int16_t>(Floor(m.Random() * 4));
  if (length % 2 == 0) drift = static_cast<int16_t>(-drift);
  scene.streak_threshold = static_cast<int16_t>(Floor(m.Random() * 20) + 1);
  scene.streak_counter = 0;

  const auto start_x = static_cast<int16_t>(Floor(m.Random() * 640) + 1);
  auto start_y = static_cast<int16_t>(Floor(m.Random() * 200) + 1);
  // A streak ends above row 300; a new start and length keep the drift drawn.
  if (start_y + length > 300) {
    do {
      start_y = static_cast<int16_t>(Floor(m.Random() * 200) + 1);
      length = static_cast<int16_t>(Floor(m.Random() * 175) + 1);
    } while (start_y + length >= 300);
  }

  int16_t x = start_x;
  int16_t y = start_y;
  for (int16_t i = 0; i < length; ++i) {
    m.SetColor(15);
    m.PlotPoint(At(x, y));
    m.Pause(step_wait);
    x = static_cast<int16_t>(x - drift);
    y = static_cast<int16_t>(y + 1);
  }
  m.Pause(20000);

  // Erased more quickly than drawn; pixels on the moon stay white.
  x = start_x;
  y = start_y;
  for (int16_t i = 0; i < length; ++i) {
    const bool on_moon = std::abs(x - scene.moon_x) < 4 && std::abs(y - scene.moon_y) < 4;
    m.SetColor(on_moon ? 15 : 0);
    m.PlotPoint(At(x, y));
    m.Pause(step_wait / 3);
    x = static_cast<int16_t>(x - drift);
    y = static_cast<int16_t>(y + 1);
  }
  RedrawMoon(m, scene);
}

void SaucerPass(Machine& m, NightScene& scene) {
  scene.saucer_counter = 0;
  scene.saucer_threshold = static_cast<int16_t>(Floor(m.Random() * 20) + 10);
  const auto distance = static_cast<int16_t>(Floor(m.Random() * 100) + 25);
  auto y = static_cast<int16_t>(Floor(m.Random() * 200) + 15);
  // The red light sits two rows above the body's top row; its lowest pixel
  // lies on that row.
  const auto light_y = [&y] { return static_cast<float>(y) - 20 * kSaucerAspect - 2; };

  for (int16_t x = 1; x <= distance; ++x) {
    m.DrawCircle(At(x, y), 20, 15, kSaucerAspect);
    Fill(m, x, y, 15);
    m.DrawLine(At(x - 20, y), At(x + 20, y), 0);
    m.DrawCircle(At(x, light_y()), 2, 4);
    m.FloodFill(At(x, light_y()), 4, 4);

    m.DrawCircle(At(x, y), 20, 0, kSaucerAspect);
    Fill(m, x, y, 0);
    m.DrawLine(At(x - 20, y), At(x + 20, y), 0);
    m.DrawCircle(At(x, light_y()), 2, 4);
    m.FloodFill(At(x, light_y()), 0, 0);

    if (x % 3 == 0) y = static_cast<int16_t>(y + 1);
    if (x + 11 == scene.moon_x && y + 11 == scene.moon_y) RedrawMoon(m, scene);
  }

  // It stops one column past its last frame and stays there while it beams.
  const auto x = static_cast<int16_t>(distance + 1);
  m.DrawCircle(At(x, light_y()), 2, 0);
  m.FloodFill(At(x, light_y()), 0, 0);
  m.DrawLine(At(x - 20, y), At(x + 20, y), 0);
  m.DrawCircle(At(x, y), 20, 0, kSaucerAspect);
  Fill(m, x, y, 0);
  m.DrawCircle(At(x, y), 20, 15, kSaucerAspect);
  Fill(m, x, y, 15);
  m.DrawLine(At(x - 20, y), At(x + 20, y), 0);
  m.DrawCircle(At(x, light_y()), 2, 4);
  m.FloodFill(At(x, light_y()), 4, 4);

  // The beam: fifteen colours down to a growing spot on the ground.
  const auto target_x = static_cast<int16_t>(y + Floor((480 - y) * m.Random()));
  const auto target_y = static_cast<int16_t>(Floor(m.Random() * 165) + 300);
  for (int16_t c = 1; c <= 15; ++c) {
    m.DrawLine(At(x, y), At(target_x, target_y), c);
    m.DrawLine(At(x, y + 1), At(target_x, target_y + 1), c);
    m.DrawCircle(At(target_x, target_y), c + 4, c);
    Fill(m, target_x + 2, target_y + 2, c);
    m.Pause(28000);
  }

  m.DrawCircle(At(target_x, target_y), 20, 0);
  Fill(m, target_x + 2, target_y + 2, 0);
  m.DrawLine(At(x, y), At(target_x, target_y), 0);
  m.DrawLine(At(x, y + 1), At(target_x, target_y + 1), 0);
  m.DrawCircle(At(x, light_y()), 2, 0);
  m.FloodFill(At(x, light_y()), 0, 0);
  m.DrawLine(At(x - 20, y), At(x + 20, y), 15);
  m.DrawCircle(At(x, y), 20, 15, kSaucerAspect);
  Fill(m, x, y, 15);
  m.DrawCircle(At(x, y), 20, 0, kSaucerAspect);
  Fill(m, x, y, 0);
  RedrawMoon(m, scene);
}

}  // namespace glimpt
