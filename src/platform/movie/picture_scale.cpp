// The stretch of a decoded movie picture to the client: 800 x 600 bottom-up BGR24, aspect not kept
// (the picture fills the client).
#include "platform/movie/picture_scale.h"

namespace plat {

bool ScaleMoviePicture(SwsContext*& scaler, const AVFrame& picture, uint8_t* bottomUp) {
  // A changed size or format frees the old context, so the result must replace the caller's
  // pointer.
  scaler = sws_getCachedContext(scaler, picture.width, picture.height,
                                static_cast<AVPixelFormat>(picture.format), kMovieFrameWidth,
                                kMovieFrameHeight, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr,
                                nullptr, nullptr);
  if (!scaler) return false;
  // Bottom-up: the first picture row goes to the last stored row.
  const int stride = kMovieFrameWidth * 3;
  // Starts at byte 599 x 2400 = 1,437,600; the negative stride then steps back to byte 0.
  uint8_t* rows[1] = {bottomUp + size_t{kMovieFrameHeight - 1} * stride};
  const int strides[1] = {-stride};
  sws_scale(scaler, picture.data, picture.linesize, 0, picture.height, rows, strides);
  return true;
}

}  // namespace plat
