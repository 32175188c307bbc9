// The glyph source on FreeType, with faces found through fontconfig.
//
// Faces, sizes and rendered glyphs are cached: a face is opened once per file, a size once per
// pixel size, and a glyph is rendered once per font, format and code. Scripts name desktop faces
// that this system lacks, so the four faces the games use are mapped to the IPA faces, any other
// name goes to fontconfig with a preference for Japanese, and a Japanese face is the last resort.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/encoding.h"
#include "platform/glyphs.h"

namespace plat {
namespace {

// The rendered-glyph cache is dropped whole when it grows past this many bytes.
constexpr size_t kGlyphCacheBytes = 32u << 20;
// Slant of synthesised italics, tan(12 degrees) in 16.16 fixed point, as FreeType's own oblique.
constexpr FT_Fixed kObliqueShear = 0x0366A;
// Weights from this one up are drawn bold.
constexpr int32_t kBoldWeight = 600;

// Decodes UTF-8 into code points; the input comes from iconv and is well formed.
std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<uint8_t>(s[i]);
    int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < s.size(); ++k)
      c = (c << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3F);
    out.push_back(c);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// A face name reduced for comparison: full-width Latin and spaces made half-width, Latin lower
// case, spaces dropped; so "ＭＳ ゴシック", "MS ゴシック" and "ms gothic"-style spellings meet.
std::string FoldFaceName(std::string_view utf8) {
  std::string out;
  for (char32_t c : DecodeUtf8(utf8)) {
    if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;
    if (c == 0x3000 || c == ' ') continue;
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    AppendUtf8(out, c);
  }
  return out;
}

// The desktop faces games name, folded, and the free faces drawn in their place.
const char* SubstituteFamily(const std::string& folded) {
  static const std::pair<const char*, const char*> kTable[] = {
      {"msゴシック", "IPAGothic"},  {"msgothic", "IPAGothic"},
      {"mspゴシック", "IPAPGothic"}, {"mspgothic", "IPAPGothic"},
      {"ms明朝", "IPAMincho"},      {"msmincho", "IPAMincho"},
      {"msp明朝", "IPAPMincho"},     {"mspmincho", "IPAPMincho"},
  };
  for (const auto& [name, family] : kTable)
    if (folded == name) return family;
  return nullptr;
}

struct FcPatternFree {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, FcPatternFree>;

class FontConfig {
 public:
  FontConfig() : config_(FcInitLoadConfigAndFonts()) {}
  ~FontConfig() {
    if (config_) FcConfigDestroy(config_);
  }
  FontConfig(const FontConfig&) = delete;
  FontConfig& operator=(const FontConfig&) = delete;

  // The best face for a family with a Japanese preference; `exact` insists on that family.
  // `needJapanese` refuses a face that cannot draw kana and kanji.
  ResolvedFace Match(const std::string& familyUtf8, bool exact, bool needJapanese) {
    ResolvedFace none;
    if (!config_) return none;
    PatternPtr pattern(FcPatternCreate());
    if (!pattern) return none;
    if (!familyUtf8.empty())
      FcPatternAddString(pattern.get(), FC_FAMILY,
                         reinterpret_cast<const FcChar8*>(familyUtf8.c_str()));
    FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcConfigSubstitute(config_, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(config_, pattern.get(), &result));
    if (!match || result != FcResultMatch) return none;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file) return none;
    bool familyFound = false;
    std::string firstFamily;
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &family) == FcResultMatch; ++i) {
      std::string f(reinterpret_cast<const char*>(family));
      if (i == 0) firstFamily = f;
      if (f == familyUtf8) familyFound = true;
    }
    if (exact && !familyFound) return none;
    if (needJapanese) {
      FcCharSet* charset = nullptr;
      if (FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &charset) != FcResultMatch ||
          !FcCharSetHasChar(charset, 0x3042) || !FcCharSetHasChar(charset, 0x6F22))
        return none;
    }
    int index = 0;
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
    return ResolvedFace{reinterpret_cast<const char*>(file), index,
                        familyFound ? familyUtf8 : firstFamily};
  }

 private:
  FcConfig* config_;
};

FontConfig& Fonts() {
  static FontConfig fonts;
  return fonts;
}

