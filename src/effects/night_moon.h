// Night Moon's working record and the operations that its scene and its
// flying objects share: the moon, its steps across the sky, and the five
// passes of the flying objects.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace glimpt {

// The working values of one run of Night Moon; all 0 at entry.
struct NightScene {
  int16_t moon_x = 0;
  int16_t moon_y = 0;
  int16_t moon_radius = 0;
  int16_t moon_colour = 0;
  int16_t pause_length = 0;  // the copy of Delay taken when the animation begins

  // One counter and one threshold per event: it runs when they are equal.
  int16_t moon_step_counter = 0;
  int16_t moon_step_threshold = 0;
  int16_t left_plane_counter = 0;
  int16_t left_plane_threshold = 0;
  int16_t wedge_counter = 0;
  int16_t wedge_threshold = 0;
  int16_t streak_counter = 0;
  int16_t streak_threshold = 0;
  int16_t saucer_counter = 0;
  int16_t saucer_threshold = 0;
  int16_t right_plane_counter = 0;
  int16_t right_plane_threshold = 0;

  // Passes begun, kept as 1, 2, 3, 1, ...: only its place in the cycle of
  // three star colours matters, and the effect may run for days.
  int16_t passes_begun = 0;
};

// The moon, filled, at its centre and radius in its colour.
void DrawMoon(Machine& m, NightScene& scene);
// Blackens the moon's disc and draws the moon again.
void RedrawMoon(Machine& m, NightScene& scene);
// Moves the moon one step down the sky, growing as it sinks.
void MoonStep(Machine& m, NightScene& scene);

// The flying objects: each runs to its end without a key check.
void PlaneLeftPass(Machine& m, NightScene& scene);
void PlaneRightPass(Machine& m, NightScene& scene);
void WedgePass(Machine& m, NightScene& scene);
void StreakPass(Machine& m, NightScene& scene);
void SaucerPass(Machine& m, NightScene& scene);

}  // namespace glimpt
