// Night Moon: a starry sky over a lit skyline, a moon that sinks and grows,
// twinkling stars, windows and beacons, and now and then a flying object.
#include <array>
#include <cstdint>
#include <cstdlib>

#include "effects/effects.h"
#include "effects/night_moon.h"

namespace glimpt {

namespace {

// A building's window zone reaches from its top row down to the bottom row.
struct Building {
  int16_t left_x;
  int16_t width;
  int16_t top_row;
};
constexpr std::array<Building, 13> kBuildings{{
    {1, 60, 360},
    {60, 60, 320},
    {120, 40, 400},
    {160, 40, 310},
    {200, 50, 370},
    {250, 50, 310},
    {300, 40, 400},
    {340, 60, 280},
    {400, 40, 350},
    {440, 60, 300},
    {500, 60, 400},
    {560, 40, 360},
    {600, 40, 400},
}};

// The red lights on the roofs of buildings 8, 4 and 10.
struct Beacon {
  int16_t x;
  int16_t y;
  int16_t radius;
};
constexpr std::array<Beacon, 5> kBeacons{{
    {347, 278, 2},
    {392, 278, 2},
    {166, 308, 1},
    {197, 308, 1},
    {475, 298, 1},
}};

// The buildings whose sky column or window zone each part of a step uses.
struct StepParts {
  int16_t new_star;
  int16_t windows_off;
  int16_t stars_off;
  int16_t windows_on;
};
constexpr std::array<StepParts, 13> kSteps{{
    {1, 4, 9, 9},
    {7, 12, 4, 2},
    {2, 5, 12, 1},
    {9, 11, 13, 5},
    {13, 3, 6, 12},
    {3, 10, 7, 4},
    {8, 13, 2, 8},
    {4, 1, 11, 13},
    {6, 8, 1, 10},
    {11, 7, 3, 3},
    {5, 2, 10, 7},
    {10, 6, 8, 11},
    {12, 9, 5, 6},
}};

// The new stars of passes 1, 2, 3, then again from the first.
constexpr std::array<int16_t, 3> kStarColours{7, 3, 1};

constexpr int16_t kWindowsOffPerStep = 70;
constexpr int16_t kStarsOffPerStep = 140;
constexpr int16_t kWindowsOnPerStep = 2;

const Building& BuildingNumber(int16_t k) { return kBuildings[static_cast<size_t>(k - 1)]; }

// A random point of building k's window zone, x drawn first.
Point WindowPoint(Machine& m, int16_t k) {
  const Building& b = BuildingNumber(k);
  const auto x = static_cast<int16_t>(b.left_x + Floor(m.Random() * b.width));
  const auto y = static_cast<int16_t>(b.top_row + Floor(m.Random() * (480 - b.top_row)));
  return At(x, y);
}

// True when (x, y) lies outside both 31-pixel bands through the moon's centre.
bool ClearOfMoon(const NightScene& scene, int16_t x, int16_t y) {
  return std::abs(x - scene.moon_x) > 15 && std::abs(y - scene.moon_y) > 15;
}

// A random point of the sky above building k that is clear of the moon.
// Building 1's column starts at the screen's left edge.
Point SkyPointClearOfMoon(Machine& m, const NightScene& scene, int16_t k) {
  const Building& b = BuildingNumber(k);
  const int16_t sky_left = k == 1 ? 0 : b.left_x;
  for (;;) {
    const auto x = static_cast<int16_t>(sky_left + Floor(m.Random() * b.width));
    const auto y = static_cast<int16_t>(Floor(m.Random() * b.top_row));
    if (ClearOfMoon(scene, x, y)) return At(x, y);
  }
}

void BeaconOn(Machine& m, int16_t k) {
  const Beacon& b = kBeacons[static_cast<size_t>(k - 1)];
  m.DrawCircle(At(b.x, b.y), b.radius, 4);
  m.FloodFill(At(b.x, b.y), 4, 4);
}

// The red outline first, so that the black fill takes the whole light.
void BeaconOff(Machine& m, int16_t k) {
  const Beacon& b = kBeacons[static_cast<size_t>(k - 1)];
  m.DrawCircle(At(b.x, b.y), b.radius, 4);
  m.FloodFill(At(b.x, b.y), 0, 0);
}

// Looks for a key; when one has come, puts the text screen back (text mode,
// 7 on 0, cleared) and returns true: the effect then ends.
bool KeyCheck(Machine& m) {
  if (m.PollKey().empty()) return false;
  m.SetMode(DisplayMode::Text80x25);
  m.SetColor(7, 0);
  m.ClearScreen();
  return true;
}

}  // namespace

void DrawMoon(Machine& m, NightScene& scene) {
  m.DrawCircle(At(scene.moon_x, scene.moon_y), scene.moon_radius, scene.moon_colour);
  m.FloodFill(At(scene.moon_x, scene.moon_y), scene.moon_colour, scene.moon_colour);
}

void RedrawMoon(Machine& m, NightScene& scene) {
  m.DrawCircle(At(scene.moon_x, scene.moon_y), scene.moon_radius, 0);
  m.FloodFill(At(scene.moon_x, scene.moon_y), 0, 0);
  DrawMoon(m, scene);
}

void MoonStep(Machine& m, NightScene& scene) {
  scene.moon_step_threshold = static_cast<int16_t>(Floor(m.Random() * 6) + 3);
  scene.moon_step_counter = 0;

  // The moon grows as it sinks, judged from where it stands before the move.
  if (scene.moon_y >= 251) {
    scene.moon_radius = 16;
  } else if (scene.moon_y >= 201) {
    scene.moon_radius = 15;
  } else if (scene.moon_y >= 151) {
    scene.moon_radius = 14;
  } else if (scene.moon_y >= 101) {
    scene.moon_radius = 13;
  } else if (scene.moon_y >= 50) {
    scene.moon_radius = 12;
  }

  m.DrawCircle(At(scene.moon_x, scene.moon_y), scene.moon_radius, 0);
  m.FloodFill(At(scene.moon_x, scene.moon_y), 0, 0);

  scene.moon_x = static_cast<int16_t>(scene.moon_x + 2);
  scene.moon_y = static_cast<int16_t>(scene.moon_y + 1);
  if (scene.moon_x == 620) {
    scene.moon_x = 20;
    scene.moon_y = 30;
    scene.moon_radius = 11;
  }

  scene.moon_colour = 15;
  DrawMoon(m, scene);
}

void NightMoon(Machine& m, const int16_t& delay) {
  NightScene scene;

  m.ClearScreen();
  m.SetMode(DisplayMode::Vga640x480x16);
  m.Randomize(m.SecondsSinceMidnight());

  // The star field: stars 1 to 6 keep the mode's foreground, 15; later
  // tests override earlier ones and a colour lasts until the next change.
  for (int16_t n = 1; n <= 900; ++n) {
    if (n % 7 == 0) m.SetColor(7);
    if (n % 15 == 0) m.SetColor(3);
    if (n % 30 == 0) m.SetColor(1);
    const auto x = static_cast<int16_t>(Floor(m.Random() * 640) + 1);
    const auto y = static_cast<int16_t>(Floor(m.Random() * 480) + 1);
    m.PlotPoint(At(x, y));
    if (KeyCheck(m)) return;
  }

  // The skyline's lit windows: pairs of points on neighbouring rows, in three
  // overlapping columns per building. Building 1 packs them closer; the
  // offset between columns and the row step are the same.
  for (int16_t k = 1; k <= 13; ++k) {
    const Building& b = BuildingNumber(k);
    const int16_t spacing = k == 1 ? 2 : 3;
    for (int16_t c = 0; c <= 2 * spacing; c = static_cast<int16_t>(c + spacing)) {
      for (int16_t y = b.top_row; y <= 480; y = static_cast<int16_t>(y + spacing)) {
        m.SetColor(14);
        const auto x1 = static_cast<int16_t>(b.left_x + c + Floor(m.Random() * b.width));
        m.PlotPoint(At(x1, y));
        const auto x2 = static_cast<int16_t>(b.left_x + c + Floor(m.Random() * b.width));
        m.PlotPoint(At(x2, y + 1));
      }
    }
  }
  for (int16_t k = 1; k <= 5; ++k) BeaconOn(m, k);
  if (KeyCheck(m)) return;

  // The start of the animation; the pause length is fixed from here on.
  scene.moon_radius = 11;
  scene.moon_x = 20;
  scene.moon_y = 30;
  scene.moon_colour = 15;
  scene.streak_threshold = static_cast<int16_t>(Floor(m.Random() * 10) + 1);
  scene.pause_length = delay;
  scene.moon_step_threshold = static_cast<int16_t>(Floor(m.Random() * 6) + 3);
  scene.saucer_threshold = static_cast<int16_t>(Floor(m.Random() * 15) + 5);
  scene.left_plane_threshold = static_cast<int16_t>(Floor(m.Random() * 20) + 7);
  scene.right_plane_threshold = static_cast<int16_t>(Floor(m.Random() * 20) + 7);
  scene.wedge_threshold = static_cast<int16_t>(Floor(m.Random() * 25) + 15);

  for (;;) {
    // Each event runs in the pass where its counter reaches its threshold and
    // resets the counter, so no counter grows past its largest threshold.
    ++scene.moon_step_counter;
    ++scene.left_plane_counter;
    ++scene.wedge_counter;
    ++scene.streak_counter;
    ++scene.saucer_counter;
    ++scene.right_plane_counter;
    scene.passes_begun = static_cast<int16_t>(scene.passes_begun % 3 + 1);
    if (KeyCheck(m)) return;
    DrawMoon(m, scene);

    const int16_t star_colour = kStarColours[static_cast<size_t>(scene.passes_begun - 1)];
    for (int16_t step = 1; step <= 13; ++step) {
      const StepParts& parts = kSteps[static_cast<size_t>(step - 1)];
      if (step == 10) BeaconOn(m, 4);

      m.SetColor(star_colour);
      m.PlotPoint(SkyPointClearOfMoon(m, scene, parts.new_star));
      if (step == 1) m.Pause(scene.pause_length);
      if (step == 7) BeaconOff(m, 4);
      if (step == 9 && scene.wedge_counter == scene.wedge_threshold) WedgePass(m, scene);

      for (int16_t i = 0; i < kWindowsOffPerStep; ++i) {
        m.SetColor(0);
        m.PlotPoint(WindowPoint(m, parts.windows_off));
      }
      if (step == 12) BeaconOn(m, 3);

      for (int16_t i = 0; i < kStarsOffPerStep; ++i) {
        m.SetColor(0);
        m.PlotPoint(SkyPointClearOfMoon(m, scene, parts.stars_off));
      }
      if (step == 1) BeaconOn(m, 5);
      if (step == 5) BeaconOff(m, 3);
      if (step == 6 && scene.left_plane_counter == scene.left_plane_threshold) PlaneLeftPass(m, scene);
      if (step == 8) BeaconOff(m, 5);

      for (int16_t i = 0; i < kWindowsOnPerStep; ++i) {
        m.SetColor(14);
        m.PlotPoint(WindowPoint(m, parts.windows_on));
      }
      m.Pause(scene.pause_length);
      if (step == 3) {
        BeaconOff(m, 1);
        BeaconOff(m, 2);
      }
      if (KeyCheck(m)) return;
      if (step == 7) {
        if (scene.moon_step_counter == scene.moon_step_threshold) MoonStep(m, scene);
        m.Pause(scene.pause_length);
      }
    }

    BeaconOn(m, 1);
    BeaconOn(m, 2);
    if (scene.streak_counter == scene.streak_threshold) StreakPass(m, scene);
    m.Pause(scene.pause_length);
    if (scene.saucer_counter == scene.saucer_threshold) SaucerPass(m, scene);
    if (scene.right_plane_counter == scene.right_plane_threshold) PlaneRightPass(m, scene);
    DrawMoon(m, scene);
    m.Randomize(m.SecondsSinceMidnight());
  }
}

}  // namespace glimpt
