// resources.h - the bitmaps' resource numbers, shared by gauge.rc and the records. Image k of the
// set is LAMPS_BITMAP + 3k (ImageSetIdStep); the background is the all-dark picture again.
#pragma once

#define BACKGROUND_BITMAP 4096
#define LAMPS_BITMAP 8192
