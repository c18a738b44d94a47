#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "terminal/console_font.hpp"

namespace halvoren {

// The operator's console font kept on disk while the form's font is loaded, so that a way out
// the program does not see (a kill) can still give it back: a header with a magic text, a
// version, the font's size and a checksum, then the glyphs and the Unicode map. Only fonts the
// kernel's plain font operations take: at most 32 x 32 pixels and 512 glyphs.
std::string EncodeFontFile(const ConsoleFontImage& font);
// None for anything that is not such a file, whole and unchanged.
std::optional<ConsoleFontImage> DecodeFontFile(std::string_view bytes);

// The file for virtual console N, "/run/halvoren/font-ttyN", under the directory given.
std::string FontFilePath(std::string_view directory, int console);

// Writes the file so that it is either whole or absent, even across a crash or a power cut: a
// temporary file beside it, synced, then renamed over it, and the directory synced. Makes the
// directory (mode 0700) where it is missing. False, with errno, where any step fails.
bool WriteFontFile(const std::string& path, const ConsoleFontImage& font);
// The font in the file; none where there is no such file or it is no regular file of this
// user's, writable by others, larger than a font file can be, or not a font file.
std::optional<ConsoleFontImage> ReadFontFile(const std::string& path);

}  // namespace halvoren
