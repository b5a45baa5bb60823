#pragma once
// What the safe, stones, switchboard and tumba share: the easing of their
// moves and fades, and reporting data that a puzzle cannot run without.

namespace game {

// pi as the puzzles compute it.
inline constexpr float kPuzzlePi = 3.1415925f;

// (sin((t / duration - 0.5) pi) + 1) / 2: rises smoothly from 0 at t = 0 to
// 1 at t = duration; 1 for a duration of 0 or less.
float Ease(float t, float duration);

// Says once, in a message box and the log, that the puzzle lacks an object
// (or other data) it needs; the puzzle then stays inert.
void ReportPuzzleData(const char* puzzle, const char* what);

}  // namespace game