// Shift-JIS codes to Unicode, from the engine's code page, computed once per code.
class CodeMap {
 public:
  CodeMap() : table_(0x10000, kUnknown) {}
  // 0 when the code stands for no character.
  char32_t ToUnicode(int32_t code) {
    if (code < 0 || code > 0xFFFF) return 0;
    char32_t& slot = table_[static_cast<size_t>(code)];
    if (slot == kUnknown) {
      char bytes[2];
      size_t n = 0;
      if (code > 0xFF) bytes[n++] = static_cast<char>(code >> 8);
      bytes[n++] = static_cast<char>(code & 0xFF);
      std::u32string u = DecodeUtf8(SjisToUtf8(std::string_view(bytes, n)));
      slot = u.size() == 1 && u[0] != 0xFFFD ? u[0] : 0;
    }
    return slot;
  }

 private:
  static constexpr char32_t kUnknown = 0xFFFFFFFF;
  std::vector<char32_t> table_;
};

class FreeTypeGlyphSource final : public GlyphSource {
 public:
  FreeTypeGlyphSource() = default;
  ~FreeTypeGlyphSource() override {
    for (auto& [key, face] : faces_) FT_Done_Face(face);  // frees the face's sizes too
    if (library_) FT_Done_FreeType(library_);
  }
  FreeTypeGlyphSource(const FreeTypeGlyphSource&) = delete;
  FreeTypeGlyphSource& operator=(const FreeTypeGlyphSource&) = delete;

  bool GetGlyph(const FontRequest& request, int32_t code, GlyphFormat format,
                GlyphMetrics& metrics, std::vector<uint8_t>& bitmap) override {
    std::lock_guard<std::mutex> lock(mutex_);
    int32_t font = FontFor(request);
    if (font < 0) return false;
    uint64_t key = (static_cast<uint64_t>(font) << 32) |
                   (static_cast<uint64_t>(format) << 24) | (static_cast<uint32_t>(code) & 0xFFFFFF);
    auto it = glyphs_.find(key);
    if (it == glyphs_.end()) {
      CachedGlyph glyph;
      if (!Render(fonts_[static_cast<size_t>(font)], code, format, glyph)) return false;
      if (glyphBytes_ > kGlyphCacheBytes) {
        glyphs_.clear();
        glyphBytes_ = 0;
      }
      glyphBytes_ += glyph.bitmap.size() + sizeof glyph;
      it = glyphs_.emplace(key, std::move(glyph)).first;
    }
    metrics = it->second.metrics;
    bitmap.assign(it->second.bitmap.begin(), it->second.bitmap.end());
    return true;
  }

  ResolvedFace Resolve(std::string_view faceSjis) {
    std::lock_guard<std::mutex> lock(mutex_);
    return ResolveLocked(faceSjis);
  }

 private:
  struct Font {
    FontRequest request;
    FT_Face face = nullptr;
    FT_Size size = nullptr;
    int32_t ppem = 0;
  };
  struct CachedGlyph {
    GlyphMetrics metrics;
    std::vector<uint8_t> bitmap;
  };

  ResolvedFace ResolveLocked(std::string_view faceSjis) {
    std::string key(faceSjis);
    auto it = resolved_.find(key);
    if (it != resolved_.end()) return it->second;
    std::string utf8 = SjisToUtf8(faceSjis);
    ResolvedFace face;
    if (const char* family = SubstituteFamily(FoldFaceName(utf8)))
      face = Fonts().Match(family, true, false);
    if (face.path.empty()) face = Fonts().Match(utf8, false, true);
    if (face.path.empty()) face = Fonts().Match("IPAGothic", true, false);
    if (face.path.empty()) face = Fonts().Match("", false, true);
    resolved_.emplace(std::move(key), face);
    return face;
  }

