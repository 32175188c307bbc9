// The stretch of a decoded movie picture to the client: 800 x 600 bottom-up BGR24, aspect not
// kept (the picture fills the client).
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace plat {

constexpr int32_t kMovieFrameWidth = 800;
constexpr int32_t kMovieFrameHeight = 600;
constexpr size_t kMovieFrameBytes = size_t{kMovieFrameWidth} * kMovieFrameHeight * 3;

// Scales `picture` into `bottomUp` (kMovieFrameBytes), making or reusing `scaler` for its size
// and format; false when no scaler can be made for it.
bool ScaleMoviePicture(SwsContext*& scaler, const AVFrame& picture, uint8_t* bottomUp);

}  // namespace plat
