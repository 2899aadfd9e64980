#pragma once

namespace corvane::brand_mark {

// The tray's mark as coverage, one byte per pixel, row by row: drawn from
// its artwork at build time (quillory-render-mark), at each device pixel
// ratio the tray may ask for.
struct Mask {
    int pixels;  // width and height
    int scale;   // device pixels per logical pixel
    const unsigned char* alpha;
};

extern const Mask masks[];
extern const int maskCount;

}  // namespace corvane::brand_mark
