// resources.h - the bitmaps' resource numbers, shared by gauge.rc and the records.
#pragma once

#define FACE_BITMAP 200
#define NEEDLE_BITMAP 300
