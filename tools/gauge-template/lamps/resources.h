// resources.h - the background's resource number, for gauge.rc and the records; the image set's
// numbers come from IMAGE_SET in CMakeLists.txt (GaugeImageSetFirst + 3k for image k).
#pragma once

#define BACKGROUND_BITMAP 4096
