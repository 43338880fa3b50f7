// calling_convention.h - the one calling convention of the module boundary.
//
// Every routine that crosses between a module and the panel system, in either direction, is
// __stdcall: the callee pops its arguments. That covers the lifecycle routines, the value
// routines, the module start and stop routines and every panel service. A double result comes
// back in the x87 register ST0.
#pragma once

#define GAUGE_CALL __attribute__((stdcall))
