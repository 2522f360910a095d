#pragma once

// The one-line messages as the Windows build makes them: the system's texts with every insert
// filled or none, and texts cut short only between characters.
void RunMessageChecks();
