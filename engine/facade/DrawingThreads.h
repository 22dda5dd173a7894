#pragma once
// Qt's raster engine hands the blending of long runs of spans (very large glyphs,
// pattern fills) to Qt's global thread pool and waits for the pieces. When that pool
// has to create a thread and the system refuses it (a process at its thread limit),
// Qt drops the piece and the drawing waits for ever. So the pool's threads are made
// once, before anything is drawn, and kept: after that Qt never asks for a thread.

// Starts and pins the global pool's threads once per process (later calls only
// answer) and returns how many started. Must run before anything else uses that
// pool, so that every thread it has is one made here.
int PrepareDrawingThreads();

// Raises EQuillError when the pool has no thread, so drawing could not finish.
void CheckDrawingThreads();