  FT_Face OpenFace(const ResolvedFace& resolved) {
    auto key = std::make_pair(resolved.path, resolved.index);
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second;
    FT_Face face = nullptr;
    if (!library_ && FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    if (library_ && FT_New_Face(library_, resolved.path.c_str(), resolved.index, &face) == 0 &&
        !FT_IS_SCALABLE(face)) {
      FT_Done_Face(face);
      face = nullptr;
    }
    faces_.emplace(key, face);  // a face that failed stays null and is not retried
    return face;
  }

  // The index of the font serving the request, -1 when none can.
  int32_t FontFor(const FontRequest& request) {
    if (lastFont_ >= 0 && fonts_[static_cast<size_t>(lastFont_)].request == request)
      return lastFont_;
    for (size_t i = 0; i < fonts_.size(); ++i)
      if (fonts_[i].request == request) return lastFont_ = static_cast<int32_t>(i);
    // Refused before the negation, which INT32_MIN does not survive; heights above the limit
    // would render into huge buffers.
    if (request.height == 0 || request.height < -kMaxGlyphHeight || request.height > kMaxGlyphHeight) return -1;
    int32_t ppem = request.height < 0 ? -request.height : request.height;
    ResolvedFace resolved = ResolveLocked(request.faceSjis);
    if (resolved.path.empty()) return -1;
    FT_Face face = OpenFace(resolved);
    if (!face) return -1;
    Font font{request, face, nullptr, ppem};
    // One size object per font; fonts of the same face and height share nothing else.
    if (FT_New_Size(face, &font.size) != 0) return -1;
    if (FT_Activate_Size(font.size) != 0 || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem)) != 0) {
      FT_Done_Size(font.size);
      return -1;
    }
    fonts_.push_back(std::move(font));
    return lastFont_ = static_cast<int32_t>(fonts_.size() - 1);
  }

  bool Render(const Font& font, int32_t code, GlyphFormat format, CachedGlyph& out) {
    FT_Face face = font.face;
    if (FT_Activate_Size(font.size) != 0) return false;
    FT_UInt index = FT_Get_Char_Index(face, codes_.ToUnicode(code));  // 0: the missing glyph
    FT_Int32 flags = FT_LOAD_NO_BITMAP |
                     (format == GlyphFormat::kMono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Glyph(face, index, flags) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    FT_Pos advance = slot->advance.x;
    if (IsBold(font.request)) {
      // Horizontal emboldening, one pixel at 24 pixels per em, as desktop engines fake bold.
      FT_Pos strength = std::max<FT_Pos>(64, font.ppem * 64 / 24);
      FT_Outline_EmboldenXY(&slot->outline, strength, 0);
      advance += strength;
    }
    if (font.request.italic) {
      FT_Matrix shear{0x10000, kObliqueShear, 0, 0x10000};
      FT_Outline_Transform(&slot->outline, &shear);
    }
    bool mono = format == GlyphFormat::kMono;
    if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
      return false;
    const FT_Bitmap& bm = slot->bitmap;
    out.metrics.cellIncX = static_cast<int16_t>((advance + 32) >> 6);
    out.metrics.cellIncY = 0;
    if (bm.width == 0 || bm.rows == 0 || !bm.buffer) {
      out.metrics.originX = slot->bitmap_left;
      out.metrics.originY = slot->bitmap_top;
      return true;  // a glyph without ink
    }
    out.metrics.blackBoxX = bm.width;
    out.metrics.blackBoxY = bm.rows;
    out.metrics.originX = slot->bitmap_left;
    out.metrics.originY = slot->bitmap_top;
    auto pitch = static_cast<size_t>(GlyphPitch(format, bm.width));
    out.bitmap.assign(pitch * bm.rows, 0);
    for (unsigned r = 0; r < bm.rows; ++r) {
      const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
      uint8_t* dst = out.bitmap.data() + r * pitch;
      if (mono) {
        std::memcpy(dst, src, (bm.width + 7) / 8);
      } else {
        // Coverage 0..255 to the 65 levels 0..64, rounded.
        for (unsigned c = 0; c < bm.width; ++c)
          dst[c] = static_cast<uint8_t>((src[c] * 64 + 127) / 255);
      }
    }
    return true;
  }

  static bool IsBold(const FontRequest& r) { return r.weight >= kBoldWeight; }

  std::mutex mutex_;
  FT_Library library_ = nullptr;
  std::map<std::pair<std::string, int32_t>, FT_Face> faces_;
  std::unordered_map<std::string, ResolvedFace> resolved_;
  std::vector<Font> fonts_;
  int32_t lastFont_ = -1;
  std::unordered_map<uint64_t, CachedGlyph> glyphs_;
  size_t glyphBytes_ = 0;
  CodeMap codes_;
};

FreeTypeGlyphSource& FreeTypeSource() {
  static FreeTypeGlyphSource source;
  return source;
}

GlyphSource* gInstalled = nullptr;

}  // namespace

GlyphSource& glyphs() { return gInstalled ? *gInstalled : FreeTypeSource(); }

GlyphSource* SetGlyphSource(GlyphSource* source) {
  GlyphSource* previous = gInstalled;
  gInstalled = source;
  return previous;
}

ResolvedFace ResolveFace(std::string_view faceSjis) { return FreeTypeSource().Resolve(faceSjis); }

}  // namespace plat
