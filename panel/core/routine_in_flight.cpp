// routine_in_flight.cpp - the routine mark. The panel system is single-threaded, so plain
// process-wide state is enough.
#include "core/routine_in_flight.h"

namespace panel::core {

namespace {

const char* inFlight = "loading";
void (*routineListener)(const char*) = nullptr;

}  // namespace

void EnterRoutine(const char* routine) {
    inFlight = routine;
    if (routineListener) routineListener(routine);
}

const char* RoutineInFlight() { return inFlight; }

void SetRoutineListener(void (*listener)(const char* routine)) { routineListener = listener; }

}  // namespace panel::core
