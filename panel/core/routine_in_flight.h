// routine_in_flight.h - which of a module's routines this process is running now, so that a
// report of a module that took the process down (a fault, a hang, a broken stack) can name it.
// The loader and the session mark each routine before they call it; a listener (the worker's)
// hears of every change.
#pragma once

namespace panel::core {

// Marks `routine` ("moduleStart", "onUpdate"...) as the one running from now on.
void EnterRoutine(const char* routine);
// The routine marked last, or "loading" before any.
const char* RoutineInFlight();
// Called on every EnterRoutine; null for none.
void SetRoutineListener(void (*listener)(const char* routine));

}  // namespace panel::core
